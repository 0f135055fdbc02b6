// How the data layer's values and errors cross the automation boundary.
//
// Reading: Null is Null; an integer is a Long when it fits, a Double when it
// is exact as one (up to 2^53), and its decimal text beyond, so that no
// stored integer changes on its way to the host and back; a Boolean column's
// integer is a Boolean; a double is a Double; text is text; bytes are an
// array of Byte.
// Writing: Empty and Null store Null; integers and Booleans (True as 1)
// store integers; Single, Double and Currency store doubles; a Date stores
// the run time's text for it; text stores text; an array of Byte stores
// bytes. Anything else is "Application uses a value of the wrong type for
// the current operation." (3421).
#pragma once

#include <optional>

#include "host/variant.h"
#include "platform/data/connection.h"

namespace adodb {

host::Variant ToVariant(const platform::data::Value& value, platform::data::FieldType type);
host::Result<platform::data::Value> FromVariant(const host::Variant& value);

// A bookmark (a row id or a query row's ordinal) as the host holds it: a
// Double while it is exact as one (up to 2^53), its decimal text beyond, so
// that no two rows share one. Back: a whole number in the range of a 64-bit
// integer, or such decimal text; anything else is no bookmark (nullopt).
host::Variant BookmarkToVariant(int64_t mark);
std::optional<int64_t> BookmarkFromVariant(const host::Variant& mark);

// The data layer's error as an automation error: a classic number carries
// the run time's status (0x800A0000 plus the number), a status code is its
// own number.
host::AutomationError ToAutomation(const platform::Error& error);

template <class T>
host::Result<T> Automated(platform::Result<T> r) {
    if (!r) return ToAutomation(r.error());
    return std::move(*r);
}
inline host::Status Automated(const platform::Status& s) {
    if (!s) return ToAutomation(s.error());
    return {};
}

}  // namespace adodb
