// The display's modes on X11. Until RandR is used here, the platform's own
// mode table stays in force.
#include "platform/x11/parts.h"

namespace platform::x11 {

bool StartDisplayModes(const DisplayLink&) {
    return false;
}

void StopDisplayModes() {}

}  // namespace platform::x11
