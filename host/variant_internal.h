// What the variant sources share and nothing else includes: the blanks
// around number text, and the range of dates.
#pragma once

#include <string_view>

namespace host::detail {

// The text without the spaces and tabs around it.
inline std::u16string_view TrimBlanks(std::u16string_view t) {
    while (!t.empty() && (t.front() == u' ' || t.front() == u'\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == u' ' || t.back() == u'\t')) t.remove_suffix(1);
    return t;
}

inline constexpr double kMinDate = -657434.0;         // 1 January 100
inline constexpr double kMaxDate = 2958465.99999999;  // 31 December 9999

}  // namespace host::detail
