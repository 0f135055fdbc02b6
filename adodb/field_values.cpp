// Value and error conversions between the data layer and automation.
#include "adodb/field_values.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text.h"

namespace adodb {

using platform::data::Blob;
using platform::data::DataFailure;
using platform::data::FieldType;
using platform::data::kErrWrongValueType;
using platform::data::Value;

namespace {

// 2^53. Up to here a double holds each integer exactly; the next one, 9007199254740993, would
// round to 9007199254740992.
constexpr int64_t kExactDouble = int64_t{1} << 53;

}  // namespace

host::Variant ToVariant(const Value& value, FieldType type) {
    if (std::holds_alternative<std::monostate>(value)) return host::Variant::Null();
    if (const int64_t* i = std::get_if<int64_t>(&value)) {
        // Tested before the ranges, as the data layer holds a Boolean as an integer and only the
        // column type tells them apart. Any value but 0 is True.
        if (type == FieldType::Boolean) return host::Variant(*i != 0);
        // For example 7 becomes a Long, 3000000000 a Double and 9007199254740993 text. The steps
        // must run from narrow to wide.
        if (*i >= std::numeric_limits<int32_t>::min() && *i <= std::numeric_limits<int32_t>::max())
            return host::Variant(static_cast<int32_t>(*i));
        if (*i >= -kExactDouble && *i <= kExactDouble)
            return host::Variant(static_cast<double>(*i));
        return host::Variant(platform::Utf8ToUtf16(std::to_string(*i)));
    }
    if (const double* d = std::get_if<double>(&value)) return host::Variant(*d);
    if (const std::string* s = std::get_if<std::string>(&value))
        return host::Variant(platform::Utf8ToUtf16(*s));
    // The last alternative left. std::get throws if the value holds anything else, so a new kind
    // of Value needs its own branch above.
    const Blob& bytes = std::get<Blob>(value);
    host::SafeArray array;
    array.elementType = host::VT_UI1;
    array.elements.reserve(bytes.size());
    for (uint8_t b : bytes) array.elements.emplace_back(b);
    return host::Variant(std::move(array));
}

host::Result<Value> FromVariant(const host::Variant& given) {
    const host::Variant v = given.Deref();
    switch (v.vt()) {
        case host::VT_EMPTY:
        case host::VT_NULL: return Value{};
        case host::VT_I2: return Value{int64_t{v.I2()}};
        case host::VT_I4: return Value{int64_t{v.I4()}};
        case host::VT_UI1: return Value{int64_t{v.UI1()}};
        case host::VT_BOOL: return Value{int64_t{v.Bool() ? 1 : 0}};
        case host::VT_R4: return Value{double{v.R4()}};
        case host::VT_R8: return Value{v.R8()};
        // Currency is an integer count of ten-thousandths: 1.5 is held as 15000 and divided back
        // here.
        case host::VT_CY: return Value{static_cast<double>(v.Cy().scaled) / 10000.0};
        case host::VT_DATE: return Value{platform::Utf16ToUtf8(host::FormatDate(v.DateValue()))};
        case host::VT_BSTR: return Value{platform::Utf16ToUtf8(v.Str())};
        default: break;
    }
    // Arrays of other element types fall through to the error, so the UI1 read below meets only
    // bytes.
    if (v.IsArray() && v.Array().elementType == host::VT_UI1) {
        Blob bytes;
        bytes.reserve(v.Array().elements.size());
        for (const host::Variant& e : v.Array().elements) bytes.push_back(e.UI1());
        return Value{std::move(bytes)};
    }
    return ToAutomation(DataFailure(kErrWrongValueType));
}

// Unlike ToVariant there is no Long step: bookmark 5 goes out as the Double 5.0.
host::Variant BookmarkToVariant(int64_t mark) {
    if (mark < -kExactDouble || mark > kExactDouble)
        return host::Variant(platform::Utf8ToUtf16(std::to_string(mark)));
    return host::Variant(static_cast<double>(mark));
}

std::optional<int64_t> BookmarkFromVariant(const host::Variant& given) {
    const host::Variant mark = given.Deref();
    if (mark.vt() == host::VT_BSTR) {
        const std::string text = platform::Utf16ToUtf8(mark.Str());
        int64_t id = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
        // The whole text must be a number. This exact path comes first because going through a
        // double would turn "9007199254740993" into the neighbouring row's id. Text that fails
        // here gets a second chance as a double below.
        if (ec == std::errc() && end == text.data() + text.size()) return id;
    }
    host::Result<double> n = host::ToR8(mark);
    // 2^63 is the first double past the 64-bit range; a NaN fails every test.
    constexpr double kPastRange = 9223372036854775808.0;
    // The lower bound -2^63 is itself allowed. Fractions such as 2.5 are refused, and the range is
    // settled before the cast, which would be undefined outside it.
    if (!n || *n != std::floor(*n) || !(*n >= -kPastRange && *n < kPastRange)) return std::nullopt;
    return static_cast<int64_t>(*n);
}

host::AutomationError ToAutomation(const platform::Error& error) {
    std::u16string text = platform::Utf8ToUtf16(error.message);
    // Codes 1 to 65535 are classic numbers: 3021 is 0xBCD and reaches the host with status
    // 0x800A0BCD. Anything else is already a status code and fills both scode and number.
    if (error.code > 0 && error.code < 0x10000)
        return host::RuntimeError(static_cast<int32_t>(error.code), std::move(text));
    host::AutomationError e;
    e.scode = static_cast<host::HRESULT>(error.code);
    e.number = static_cast<int32_t>(error.code);
    e.description = std::move(text);
    return e;
}

}  // namespace adodb
