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
#include <deque>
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
    IDispatch* object = ref.Object().get();
    const InterfaceInfo* info = WithoutLock([&] { return object->GetTypeInfo(); });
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

// One call: `args` in declared order (the last len(namedIds) of them named
// by those identifiers), `types` the declared type of each (VT_BYREF: pass
// by reference and return the value written back). Returns the result and
// the tuple of by-reference values.
py::tuple InvokeMember(const ObjectRef& ref, DISPID id, uint16_t flags, const py::sequence& args,
                       const std::vector<int>& types, const std::vector<DISPID>& namedIds) {
    ReleaseDeferred();
    IDispatch* object = ref.Object().get();
    const size_t count = py::len(args);
    if (namedIds.size() > count) throw py::value_error("more named identifiers than arguments");
    py::object missing = Module().attr("_missing");
    std::deque<Variant> byRef;  // the storage by-reference arguments point at
    std::vector<Variant> values(count);
    for (size_t i = 0; i < count; ++i) {
        py::handle arg = args[i];
        VarType type = i < types.size() ? static_cast<VarType>(types[i]) : VT_VARIANT;
        if (arg.is(missing)) {
            values[i] = Variant::Missing();
        } else if (type & VT_BYREF) {
            byRef.push_back(ToVariant(arg, static_cast<VarType>(type & ~VT_BYREF)));
            values[i] = Variant::ByRef(&byRef.back());
        } else {
            values[i] = ToVariant(arg, type);
        }
    }
    // Named arguments first, then the positional ones last first.
    const size_t positional = count - namedIds.size();
    std::vector<Variant> rgvarg(values.begin() + positional, values.end());
    for (size_t i = positional; i-- > 0;) rgvarg.push_back(values[i]);
    std::vector<DISPID> named(namedIds);
    DISPPARAMS dp{rgvarg.data(), named.data(), static_cast<uint32_t>(rgvarg.size()),
                  static_cast<uint32_t>(named.size())};
    Variant result;
    EXCEPINFO exception;
    uint32_t argError = 0;
    HRESULT hr = WithoutLock([&] {
        return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, &result, &exception,
                              &argError);
    });
    if (Failed(hr)) ThrowAutomationError(ErrorFromInvoke(hr, exception));
    py::tuple outs(byRef.size());
    for (size_t i = 0; i < byRef.size(); ++i) outs[i] = FromVariant(byRef[i]);
    return py::make_tuple(FromVariant(result), outs);
}

std::vector<DISPID> IdsOfNames(const ObjectRef& ref, const std::vector<std::string>& names) {
    std::vector<std::u16string> wide;
    for (const std::string& n : names) wide.push_back(platform::Utf8ToUtf16(n));
    std::vector<DISPID> ids(wide.size(), DISPID_UNKNOWN);
    IDispatch* object = ref.Object().get();
    HRESULT hr = WithoutLock([&] {
        return object->GetIDsOfNames(IID_NULL, wide.data(), static_cast<uint32_t>(wide.size()),
                                     LOCALE_USER_DEFAULT, ids.data());
    });
    if (Failed(hr)) ThrowAutomationError(ErrorFromHresult(hr));
    return ids;
}

std::unique_ptr<ObjectRef> Create(const std::string& name) {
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
    m.attr("_missing") = py::module_::import("builtins").attr("object")();

    py::class_<ObjectRef>(m, "_ObjectRef")
        .def("invoke", &InvokeMember)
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
    m.def("PumpMessages", &PumpMessages, py::arg("timeout_ms"), py::arg("until") = py::none(),
          "Dispatches the calling thread's messages as they come for up to timeout_ms "
          "milliseconds, or until until() is true; returns whether until() held.");

    // Components stop calling into Python before the interpreter ends: the
    // objects still alive are released, then the component threads still
    // inside Python are stopped.
    py::module_::import("atexit").attr("register")(py::cpp_function([] {
        ReleaseEverything();
        StopThreadsInPython();
    }));

    // Compiled under a name of its own, so that tracebacks point into it.
    py::object builtins = py::module_::import("builtins");
    py::object code = builtins.attr("compile")(kClientSource, "<automation client.py>", "exec");
    builtins.attr("exec")(code, m.attr("__dict__"));
}
