// How the mail layers hand a trapped failure to their caller: error number
// 2, with a prefix naming the routine in front of the trapped description
// ("Function SendSocket failed: Overflow"). A caller with its own trap puts
// its own prefix in front again, so one description can carry several.
#pragma once

#include <string>
#include <string_view>

#include "host/errors.h"

namespace postdesk {

inline constexpr int32_t kErrTrapped = 2;

inline host::AutomationError Trapped(std::u16string_view prefix,
                                     const host::AutomationError& error) {
    return host::RuntimeError(kErrTrapped, std::u16string(prefix) + error.description);
}

// A Result whose failure, if any, is re-raised behind `prefix`.
template <class T>
host::Result<T> Trap(std::u16string_view prefix, host::Result<T> result) {
    if (!result) return Trapped(prefix, result.error());
    return result;
}

}  // namespace postdesk
