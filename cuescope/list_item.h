// Splitting a list entry of the form "Name(Index) rest" into the control's
// name and its index in a control array.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/errors.h"

namespace cuescope {

// Takes the part of `listItem` before its first blank (all of it when it
// has none). When that part holds "(", `name` becomes the text before it and
// `index` the number the text after it starts with, read as the run time's
// Val reads a number ("3)" gives 3, no digits give 0); otherwise `name` is
// the part and `index` -1. Error 6 "Overflow" when the number does not fit
// a 16-bit index; `name` and `index` are then left as they were.
host::Status GetNameAndIndex(std::u16string_view listItem, std::u16string& name, int16_t& index);

}  // namespace cuescope
