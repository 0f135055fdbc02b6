// The extension module `automation`: a late-bound client of the hosting
// contract for Python programs.
//
// This file binds the C++ core (object references, calls, conversions,
// event connections) as private names, then runs the client layer written
// in Python (client.py, compiled into the module), which gives every
// interface a Python class with its members, argument names and help
// strings, and defines the public functions Dispatch, DispatchWithEvents
// and WithEvents.
//
// Threads: the interpreter lock is released around every call into a
// component, so event handlers and host functions that components call on
// their own threads can run meanwhile.
#include <algorithm>
#include <cstddef>
#include <memory_resource>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "client_source.h"
#include "convert.h"
#include "exit_guard.h"
#include "host/classes.h"
#include "host_calls.h"
#include "object_ref.h"
#include "platform/text.h"

namespace automation {

using namespace host;

namespace {

py::object Module() {
    return py::module_::import("automation");
}

py::dict DescribeParam(const ParamInfo& p) {
    py::dict d;
    d["name"] = platform::Utf16ToUtf8(p.name);
    d["type"] = static_cast<int>(p.type);
    d["type_name"] = VarTypeName(static_cast<VarType>(p.type & VT_TYPEMASK));
    d["optional"] = p.optional;
    d["has_default"] = p.defaultValue.has_value();
    d["default"] = p.defaultValue ? FromVariant(*p.defaultValue) : py::none();
    return d;
}

// The type information of the object's interface as plain Python data, or
// None for an object that has none.
py::object DescribeInterface(const ObjectRef& ref) {
    const InterfaceInfo* info = ref.Call([](IDispatch* object) { return object->GetTypeInfo(); });
    if (!info) return py::none();
    py::list members;
    for (const MemberInfo& m : info->members) {
        py::dict d;
        d["name"] = platform::Utf16ToUtf8(m.name);
        d["id"] = m.id;
        d["kind"] = static_cast<int>(m.kind);
        d["returns"] = static_cast<int>(m.returnType);
        d["returns_name"] = VarTypeName(m.returnType);
        d["help"] = platform::Utf16ToUtf8(m.help);
        py::list params;
        for (const ParamInfo& p : m.params) params.append(DescribeParam(p));
        d["params"] = params;
        members.append(d);
    }
    py::dict out;
    out["name"] = platform::Utf16ToUtf8(info->name);
    out["iid"] = GuidToString(info->iid);
    out["help"] = platform::Utf16ToUtf8(info->help);
    out["members"] = members;
    return out;
}

// The sentinel of an omitted argument, made as the module loads and never
// released.
py::handle g_missing;

// One call: `args` in declared order (the last len(namedIds) of them named
// by those identifiers), `types` the declared type of each (VT_BYREF: pass
// by reference; `byRef` receives the values written back, in order). A
// failure is raised as AutomationError.
Variant InvokeWith(const ObjectRef& ref, DISPID id, uint16_t flags, const py::sequence& args,
                   const py::sequence& types, const std::vector<DISPID>& namedIds,
                   std::vector<Variant>& byRef) {
    ReleaseDeferred();
    const size_t count = py::len(args), typed = std::min(count, py::len(types));
    if (namedIds.size() > count) throw py::value_error("more named identifiers than arguments");
    // The types and values of a call with a few arguments stay on the stack.
    std::byte stack[16 * (sizeof(VarType) + sizeof(Variant)) + 64];
    std::pmr::monotonic_buffer_resource arena(stack, sizeof stack);
    std::pmr::vector<VarType> declared(count, VT_VARIANT, &arena);
    size_t refs = 0;
    for (size_t i = 0; i < typed; ++i) {
        declared[i] = static_cast<VarType>(py::cast<int>(types[i]));
        if (declared[i] & VT_BYREF) ++refs;
    }
    byRef.reserve(refs);  // never moves afterwards: `values` points into it
    std::pmr::vector<Variant> values(count, std::pmr::polymorphic_allocator<Variant>(&arena));
    for (size_t i = 0; i < count; ++i) {
        py::handle arg = args[i];
        VarType type = declared[i];
        if (arg.is(g_missing)) {
            values[i] = Variant::Missing();
        } else if (type & VT_BYREF) {
            byRef.push_back(ToVariant(arg, static_cast<VarType>(type & ~VT_BYREF)));
            values[i] = Variant::ByRef(&byRef.back());
        } else {
            values[i] = ToVariant(arg, type);
        }
    }
    // An apartment-model object refuses a thread other than its own here.
    Result<Variant> result = ref.Call(
        [&](IDispatch* object) { return host::InvokeNamed(object, id, flags, values, namedIds); });
    if (!result) ThrowAutomationError(result.error());
    return std::move(*result);
}

// InvokeWith, returning the result and the tuple of by-reference values.
py::tuple InvokeMember(const ObjectRef& ref, DISPID id, uint16_t flags, const py::sequence& args,
                       const py::sequence& types, const std::vector<DISPID>& namedIds) {
    std::vector<Variant> byRef;
    Variant result = InvokeWith(ref, id, flags, args, types, namedIds, byRef);
    py::tuple outs(byRef.size());
    for (size_t i = 0; i < byRef.size(); ++i) outs[i] = FromVariant(byRef[i]);
    return py::make_tuple(FromVariant(result), outs);
}

// A call of a member without by-reference arguments or named ones: only
// the result.
py::object CallMember(const ObjectRef& ref, DISPID id, uint16_t flags, const py::sequence& args,
                      const py::sequence& types) {
    std::vector<Variant> byRef;
    return FromVariant(InvokeWith(ref, id, flags, args, types, {}, byRef));
}

std::vector<DISPID> IdsOfNames(const ObjectRef& ref, const std::vector<std::string>& names) {
    std::vector<std::u16string> wide;
    for (const std::string& n : names) wide.push_back(platform::Utf8ToUtf16(n));
    std::vector<DISPID> ids(wide.size(), DISPID_UNKNOWN);
    HRESULT hr = ref.Call([&](IDispatch* object) {
        return object->GetIDsOfNames(IID_NULL, wide.data(), static_cast<uint32_t>(wide.size()),
                                     LOCALE_USER_DEFAULT, ids.data());
    });
    if (Failed(hr)) ThrowAutomationError(ErrorFromHresult(hr));
    return ids;
}

std::unique_ptr<ObjectRef> Create(const std::string& name) {
    // Objects made now would outlive the release of everything at exit.
    StopIfExiting();
    if (ExitBegun())
        ThrowAutomationError(RuntimeError(kErrCannotCreateObject, u"The interpreter is exiting"));
    ReleaseDeferred();
    std::u16string wide = platform::Utf8ToUtf16(name);
    Result<ComPtr<IDispatch>> created = WithoutLock([&] { return CreateObject(wide); });
    if (!created) ThrowAutomationError(created.error());
    return std::make_unique<ObjectRef>(std::move(*created));
}

}  // namespace

py::object WrapDispatch(ComPtr<IDispatch> object) {
    if (!object) return py::none();
    py::object ref = py::cast(std::make_unique<ObjectRef>(std::move(object)));
    return Module().attr("_wrap")(ref);
}

}  // namespace automation

PYBIND11_MODULE(automation, m) {
    using namespace automation;
    m.doc() = "Late-bound client of the component suite's automation objects.";
    g_missing = py::module_::import("builtins").attr("object")().release();
    m.attr("_missing") = g_missing;

    py::class_<ObjectRef>(m, "_ObjectRef")
        .def("invoke", &InvokeMember)
        .def("call", &CallMember)
        .def("ids_of_names", &IdsOfNames)
        .def("type_info", &DescribeInterface)
        .def("identity", &ObjectRef::Identity)
        .def("clone", &ObjectRef::Clone)
        .def("connect_owned",
             [](ObjectRef& ref, py::handle handler) {
                 ref.SetEvents(EventConnection::Connect(ref.Object(), handler));
             })
        .def("connect", [](const ObjectRef& ref, py::handle handler) {
            return EventConnection::Connect(ref.Object(), handler);
        });
    py::class_<EventConnection>(m, "_EventConnection").def("close", &EventConnection::Close);
    m.def("_create", &Create);

    m.def("AddrOf", &AddrOf, py::arg("callable"),
          "Registers a callable taking and returning a 32-bit integer as a host function; "
          "returns its 32-bit handle for a component to call. An exception it raises is a "
          "fault for the caller.");
    m.def("ReleaseAddr", &ReleaseAddr, py::arg("handle"),
          "Forgets a handle made by AddrOf; False when it names nothing.");
    m.def("PumpWaitingMessages", &PumpWaitingMessages,
          "Dispatches the messages waiting for the calling thread (timers included); returns "
          "how many.");
    m.def("PumpMessages", &PumpMessages, py::arg("timeout_ms") = py::none(),
          py::arg("until") = py::none(),
          "Dispatches the calling thread's messages as they come for up to timeout_ms "
          "milliseconds, or until until() is true; returns whether until() held. Without a "
          "time-out it runs until until() is true or, without until, until the thread's last "
          "form is closed.");

    // Components stop calling into Python before the interpreter ends: new
    // objects are refused, the objects still alive are released, then the
    // threads still inside Python, or coming back to it, are stopped.
    py::module_::import("atexit").attr("register")(py::cpp_function([] {
        BeginExit();
        ReleaseEverything();
        StopThreadsInPython();
    }));

    // Compiled under a name of its own, so that tracebacks point into it.
    py::object builtins = py::module_::import("builtins");
    py::object code = builtins.attr("compile")(kClientSource, "<automation client.py>", "exec");
    builtins.attr("exec")(code, m.attr("__dict__"));
}
