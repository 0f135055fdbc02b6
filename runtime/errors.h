// The host run time's error numbers and their standard texts, as the form
// and control properties report them.
#pragma once

#include <string>

#include "platform/result.h"

namespace runtime {

inline constexpr long kInvalidCall = 5;           // "Invalid procedure call or argument"
inline constexpr long kSubscriptOutOfRange = 9;   // "Subscript out of range"
inline constexpr long kNoArrayElement = 340;      // "Control array element 'n' doesn't exist"
inline constexpr long kAlreadyLoaded = 360;       // "Object already loaded"
inline constexpr long kInvalidValue = 380;        // "Invalid property value"
inline constexpr long kInvalidArrayIndex = 381;   // "Invalid property array index"
inline constexpr long kTextReadOnly = 383;        // "'Text' property is read-only"
inline constexpr long kIndexOutOfBounds = 35600;  // "Index out of bounds"
inline constexpr long kElementNotFound = 35601;   // "Element not found"
inline constexpr long kKeyNotUnique = 35602;      // "Key is not unique in collection"

// The error with its standard text.
platform::Error RunTimeError(long number);

}  // namespace runtime
