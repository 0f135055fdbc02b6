// The shell's notification area (the taskbar's status area): icons that
// programs add, change and remove with Shell_NotifyIconA, and the mouse
// notifications the shell sends to each icon's window.
//
// An icon is known by its window and identifier. Its picture is a handle
// that the area keeps and hands back (pictures of the host run time); its
// tip is at most 63 characters. The area's content is also written, for a
// person to read, to "<root>/notifyarea.txt": one line per icon with its
// window, identifier, callback message, icon handle and tip.
//
// A backend (a real desktop's notification area) may be installed: it
// learns of every icon added, changed and removed, and reports the user's
// actions on an icon with PostNotifyIconMouse.
//
// Threads: any thread; one mutex guards the icons and the backend. Mouse
// notifications are sent (SendMessage) to the icon's window on the caller's
// thread, or posted to it for a backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace platform {

// The ANSI record (88 bytes, 32-bit handles).
struct NOTIFYICONDATAA {
    uint32_t cbSize = 0;
    uint32_t hWnd = 0;
    uint32_t uID = 0;
    uint32_t uFlags = 0;
    uint32_t uCallbackMessage = 0;
    uint32_t hIcon = 0;
    char szTip[64] = {};  // Windows-1252, zero-terminated
};
static_assert(sizeof(NOTIFYICONDATAA) == 88 && offsetof(NOTIFYICONDATAA, hIcon) == 20 &&
                  offsetof(NOTIFYICONDATAA, szTip) == 24,
              "the notification record keeps the original's layout");

inline constexpr uint32_t NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
inline constexpr uint32_t NIF_MESSAGE = 0x1, NIF_ICON = 0x2, NIF_TIP = 0x4;

// Adds, changes or removes an icon. The fields that uFlags names are taken
// (a tip up to its first zero, at most 63 characters). False, with nothing
// changed, for a record whose size is not 88, an unknown message, adding
// an icon that is there already or for a window that does not exist, and
// changing or removing one that is not there.
bool Shell_NotifyIconA(uint32_t message, const NOTIFYICONDATAA* data);

struct NotifyIcon {
    HWND window = nullptr;
    uint32_t id = 0;
    uint32_t callbackMessage = 0;  // 0: the icon sends none
    uint32_t icon = 0;
    std::u16string tip;
    // The icon's picture for a real notification area: kNotifyIconSide
    // squared pixels 0xAARRGGBB, row by row, top row first. Empty when no
    // painter is installed or the handle is no picture.
    std::vector<uint32_t> picture;
};

inline constexpr int kNotifyIconSide = 16;

// Draws an icon handle's picture (see NotifyIcon::picture); empty when the
// handle is no picture. The host run time installs one for its pictures.
using NotifyIconPainter = std::function<std::vector<uint32_t>(uint32_t icon)>;
// Installs the painter; returns the previous one. Shell_NotifyIconA calls it
// on its caller's thread, outside the area's lock, for each icon it takes.
NotifyIconPainter SetNotifyIconPainter(NotifyIconPainter painter);
// The icons in the order they were added.
std::vector<NotifyIcon> NotifyIcons();

// The user acted on an icon with the mouse: the shell sends the icon's
// callback message to its window, wParam the icon's identifier and lParam
// the mouse message (WM_LBUTTONDOWN, WM_LBUTTONUP, ...) where a mouse
// message would have the pointer's x. False when the icon is not there or
// sends no message.
bool NotifyIconMouse(HWND window, uint32_t id, uint32_t mouseMessage);
// A click: the button's down and up messages.
bool NotifyIconClick(HWND window, uint32_t id, bool rightButton = false);

// A real notification area. Its functions are called with the area's lock
// held, in the order of the changes, on the thread that made the change:
// they only take note (and hand the work to the backend's own thread), and
// never call back into the area.
class NotifyAreaBackend {
  public:
    virtual ~NotifyAreaBackend() = default;
    virtual void IconAdded(const NotifyIcon& icon) = 0;
    virtual void IconChanged(const NotifyIcon& icon) = 0;
    virtual void IconRemoved(HWND window, uint32_t id) = 0;
};

// Installs a backend (null: none) and returns the previous one. The new
// backend learns at once of the icons already there, through IconAdded.
std::shared_ptr<NotifyAreaBackend> SetNotifyAreaBackend(std::shared_ptr<NotifyAreaBackend> backend);

// Posts one mouse notification (as NotifyIconMouse) to the icon's window,
// so that a backend's thread never waits for the window's thread. False
// when the icon is not there or sends no message.
bool PostNotifyIconMouse(HWND window, uint32_t id, uint32_t mouseMessage);

}  // namespace platform
