// Conversions between variant types with the run time's rules: ChangeType
// and the typed reads built on it.
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/dispatch.h"
#include "host/variant.h"
#include "host/variant_internal.h"
#include "platform/text.h"

namespace host {

using detail::kMaxDate;
using detail::kMinDate;
using detail::TrimBlanks;

// ---- conversions -----------------------------------------------------------

namespace {

// Reads the object's default member with no arguments, so an object can stand where a plain value
// is needed. A null object gives kErrObjectNotSet. The result may itself hold an object; NumberOf
// and TextOf check for that.
Result<Variant> DefaultValueOf(IDispatch* object) {
    if (!object) return RuntimeError(kErrObjectNotSet);
    DISPPARAMS none{};
    Variant result;
    EXCEPINFO info;
    // Property get and method are both asked for, since a default member may be either.
    HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                                &none, &result, &info, nullptr);
    // An error raised inside the object keeps its own code, description and source. Other
    // failures, such as having no default member, become a type mismatch.
    if (hr == DISP_E_EXCEPTION)
        return AutomationError{info.scode, ErrorNumberOf(info.scode), info.description,
                               info.source};
    if (Failed(hr)) return RuntimeError(kErrTypeMismatch);
    return result;
}

// A source value as a number: either an exact 64-bit integer scaled by
// 10,000 (currency) or a double, whichever the source is.
struct Number {
    bool isCurrency = false;
    int64_t scaled = 0;
    double real = 0;
    double AsReal() const { return isCurrency ? static_cast<double>(scaled) / 10000.0 : real; }
};

// Reduces a source to a Number, from which ChangeType makes the numeric, Boolean and date targets.
// Empty counts as 0, while Null is an error rather than 0.
Result<Number> NumberOf(const Variant& v) {
    switch (v.vt()) {
        case VT_EMPTY: return Number{};
        case VT_NULL: return RuntimeError(kErrInvalidUseOfNull);
        case VT_I2: return Number{false, 0, static_cast<double>(v.I2())};
        case VT_I4: return Number{false, 0, static_cast<double>(v.I4())};
        case VT_R4: return Number{false, 0, static_cast<double>(v.R4())};
        case VT_R8: return Number{false, 0, v.R8()};
        // Currency stays a scaled integer, so later rounding or copying does not pass through a
        // binary fraction.
        case VT_CY: return Number{true, v.Cy().scaled, 0};
        case VT_DATE: return Number{false, 0, v.DateValue().days};
        case VT_BOOL: return Number{false, 0, static_cast<double>(v.Bool())};
        case VT_UI1: return Number{false, 0, static_cast<double>(v.UI1())};
        case VT_BSTR: {
            const std::u16string& s = v.Str();
            // The trimmed view serves only the True and False tests; ParseNumber gets the full
            // text and trims for itself. " true " reads as -1, and "&HFFFF" also reads as -1
            // because four hexadecimal digits are a signed 16-bit value.
            std::u16string_view t = TrimBlanks(s);
            if (platform::EqualsNoCase(t, std::u16string_view(u"True")))
                return Number{false, 0, -1};
            if (platform::EqualsNoCase(t, std::u16string_view(u"False")))
                return Number{false, 0, 0};
            Result<double> d = ParseNumber(s);
            if (!d) return d.error();
            return Number{false, 0, *d};
        }
        case VT_DISPATCH: {
            Result<Variant> inner = DefaultValueOf(v.Dispatch().get());
            if (!inner) return inner.error();
            // Only one level of default value is followed. Without this check, an object whose
            // default is itself would recurse without end.
            if (inner->vt() == VT_DISPATCH) return RuntimeError(kErrTypeMismatch);
            return NumberOf(*inner);
        }
        default: return RuntimeError(kErrTypeMismatch);
    }
}

// Rounds to the nearest whole number, ties to even, and only then checks the range. With an upper
// bound of 32767, 32767.4 is accepted as 32767, but 32767.5 rounds to 32768 and overflows.
Result<int64_t> ToInteger(const Number& n, double lo, double hi) {
    double r;
    if (n.isCurrency) {
        // Division truncates toward zero and the remainder has the sign of the amount, so rounding
        // moves q away from zero. 2.5 is 25000: q is 2, even, and stays 2. -1.5 is -15000: q is
        // -1, odd, with remainder -5000, and becomes -2.
        int64_t q = n.scaled / 10000, rem = n.scaled % 10000;
        int64_t arem = rem < 0 ? -rem : rem;
        if (arem > 5000 || (arem == 5000 && (q % 2 != 0))) q += rem < 0 ? -1 : 1;
        r = static_cast<double>(q);
    } else {
        // NaN must be caught here: it would pass both range comparisons below, and casting it to
        // an integer is undefined. Infinities are stopped by the range check.
        if (std::isnan(n.real)) return RuntimeError(kErrOverflow);
        r = RoundHalfEven(n.real);
    }
    if (r < lo || r > hi)
        return AutomationError{
            DISP_E_OVERFLOW, kErrOverflow, StandardDescription(kErrOverflow), {}};
    return static_cast<int64_t>(r);
}

AutomationError Overflow() {
    return AutomationError{DISP_E_OVERFLOW, kErrOverflow, StandardDescription(kErrOverflow), {}};
}

AutomationError Mismatch() {
    return AutomationError{
        DISP_E_TYPEMISMATCH, kErrTypeMismatch, StandardDescription(kErrTypeMismatch), {}};
}

// Writes the amount with integer arithmetic alone, so all four decimals are exact. 12500 gives
// "1.25" and -5000 gives "-0.5".
std::u16string CurrencyText(int64_t scaled) {
    bool neg = scaled < 0;
    // Adding 1 before negating keeps the smallest int64_t from overflowing; the missing 1 is put
    // back in unsigned arithmetic.
    uint64_t a = neg ? static_cast<uint64_t>(-(scaled + 1)) + 1 : static_cast<uint64_t>(scaled);
    std::string s = std::to_string(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        char buf[8];
        // The padding to four digits holds the decimal places: 10500 leaves 500, written "0500"
        // and trimmed to "05", giving "1.05". The trimming loop ends because frac is not zero.
        std::snprintf(buf, sizeof buf, "%04llu", static_cast<unsigned long long>(frac));
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return platform::Utf8ToUtf16((neg ? "-" : "") + s);
}

// The text counterpart of NumberOf, with the same treatment of Null and of objects, except that
// Empty becomes an empty string.
Result<std::u16string> TextOf(const Variant& v) {
    switch (v.vt()) {
        case VT_EMPTY: return std::u16string();
        case VT_NULL: return RuntimeError(kErrInvalidUseOfNull);
        case VT_BSTR: return v.Str();
        case VT_I2: return platform::Utf8ToUtf16(std::to_string(v.I2()));
        case VT_I4: return platform::Utf8ToUtf16(std::to_string(v.I4()));
        case VT_UI1: return platform::Utf8ToUtf16(std::to_string(v.UI1()));
        case VT_R4: {
            char buf[32];
            // Seven significant digits hide the noise of widening a float: 0.1f gives "0.1", where
            // the 15 digits of FormatDouble would show 0.100000001490116.
            std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v.R4()));
            // Reuse the exponent spelling of doubles by reparsing the rounded text.
            return FormatDouble(std::strtod(buf, nullptr));
        }
        case VT_R8: return FormatDouble(v.R8());
        case VT_CY: return CurrencyText(v.Cy().scaled);
        case VT_DATE: return FormatDate(v.DateValue());
        case VT_BOOL: return std::u16string(v.Bool() ? u"True" : u"False");
        case VT_DISPATCH: {
            Result<Variant> inner = DefaultValueOf(v.Dispatch().get());
            if (!inner) return inner.error();
            if (inner->vt() == VT_DISPATCH) return Mismatch();
            return TextOf(*inner);
        }
        default: return Mismatch();
    }
}

}  // namespace

// Settles identical types first, then targets that are not numbers, and sends the rest through
// NumberOf. The source is never modified; failures come back as errors.
Result<Variant> ChangeType(const Variant& value0, VarType to) {
    // A value that already has the target type returns before Deref. A by-reference source must go
    // on, so that the result holds the value and not the reference.
    if (!value0.IsByRef() && (to == VT_VARIANT || value0.vt() == to)) return value0;
    Variant value = value0.Deref();
    if (to == VT_VARIANT || value.vt() == to) return value;
    // Arrays convert to nothing else; an array of exactly the requested type has already returned
    // above.
    if (value.IsArray() || (to & VT_ARRAY)) return Mismatch();
    switch (to) {
        case VT_EMPTY: return Variant();
        case VT_NULL: return Mismatch();
        case VT_BSTR: {
            Result<std::u16string> t = TextOf(value);
            if (!t) return t.error();
            return Variant(std::move(*t));
        }
        case VT_DISPATCH: {
            if (value.vt() == VT_EMPTY) return Variant(static_cast<IDispatch*>(nullptr));
            if (value.vt() == VT_UNKNOWN) {
                ComPtr<IDispatch> d = value.UnknownValue().As<IDispatch>();
                // A null unknown pointer becomes a null object, but a non-null one without
                // IDispatch is a mismatch.
                if (d || !value.UnknownValue()) return Variant(d);
            }
            return Mismatch();
        }
        case VT_UNKNOWN:
            if (value.vt() == VT_DISPATCH)
                return Variant::Unknown(ComPtr<IUnknown>(value.Dispatch().get()));
            if (value.vt() == VT_EMPTY) return Variant::Unknown(nullptr);
            return Mismatch();
        case VT_ERROR: return Mismatch();
        default: break;
    }
    // Text is tried as a date first. On failure it falls through to the number path, so "2.5"
    // still becomes the date 2.5 days from the epoch.
    if (to == VT_DATE && value.vt() == VT_BSTR) {
        Result<Date> d = ParseDate(value.Str());
        if (d) return Variant(*d);
    }
    Result<Number> n = NumberOf(value);
    if (!n) {
        // Mismatches are rebuilt so that they all carry DISP_E_TYPEMISMATCH; other errors, such as
        // invalid use of Null, pass unchanged.
        if (n.error().number == kErrTypeMismatch) return Mismatch();
        return n.error();
    }
    switch (to) {
        case VT_I2: {
            Result<int64_t> i = ToInteger(*n, -32768, 32767);
            if (!i) return i.error();
            return Variant(static_cast<int16_t>(*i));
        }
        case VT_I4: {
            Result<int64_t> i = ToInteger(*n, -2147483648.0, 2147483647.0);
            if (!i) return i.error();
            return Variant(static_cast<int32_t>(*i));
        }
        case VT_UI1: {
            Result<int64_t> i = ToInteger(*n, 0, 255);
            if (!i) return i.error();
            return Variant(static_cast<uint8_t>(*i));
        }
        case VT_BOOL: return Variant::Boolean(n->AsReal() != 0 ? VARIANT_TRUE : VARIANT_FALSE);
        case VT_R8: return Variant(n->AsReal());
        case VT_R4: {
            double d = n->AsReal();
            // Casting a finite double beyond the float range would be undefined, so it is refused
            // first. Infinities are let through, as float can hold them.
            if (std::fabs(d) > std::numeric_limits<float>::max() && !std::isinf(d))
                return Overflow();
            return Variant(static_cast<float>(d));
        }
        case VT_CY: {
            // A plain currency source returned at the top, so this case is met when an object's
            // default value is currency. It is copied without rounding.
            if (n->isCurrency) return Variant(Currency{n->scaled});
            double scaled = RoundHalfEven(n->real * 10000.0);
            // The limit is 2^63 as a double, which int64_t cannot hold, hence the strict
            // comparison. The negated form also turns NaN into an overflow.
            if (!(std::fabs(scaled) < 9.2233720368547758e18)) return Overflow();
            return Variant(Currency{static_cast<int64_t>(scaled)});
        }
        case VT_DATE: {
            double d = n->AsReal();
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // refused too.
            if (!(d >= kMinDate && d <= kMaxDate)) return Overflow();
            return Variant(Date{d});
        }
        default: return Mismatch();
    }
}

namespace {

// ChangeType to `vt`, then the typed read of the converted value.
template <class T, VarType Vt, auto Read>
Result<T> ConvertAndRead(const Variant& v) {
    // The cast to T makes the result own its value, which matters below, where the converted
    // variant dies on return.
    if (v.vt() == Vt) return static_cast<T>((v.*Read)());  // the common case, without a copy
    Result<Variant> c = ChangeType(v, Vt);
    if (!c) return c.error();
    return static_cast<T>(((*c).*Read)());
}

}  // namespace

Result<int16_t> ToI2(const Variant& v) {
    return ConvertAndRead<int16_t, VT_I2, &Variant::I2>(v);
}
Result<int32_t> ToI4(const Variant& v) {
    return ConvertAndRead<int32_t, VT_I4, &Variant::I4>(v);
}
Result<double> ToR8(const Variant& v) {
    return ConvertAndRead<double, VT_R8, &Variant::R8>(v);
}
// Reads a VARIANT_BOOL, whose true is -1, and tests for nonzero instead of comparing with 1.
Result<bool> ToBool(const Variant& v) {
    Result<VARIANT_BOOL> b = ConvertAndRead<VARIANT_BOOL, VT_BOOL, &Variant::Bool>(v);
    if (!b) return b.error();
    return *b != 0;
}
Result<std::u16string> ToStr(const Variant& v) {
    return ConvertAndRead<std::u16string, VT_BSTR, &Variant::Str>(v);
}

}  // namespace host
