// Automation dispatch: the IDispatch interface, and the machinery that
// implements it from type information.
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
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "host/com.h"
#include "host/typeinfo.h"
#include "host/variant.h"

namespace host {

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;

inline constexpr uint32_t LOCALE_USER_DEFAULT = 0x400;

// Arguments of a call, last argument first, as the calling convention
// requires; named arguments come first in rgvarg, matching
// rgdispidNamedArgs.
struct DISPPARAMS {
    Variant* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    uint32_t cArgs = 0;
    uint32_t cNamedArgs = 0;
};

struct EXCEPINFO {
    uint16_t wCode = 0;
    std::u16string source;
    std::u16string description;
    std::u16string helpFile;
    uint32_t helpContext = 0;
    HRESULT scode = S_OK;
};

struct IDispatch : IUnknown {
    static const GUID& Iid() { return IID_IDispatch; }
    // The interface description, or null for an object without one.
    virtual const InterfaceInfo* GetTypeInfo() = 0;
    virtual HRESULT GetIDsOfNames(const GUID& riid, const std::u16string* names, uint32_t count,
                                  uint32_t lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const GUID& riid, uint32_t lcid, uint16_t flags,
                           DISPPARAMS* params, Variant* result, EXCEPINFO* exception,
                           uint32_t* argError) = 0;

  protected:
    ~IDispatch() = default;
};

extern const GUID IID_IProvideClassInfo;

// Tells a client which class an object is: its default and event interfaces.
struct IProvideClassInfo : IUnknown {
    static const GUID& Iid() { return IID_IProvideClassInfo; }
    virtual const CoClassInfo* GetClassInfo() = 0;

  protected:
    ~IProvideClassInfo() = default;
};

// A value with a success status other than S_OK.
template <class T>
struct WithStatus {
    HRESULT status = S_OK;
    T value{};
};

// A success status other than S_OK and no value: a setter that ignores the
// value it is given returns S_FALSE, which the host does not treat as an
// error.
struct SuccessCode {
    HRESULT status = S_OK;
};

// Runs a call described by `info` on `self`; the body of DispatchObject's
// Invoke, usable by any object that keeps its type information.
HRESULT InvokeFromInfo(const InterfaceInfo& info, void* self, DISPID id, uint16_t flags,
                       DISPPARAMS* params, Variant* result, EXCEPINFO* exception,
                       uint32_t* argError);
HRESULT IdsOfNamesFromInfo(const InterfaceInfo& info, const std::u16string* names, uint32_t count,
                           DISPID* ids);

// Fills an exception record from an automation error.
void FillException(EXCEPINFO* exception, const AutomationError& error);
// The automation error a failed Invoke stands for.
AutomationError ErrorFromInvoke(HRESULT hr, const EXCEPINFO& exception);

// ---- conversion of C++ types ----------------------------------------------

template <class T>
struct ArgTraits;

// Types whose conversion is ChangeType followed by the typed read.
template <class T, VarType Vt, T (Variant::*Read)() const>
struct ConvertedArg {
    static constexpr VarType kType = Vt;
    static Result<T> From(const Variant& v) {
        Result<Variant> c = ChangeType(v, Vt);
        if (!c) return c.error();
        return ((*c).*Read)();
    }
    static Variant To(const T& x) { return Variant(x); }
};

template <class T, VarType Vt, Result<T> (*Convert)(const Variant&)>
struct DirectArg {
    static constexpr VarType kType = Vt;
    static Result<T> From(const Variant& v) { return Convert(v); }
    static Variant To(const T& x) { return Variant(x); }
};

template <>
struct ArgTraits<int16_t> : DirectArg<int16_t, VT_I2, ToI2> {};
template <>
struct ArgTraits<int32_t> : DirectArg<int32_t, VT_I4, ToI4> {};
template <>
struct ArgTraits<double> : DirectArg<double, VT_R8, ToR8> {};
template <>
struct ArgTraits<bool> : DirectArg<bool, VT_BOOL, ToBool> {};
template <>
struct ArgTraits<std::u16string> : DirectArg<std::u16string, VT_BSTR, ToStr> {};
template <>
struct ArgTraits<float> : ConvertedArg<float, VT_R4, &Variant::R4> {};
template <>
struct ArgTraits<uint8_t> : ConvertedArg<uint8_t, VT_UI1, &Variant::UI1> {};
template <>
struct ArgTraits<Currency> : ConvertedArg<Currency, VT_CY, &Variant::Cy> {};
template <>
struct ArgTraits<Date> : ConvertedArg<Date, VT_DATE, &Variant::DateValue> {};
template <>
struct ArgTraits<ComPtr<IDispatch>>
    : ConvertedArg<ComPtr<IDispatch>, VT_DISPATCH, &Variant::Dispatch> {};
template <>
struct ArgTraits<Variant> {
    static constexpr VarType kType = VT_VARIANT;
    static Result<Variant> From(const Variant& v) { return v.Deref(); }
    static Variant To(const Variant& x) { return x; }
};

// ---- binding members -------------------------------------------------------

namespace detail {

template <class T>
using Stored = std::remove_cvref_t<T>;

template <class T>
constexpr bool kByRef =
    std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;

template <class T>
constexpr VarType ParamType() {
    return kByRef<T> ? ArgTraits<Stored<T>>::kType | VT_BYREF : ArgTraits<Stored<T>>::kType;
}

template <class R>
struct ReturnTraits {
    static constexpr VarType kType = ArgTraits<R>::kType;
    static Result<HRESULT> Store(R&& r, Variant* out) {
        if (out) *out = ArgTraits<R>::To(r);
        return S_OK;
    }
};
template <>
struct ReturnTraits<void> {
    static constexpr VarType kType = VT_VOID;
};
template <class T>
struct ReturnTraits<Result<T>> {
    static constexpr VarType kType = ArgTraits<T>::kType;
    static Result<HRESULT> Store(Result<T>&& r, Variant* out) {
        if (!r) return r.error();
        if (out) *out = ArgTraits<T>::To(*r);
        return S_OK;
    }
};
template <>
struct ReturnTraits<Status> {
    static constexpr VarType kType = VT_VOID;
    static Result<HRESULT> Store(Status&& r, Variant*) {
        if (!r) return r.error();
        return S_OK;
    }
};
template <class T>
struct ReturnTraits<WithStatus<T>> {
    static constexpr VarType kType = ArgTraits<T>::kType;
    static Result<HRESULT> Store(WithStatus<T>&& r, Variant* out) {
        if (out) *out = ArgTraits<T>::To(r.value);
        return r.status;
    }
};

template <>
struct ReturnTraits<SuccessCode> {
    static constexpr VarType kType = VT_VOID;
    static Result<HRESULT> Store(SuccessCode&& r, Variant*) { return r.status; }
};

template <class Obj, class R, class... A, class F, size_t... I>
Result<HRESULT> Call(F& f, InvokeContext& ctx, std::index_sequence<I...>) {
    std::tuple<Stored<A>...> locals;
    // Convert every argument to its declared type; the first failure names
    // its position.
    std::optional<AutomationError> failure;
    [[maybe_unused]] auto convert = [&](auto index, auto& local) {
        constexpr size_t i = decltype(index)::value;
        using T = Stored<std::tuple_element_t<i, std::tuple<A...>>>;
        if (failure) return;
        const Variant& arg = *ctx.args[i];
        if (arg.IsMissing() && !std::is_same_v<T, Variant>) return;  // optional without a default
        Result<T> c = ArgTraits<T>::From(arg);
        if (!c) {
            failure = c.error();
            ctx.argError = static_cast<uint32_t>(i);
            return;
        }
        local = std::move(*c);
    };
    (convert(std::integral_constant<size_t, I>{}, std::get<I>(locals)), ...);
    if (failure) return *failure;

    Obj& self = *static_cast<Obj*>(ctx.self);
    Result<HRESULT> status = S_OK;
    if constexpr (std::is_void_v<R>) {
        f(self, std::get<I>(locals)...);
    } else {
        status = ReturnTraits<R>::Store(f(self, std::get<I>(locals)...), ctx.result);
    }
    if (!status) return status;
    Status wrote;
    [[maybe_unused]] auto writeBack = [&](auto index) {
        constexpr size_t i = decltype(index)::value;
        using P = std::tuple_element_t<i, std::tuple<A...>>;
        if constexpr (kByRef<P>) {
            if (wrote && ctx.args[i]->IsByRef())
                wrote = ctx.args[i]->AssignThrough(ArgTraits<Stored<P>>::To(std::get<i>(locals)));
        }
    };
    (writeBack(std::integral_constant<size_t, I>{}), ...);
    if (!wrote) return wrote.error();
    return status;
}

template <class Sig>
struct Signature;
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    template <class F>
    static auto Adapt(F pm) {
        return [pm](C& o, A... a) -> R { return (o.*pm)(std::forward<A>(a)...); };
    }
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {
    template <class F>
    static auto Adapt(F pm) {
        return [pm](C& o, A... a) -> R { return (o.*pm)(std::forward<A>(a)...); };
    }
};

template <class Obj, class R, class Tuple>
struct Binder;
template <class Obj, class R, class... A>
struct Binder<Obj, R, std::tuple<A...>> {
    template <class F>
    static Invoker Make(F f) {
        return [f](InvokeContext& ctx) mutable -> Result<HRESULT> {
            return Call<Obj, R, A...>(f, ctx, std::index_sequence_for<A...>{});
        };
    }
    static std::vector<VarType> Types() { return {ParamType<A>()...}; }
};

}  // namespace detail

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
    std::u16string name;
    bool optional = false;
    std::optional<Variant> defaultValue;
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
        for (size_t i = 0; i < args.size(); ++i)
            m.params.push_back(
                ParamInfo{args[i].name, types[i], args[i].optional, args[i].defaultValue});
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

// ---- calling out -----------------------------------------------------------

// Late-bound calls on any dispatch object, for C++ hosts and tests.
// Arguments are given in declared order; by-reference arguments as
// Variant::ByRef(&local).
Result<DISPID> GetDispId(IDispatch* object, std::u16string_view name);
Result<Variant> Invoke(IDispatch* object, DISPID id, uint16_t flags,
                       std::span<const Variant> args = {});
inline Result<Variant> Invoke(IDispatch* object, DISPID id, uint16_t flags,
                              std::initializer_list<Variant> args) {
    return Invoke(object, id, flags, std::span<const Variant>(args.begin(), args.size()));
}
Result<Variant> CallMethod(IDispatch* object, std::u16string_view name,
                           std::vector<Variant> args = {});
Result<Variant> GetProperty(IDispatch* object, std::u16string_view name,
                            std::vector<Variant> args = {});
Status PutProperty(IDispatch* object, std::u16string_view name, Variant value,
                   std::vector<Variant> indexArgs = {});

}  // namespace host
