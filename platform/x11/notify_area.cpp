// The notification-area icon on X11. Until a tray or watcher is used here,
// the notification area keeps its headless record.
#include "platform/x11/parts.h"

namespace platform::x11 {

bool StartNotifyArea(const DisplayLink&) {
    return false;
}

void StopNotifyArea() {}

}  // namespace platform::x11
