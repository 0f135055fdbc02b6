// The host run time's like-pattern test with binary (case-sensitive)
// comparison, which the navigation bar uses to read the flag letters in a
// control's Tag: "?" any one character, "*" any run of characters, "#" one
// digit, "[...]" one character of a class ("[!...]" one not in it, "a-z" a
// range), any other character itself.
#pragma once

#include <string_view>

#include "host/errors.h"

namespace rowpilot {

// Whether `text` matches `pattern`. An unclosed "[" or a range whose ends are
// out of order is "Invalid pattern string" (93).
host::Result<bool> Like(std::u16string_view text, std::u16string_view pattern);

// Whether `letter` is a flag of `tag`: the letter, as a one-character text,
// matches "[" + tag + "]".
host::Result<bool> HasFlag(std::u16string_view tag, char16_t letter);

}  // namespace rowpilot
