// Whole numbers worked out in 64 bits and brought back into 32: the sums and
// differences of coordinates and sizes that files and scripts can set to any
// 32-bit value.
#pragma once

#include <cstdint>

namespace platform {

// `v` saturated to the range of 32 bits: a coordinate or a size past either
// end stops at that end instead of wrapping round.
inline int32_t Saturate32(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

}  // namespace platform
