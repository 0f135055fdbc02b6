// The errors the environment's objects give, with the host run time's
// numbers and texts. Only the model's own sources include this header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace ide {

inline constexpr long kErrInvalidCall = 5;
inline constexpr long kErrSubscriptOutOfRange = 9;
inline constexpr long kErrInvalidPropertyValue = 380;
inline constexpr long kErrCannotCreateObject = 429;

inline platform::Error InvalidCall(const std::string& what) {
    return {kErrInvalidCall, "Invalid procedure call or argument: " + what};
}

inline platform::Error OutOfRange(const std::string& what) {
    return {kErrSubscriptOutOfRange, "Subscript out of range: " + what};
}

inline platform::Error InvalidValue(const std::string& what) {
    return {kErrInvalidPropertyValue, "Invalid property value: " + what};
}

// Error 9 unless `index` counts one of `count` items from 1.
inline platform::Status CheckIndex(int32_t index, size_t count) {
    if (index >= 1 && static_cast<size_t>(index) <= count) return {};
    return OutOfRange(std::to_string(index));
}

}  // namespace ide
