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
// Threads: any thread; one mutex guards the icons. Mouse notifications are
// sent (SendMessage) to the icon's window on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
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
};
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

}  // namespace platform
