// The binding of C++ member functions to automation members, for
// host/interface_builder.h only: the conversion of each C++ type to and from
// a Variant (ArgTraits), the return kinds, and the call of a member function
// with converted arguments and by-reference write-back. Nothing outside the
// interface builder includes this header.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/dispatch.h"
#include "host/typeinfo.h"
#include "host/variant.h"

namespace host {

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

// Numbers and Booleans: a value that already has the declared type (the
// common case of a call) is read in place by ReadExact, without the
// conversion's Result; any other goes through From.
template <class T, VarType Vt, Result<T> (*Convert)(const Variant&), auto Read>
struct ScalarArg : DirectArg<T, Vt, Convert> {
    static bool ReadExact(const Variant& v, T& out) {
        if (v.vt() != Vt) return false;
        out = static_cast<T>((v.*Read)());
        return true;
    }
};

template <>
struct ArgTraits<int16_t> : ScalarArg<int16_t, VT_I2, ToI2, &Variant::I2> {};
template <>
struct ArgTraits<int32_t> : ScalarArg<int32_t, VT_I4, ToI4, &Variant::I4> {};
template <>
struct ArgTraits<double> : ScalarArg<double, VT_R8, ToR8, &Variant::R8> {};
template <>
struct ArgTraits<bool> : ScalarArg<bool, VT_BOOL, ToBool, &Variant::Bool> {};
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

// Calls f with the converted arguments and stores its result; then writes
// the by-reference arguments back. Without by-reference arguments the
// member's status is returned as made, with no copy of the Result.
template <class Obj, class R, class... A, class F, size_t... I>
Result<HRESULT> CallConverted(F& f, InvokeContext& ctx, std::tuple<Stored<A>...>& locals,
                              std::index_sequence<I...>) {
    Obj& self = *static_cast<Obj*>(ctx.self);
    auto call = [&]() -> Result<HRESULT> {
        if constexpr (std::is_void_v<R>) {
            f(self, std::get<I>(locals)...);
            return S_OK;
        } else {
            return ReturnTraits<R>::Store(f(self, std::get<I>(locals)...), ctx.result);
        }
    };
    if constexpr (!(kByRef<A> || ...)) {
        return call();
    } else {
        Result<HRESULT> status = call();
        if (!status) return status;
        Status wrote;
        auto writeBack = [&](auto index) {
            constexpr size_t i = decltype(index)::value;
            using P = std::tuple_element_t<i, std::tuple<A...>>;
            if constexpr (kByRef<P>) {
                if (wrote && ctx.args[i]->IsByRef())
                    wrote =
                        ctx.args[i]->AssignThrough(ArgTraits<Stored<P>>::To(std::get<i>(locals)));
            }
        };
        (writeBack(std::integral_constant<size_t, I>{}), ...);
        if (!wrote) return wrote.error();
        return status;
    }
}

template <class Obj, class R, class... A, class F, size_t... I>
Result<HRESULT> Call(F& f, InvokeContext& ctx, std::index_sequence<I...> indices) {
    std::tuple<Stored<A>...> locals;
    // Convert every argument to its declared type; the first failure names
    // its position.
    std::optional<AutomationError> failure;
    [[maybe_unused]] auto convert = [&](auto index, auto& local) {
        constexpr size_t i = decltype(index)::value;
        using T = Stored<std::tuple_element_t<i, std::tuple<A...>>>;
        if (failure) return;
        const Variant& arg = *ctx.args[i];
        if constexpr (requires(T & out) { ArgTraits<T>::ReadExact(arg, out); }) {
            if (ArgTraits<T>::ReadExact(arg, local)) return;
        }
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
    if (failure) return std::move(*failure);
    return CallConverted<Obj, R, A...>(f, ctx, locals, indices);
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

}  // namespace host
