// Automation dispatch, the implementing side: an object's IDispatch answered
// from a description of its interface.
//
// A component class describes its interface once, with InterfaceBuilder,
// binding each member to a C++ member function whose parameter and return
// types give the automation types:
//
//     int16_t, int32_t, float, double, bool (VARIANT_BOOL), uint8_t,
//     Currency, Date, std::u16string, Variant, ComPtr<IDispatch>
//
// A parameter taken by non-const reference is by-reference: the dispatch
// layer writes the value back to the caller. A function returns void, a
// value, Result<T> / Status (an automation error on failure) or
// WithStatus<T> (a success status such as S_FALSE besides the value).
//
// DispatchObject then answers GetIDsOfNames and Invoke from that
// description: names compare without regard to case, omitted optional
// arguments take their declared defaults, named arguments are placed by
// position, arguments are converted to the declared types with the run
// time's rules, and a member's automation error becomes DISP_E_EXCEPTION with
// its exception record. Nothing else in the suite turns errors into status
// codes.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/binding_internal.h"
#include "host/com.h"
#include "host/dispatch.h"
#include "host/typeinfo.h"

namespace host {

// Runs a call described by `info` on `self`; the body of DispatchObject's
// Invoke, usable by any object that keeps its type information.
HRESULT InvokeFromInfo(const InterfaceInfo& info, void* self, DISPID id, uint16_t flags,
                       DISPPARAMS* params, Variant* result, EXCEPINFO* exception,
                       uint32_t* argError);
HRESULT IdsOfNamesFromInfo(const InterfaceInfo& info, const std::u16string* names, uint32_t count,
                           DISPID* ids);

// One declared argument: its name, and for an optional one its default.
struct Arg {
    Arg(const char16_t* n) : name(n) {}
    Arg(std::u16string n) : name(std::move(n)) {}
    Arg(const char16_t* n, Variant def) : name(n), optional(true), defaultValue(std::move(def)) {}
    static Arg Optional(const char16_t* n) {
        Arg a(n);
        a.optional = true;
        return a;
    }
    // An argument that the function takes as a Variant, described to
    // clients as `type`: say an array of longs by reference, a buffer that
    // the call fills (VT_ARRAY | VT_I4 | VT_BYREF).
    static Arg Declared(const char16_t* n, VarType type) {
        Arg a(n);
        a.declared = type;
        return a;
    }
    std::u16string name;
    bool optional = false;
    std::optional<Variant> defaultValue;
    std::optional<VarType> declared;
};

// Builds the description of an interface implemented by `Obj`.
template <class Obj>
class InterfaceBuilder {
  public:
    InterfaceBuilder(std::u16string name, GUID iid, uint32_t flags = kDual,
                     std::u16string help = {}) {
        info_.name = std::move(name);
        info_.iid = iid;
        info_.flags = flags;
        info_.help = std::move(help);
    }

    // `fn` is a member function of Obj; `args` names its arguments in order.
    template <class F>
    InterfaceBuilder& Method(std::u16string name, DISPID id, F fn, std::vector<Arg> args = {},
                             std::u16string help = {}) {
        return Add(MemberKind::Method, std::move(name), id, fn, std::move(args), std::move(help));
    }
    template <class F>
    InterfaceBuilder& Get(std::u16string name, DISPID id, F fn, std::vector<Arg> args = {},
                          std::u16string help = {}) {
        return Add(MemberKind::PropertyGet, std::move(name), id, fn, std::move(args),
                   std::move(help));
    }
    // The value to store is the function's last argument; name it last.
    template <class F>
    InterfaceBuilder& Put(std::u16string name, DISPID id, F fn, std::vector<Arg> args,
                          std::u16string help = {}) {
        return Add(MemberKind::PropertyPut, std::move(name), id, fn, std::move(args),
                   std::move(help));
    }
    template <class F>
    InterfaceBuilder& PutRef(std::u16string name, DISPID id, F fn, std::vector<Arg> args,
                             std::u16string help = {}) {
        return Add(MemberKind::PropertyPutRef, std::move(name), id, fn, std::move(args),
                   std::move(help));
    }
    // A property read and written without index arguments; the put's value
    // argument is named "New_<name>", as the type libraries name it.
    template <class G, class P>
    InterfaceBuilder& Property(std::u16string name, DISPID id, G get, P put,
                               std::u16string help = {}) {
        Get(name, id, get, {}, help);
        return Put(name, id, put, {Arg(u"New_" + name)}, std::move(help));
    }
    // A member of an event interface: arguments with their types, no body.
    InterfaceBuilder& Event(std::u16string name, DISPID id,
                            std::vector<std::pair<Arg, VarType>> args, std::u16string help = {}) {
        MemberInfo m{std::move(name), id, MemberKind::Method, {}, VT_VOID, std::move(help), {}};
        for (auto& [a, t] : args)
            m.params.push_back(ParamInfo{a.name, t, a.optional, a.defaultValue});
        info_.members.push_back(std::move(m));
        return *this;
    }

    InterfaceInfo Build() { return std::move(info_); }

  private:
    template <class F>
    InterfaceBuilder& Add(MemberKind kind, std::u16string name, DISPID id, F fn,
                          std::vector<Arg> args, std::u16string help) {
        using Sig = detail::Signature<F>;
        using B = detail::Binder<Obj, typename Sig::Ret, typename Sig::Args>;
        std::vector<VarType> types = B::Types();
        assert(types.size() == args.size() && "every argument needs a name");
        MemberInfo m;
        m.name = std::move(name);
        m.id = id;
        m.kind = kind;
        m.help = std::move(help);
        m.returnType = detail::ReturnTraits<typename Sig::Ret>::kType;
        for (size_t i = 0; i < args.size(); ++i) {
            VarType type = types[i];
            if (args[i].declared) {
                assert((type & ~VT_BYREF) == VT_VARIANT &&
                       "only an argument taken as a Variant is declared with another type");
                type = *args[i].declared;
            }
            m.params.push_back(
                ParamInfo{args[i].name, type, args[i].optional, args[i].defaultValue});
        }
        m.invoke = B::Make(Sig::Adapt(fn));
        info_.members.push_back(std::move(m));
        return *this;
    }

    InterfaceInfo info_;
};

// IDispatch for a class that describes itself with a static
// `const InterfaceInfo& Interface()`, one description for the life of the
// process (and optionally a static
// `const CoClassInfo* ClassInfo()`). `Dispatch` is IDispatch, or for a dual
// interface the C++ interface that derives from it and declares the members
// as virtual functions, which Derived implements; QueryInterface answers it
// for both IDispatch and the interface's own identifier. `Extra` are further
// interfaces the object implements itself.
template <class Derived, class Dispatch, class... Extra>
class DualObject : public ComObject<Dispatch, IProvideClassInfo, Extra...> {
    static_assert(std::is_base_of_v<IDispatch, Dispatch>,
                  "a dual interface derives from IDispatch");

  public:
    const InterfaceInfo* GetTypeInfo() override { return &Info(); }
    HRESULT GetIDsOfNames(const GUID&, const std::u16string* names, uint32_t count, uint32_t,
                          DISPID* ids) override {
        return IdsOfNamesFromInfo(Info(), names, count, ids);
    }
    HRESULT Invoke(DISPID id, const GUID&, uint32_t, uint16_t flags, DISPPARAMS* params,
                   Variant* result, EXCEPINFO* exception, uint32_t* argError) override {
        return InvokeFromInfo(Info(), static_cast<Derived*>(this), id, flags, params, result,
                              exception, argError);
    }
    const CoClassInfo* GetClassInfo() override {
        if constexpr (requires { Derived::ClassInfo(); }) {
            return Derived::ClassInfo();
        } else {
            return nullptr;
        }
    }

    IDispatch* AsDispatch() { return static_cast<Dispatch*>(this); }

  protected:
    void* QueryExtra(const GUID& iid) override {
        if (iid == Info().iid) return static_cast<Dispatch*>(this);
        if (iid == IID_IDispatch) return AsDispatch();
        return nullptr;
    }

  private:
    // Derived::Interface() builds its description on first use; the pointer
    // kept here spares every call that function's setup.
    static const InterfaceInfo& Info() {
        static const InterfaceInfo* const info = &Derived::Interface();
        return *info;
    }
};

template <class Derived, class... Extra>
using DispatchObject = DualObject<Derived, IDispatch, Extra...>;

}  // namespace host
