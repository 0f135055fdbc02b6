// The standard texts of the host run time's error numbers.
#include "runtime/errors.h"

namespace runtime {

// Builds an error value from a number alone, so that callers need not carry the wording
// themselves. The text starts as the general application-defined one and a listed number replaces
// it, so an unlisted number such as 1000 keeps its number and still gets a text. Texts are
// constant: 340 doesn't name the missing element.
platform::Error RunTimeError(long number) {
    const char* text = "Application-defined or object-defined error";
    switch (number) {
        case kInvalidCall: text = "Invalid procedure call or argument"; break;
        case kSubscriptOutOfRange: text = "Subscript out of range"; break;
        case kNoArrayElement: text = "Control array element doesn't exist"; break;
        case kAlreadyLoaded: text = "Object already loaded"; break;
        case kInvalidValue: text = "Invalid property value"; break;
        case kInvalidArrayIndex: text = "Invalid property array index"; break;
        case kTextReadOnly: text = "'Text' property is read-only"; break;
        case kIndexOutOfBounds: text = "Index out of bounds"; break;
        case kElementNotFound: text = "Element not found"; break;
        case kKeyNotUnique: text = "Key is not unique in collection"; break;
    }
    return platform::Error{number, text};
}

}  // namespace runtime
