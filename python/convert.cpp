/*
 * Turns Python values into variants and back for calls in both directions. A value going out
 * passes through ToVariantAt, which picks a variant type from the Python type alone and then, if a
 * different plain type was declared, lets ChangeType convert it. Lists and tuples re-enter it for
 * their items, carrying the depth that bounds the recursion. FromVariant goes the other way,
 * recursing through arrays and handing interfaces to WrapDispatch. Failures leave as C++
 * exceptions that carry a Python error, so callers need the interpreter lock and must let those
 * exceptions through or handle them.
 */
#include "convert.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "object_ref.h"
#include "platform/text.h"

namespace automation {

using namespace host;

namespace {

constexpr double kExactDoubleLimit = 9007199254740992.0;  // 2^53
// How deep lists and tuples may nest in one value: the conversion recurses
// per level, and a list that contains itself would never end.
constexpr int kMaxArrayDepth = 64;

// ToVariant for a value `depth` lists or tuples down.
Variant ToVariantAt(py::handle value, VarType declared, int depth);

// Looked up again at each call: a module already loaded comes from sys.modules, and no static here
// holds a Python reference past the interpreter's end.
py::object Import(const char* module, const char* name) {
    return py::module_::import(module).attr(name);
}

bool IsInstance(py::handle value, const char* module, const char* name) {
    return py::isinstance(value, Import(module, name));
}

// An int as the smallest integer type that holds it; declared as a Long,
// anything in a Long's range is one at once (what converting the Integer
// would give).
Variant FromInt(py::handle value, VarType declared) {
    int overflow = 0;
    // An int beyond 64 bits sets overflow and returns -1 without raising, so each range test below
    // also needs overflow to be 0.
    long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    // -1 is also a legitimate value; only a pending Python error makes it a failure.
    if (overflow == 0 && v == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (declared == VT_I4 && overflow == 0 && v >= std::numeric_limits<int32_t>::min() &&
        v <= std::numeric_limits<int32_t>::max())
        return Variant(static_cast<int32_t>(v));
    // Narrowest first: 32767 becomes an Integer, 32768 falls through to the Long test.
    if (overflow == 0 && v >= std::numeric_limits<int16_t>::min() &&
        v <= std::numeric_limits<int16_t>::max())
        return Variant(static_cast<int16_t>(v));
    if (overflow == 0 && v >= std::numeric_limits<int32_t>::min() &&
        v <= std::numeric_limits<int32_t>::max())
        return Variant(static_cast<int32_t>(v));
    if (overflow == 0 && std::fabs(static_cast<double>(v)) <= kExactDoubleLimit)
        return Variant(static_cast<double>(v));
    throw py::value_error(
        "integer too large for an automation value (a Long, or a Double up to 2**53)");
}

Variant FromDecimal(py::handle value) {
    // Currency keeps four decimal places: scale, round halves to even, and
    // check the range of its 64-bit store.
    py::object scaled = value.attr("scaleb")(4).attr("to_integral_value")(
        py::arg("rounding") = Import("decimal", "ROUND_HALF_EVEN"));
    // NaN and the infinities have no integer value, so Python raises here, before the range check.
    py::int_ whole(scaled);
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
    if (overflow != 0) throw py::value_error("decimal value out of the range of Currency");
    return Variant(Currency{v});
}

Variant FromDateTime(py::handle value) {
    // A datetime is also a date, so the caller sends both here; a plain date has no hour attribute
    // to read and becomes a whole number of days.
    bool hasTime = IsInstance(value, "datetime", "datetime");
    int year = value.attr("year").cast<int>(), month = value.attr("month").cast<int>(),
        day = value.attr("day").cast<int>();
    if (!hasTime) return Variant(DateFromParts(year, month, day));
    Date d = DateFromParts(year, month, day, value.attr("hour").cast<int>(),
                           value.attr("minute").cast<int>(), value.attr("second").cast<int>());
    // DateFromParts takes whole seconds, so the microseconds are added as a fraction of a day,
    // which has 86400e6 of them.
    double micro = value.attr("microsecond").cast<int>() / 86400e6;
    // Before the epoch the time of day still counts forward from the day.
    d.days += d.days < 0 ? -micro : micro;
    return Variant(d);
}

// `depth` already counts this sequence: the outermost arrives as 1, level 64 is still accepted and
// level 65 raises. Items are converted as VT_VARIANT, so each keeps the type its own value gives
// it.
Variant FromSequence(py::handle value, int depth) {
    if (depth > kMaxArrayDepth)
        throw py::value_error("lists or tuples nested more than " + std::to_string(kMaxArrayDepth) +
                              " deep (or containing themselves) cannot be passed");
    SafeArray array;
    array.elementType = VT_VARIANT;
    for (py::handle item : value) array.elements.push_back(ToVariantAt(item, VT_VARIANT, depth));
    return Variant(std::move(array));
}

// The sign belongs to the day part only: -1.25 splits into day -1 and fraction 0.25, giving
// 1899-12-29 06:00. A fraction that rounds up to 86400000 milliseconds carries into the next day
// through timedelta.
py::object ToDateTime(Date d) {
    double whole = std::trunc(d.days);
    double fraction = std::fabs(d.days - whole);
    // Dates keep whole milliseconds: more digits are rounding noise of the
    // double that holds them.
    long long millis = std::llround(fraction * 86400e3);
    py::object timedelta = Import("datetime", "timedelta");
    py::object epoch = Import("datetime", "datetime")(1899, 12, 30);
    return epoch + timedelta(py::arg("days") = static_cast<long long>(whole),
                             py::arg("milliseconds") = millis);
}

py::object ToDecimal(Currency c) {
    py::object decimal = Import("decimal", "Decimal");
    // Shifting the exponent keeps the value exact, with no trip through a double: a store of 12345
    // becomes 1.2345.
    return decimal(c.scaled).attr("scaleb")(-4);
}

}  // namespace

void ThrowAutomationError(const AutomationError& error) {
    py::object cls = py::module_::import("automation").attr("AutomationError");
    py::object instance = cls(error.scode, error.number, platform::Utf16ToUtf8(error.description),
                              platform::Utf16ToUtf8(error.source));
    // The error must be set first, because error_already_set takes the pending Python error as it
    // is constructed.
    PyErr_SetObject(cls.ptr(), instance.ptr());
    throw py::error_already_set();
}

Variant ToVariant(py::handle value, VarType declared) {
    return ToVariantAt(value, declared, 0);
}

namespace {

Variant ToVariantAt(py::handle value, VarType declared, int depth) {
    const VarType base = static_cast<VarType>(declared & VT_TYPEMASK);
    Variant v;
    if (value.is_none()) {
        // The order of the tests matters: bool is a subclass of int, so testing int first would
        // turn True into the Integer 1 instead of a Boolean.
        v = Variant();
    } else if (py::isinstance<py::bool_>(value)) {
        v = Variant(value.cast<bool>());
    } else if (py::isinstance<py::int_>(value)) {
        // With VT_ARRAY declared, base is only the element type and no conversion follows, so the
        // int is typed by its size alone.
        v = FromInt(value, (declared & VT_ARRAY) ? VT_VARIANT : base);
    } else if (py::isinstance<py::float_>(value)) {
        v = Variant(value.cast<double>());
    } else if (py::isinstance<py::str>(value)) {
        v = Variant(platform::Utf8ToUtf16(value.cast<std::string>()));
    } else if (IsInstance(value, "decimal", "Decimal")) {
        v = FromDecimal(value);
    } else if (IsInstance(value, "datetime", "date")) {
        v = FromDateTime(value);
    } else if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        v = FromSequence(value, depth + 1);
    } else if (py::hasattr(value, "_oleobj_")) {
        // Any object with this attribute is accepted, but the cast throws unless it holds an
        // ObjectRef.
        v = Variant(value.attr("_oleobj_").cast<ObjectRef&>().Object());
    } else {
        throw py::type_error(std::string("cannot pass a ") +
                             py::str(value.get_type().attr("__name__")).cast<std::string>() +
                             " as an automation value");
    }
    // An int 5 declared VT_R8 arrives here as an Integer and goes on to ChangeType; declared VT_I2
    // it already matches and is returned. Array declarations are not checked against the value.
    if (base == VT_VARIANT || base == VT_EMPTY || (declared & VT_ARRAY) || v.vt() == base) return v;
    Result<Variant> converted = ChangeType(v, base);
    if (!converted) ThrowAutomationError(converted.error());
    return std::move(*converted);
}

}  // namespace

py::object FromVariant(const Variant& given) {
    // Only a by-reference variant is copied: a call's result is read as it is.
    std::optional<Variant> pointee;
    // The copy lives in `pointee` until the function returns, so the reference `value` stays valid
    // throughout.
    if (given.IsByRef()) pointee = given.Deref();
    const Variant& value = pointee ? *pointee : given;
    if (value.IsArray()) {
        const SafeArray& array = value.Array();
        // Nested arrays become nested tuples, so a list sent out and handed back returns as a
        // tuple.
        py::tuple out(array.elements.size());
        for (size_t i = 0; i < array.elements.size(); ++i) out[i] = FromVariant(array.elements[i]);
        return out;
    }
    switch (value.vt()) {
        // Both become None, and None converts back to Empty, so a Null does not survive a round
        // trip through Python.
        case VT_EMPTY:
        case VT_NULL: return py::none();
        case VT_I2: return py::int_(value.I2());
        case VT_I4: return py::int_(value.I4());
        case VT_UI1: return py::int_(value.UI1());
        case VT_R4: return py::float_(value.R4());
        case VT_R8: return py::float_(value.R8());
        case VT_CY: return ToDecimal(value.Cy());
        case VT_DATE: return ToDateTime(value.DateValue());
        case VT_BSTR: return py::str(platform::Utf16ToUtf8(value.Str()));
        case VT_BOOL: return py::bool_(value.Bool() != 0);
        // An omitted argument reads as None; other error values come out as their plain status
        // code and raise nothing.
        case VT_ERROR: return value.IsMissing() ? py::object(py::none()) : py::int_(value.Scode());
        case VT_DISPATCH: return WrapDispatch(value.Dispatch());
        case VT_UNKNOWN: {
            ComPtr<IUnknown> unknown = value.UnknownValue();
            return WrapDispatch(unknown ? unknown.As<IDispatch>() : nullptr);
        }
        // Types without a case of their own come out as a float if ChangeType can make them a
        // Double.
        default: {
            Result<Variant> asNumber = ChangeType(value, VT_R8);
            if (asNumber) return py::float_(asNumber->R8());
            throw py::type_error(std::string("cannot convert an automation ") +
                                 VarTypeName(value.vt()) + " to Python");
        }
    }
}

}  // namespace automation
