// The notification area's icons.
#include "platform/shell_notify.h"

#include <cstring>
#include <mutex>

#include "platform/atomic_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/window.h"

namespace platform {

namespace {

struct Area {
    std::mutex mutex;
    std::vector<NotifyIcon> icons;  // guarded by mutex
};

Area& TheArea() {
    static Area* a = new Area;  // lives as long as the process
    return *a;
}

HWND WindowOf(uint32_t handle) {
    return reinterpret_cast<HWND>(uintptr_t(handle));
}

std::u16string TipOf(const NOTIFYICONDATAA& data) {
    size_t length = strnlen(data.szTip, sizeof data.szTip - 1);
    return AnsiToUtf16(std::string_view(data.szTip, length));
}

void Take(const NOTIFYICONDATAA& data, NotifyIcon& icon) {
    if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
    if (data.uFlags & NIF_TIP) icon.tip = TipOf(data);
}

// The area for a person to read; called with the lock held. A failed write
// leaves the file as it was; the icons themselves are not affected.
void WriteOut(const std::vector<NotifyIcon>& icons) {
    std::string text;
    for (const NotifyIcon& i : icons) {
        text += std::to_string(reinterpret_cast<uintptr_t>(i.window)) + " " + std::to_string(i.id) +
                " " + std::to_string(i.callbackMessage) + " " + std::to_string(i.icon) + " " +
                Utf16ToUtf8(i.tip) + "\n";
    }
    if (MakeDirectories(PlatformRoot()))
        (void)WriteFileAtomically(PlatformRoot() + "/notifyarea.txt", text);
}

}  // namespace

bool Shell_NotifyIconA(uint32_t message, const NOTIFYICONDATAA* data) {
    if (!data || data->cbSize != sizeof(NOTIFYICONDATAA)) return false;
    HWND window = WindowOf(data->hWnd);
    Area& a = TheArea();
    std::lock_guard lock(a.mutex);
    auto it = a.icons.begin();
    while (it != a.icons.end() && !(it->window == window && it->id == data->uID)) ++it;
    switch (message) {
        case NIM_ADD: {
            if (it != a.icons.end() || !IsWindow(window)) return false;
            NotifyIcon icon{window, data->uID, 0, 0, {}};
            Take(*data, icon);
            a.icons.push_back(std::move(icon));
            break;
        }
        case NIM_MODIFY:
            if (it == a.icons.end()) return false;
            Take(*data, *it);
            break;
        case NIM_DELETE:
            if (it == a.icons.end()) return false;
            a.icons.erase(it);
            break;
        default: return false;
    }
    WriteOut(a.icons);
    return true;
}

std::vector<NotifyIcon> NotifyIcons() {
    Area& a = TheArea();
    std::lock_guard lock(a.mutex);
    return a.icons;
}

bool NotifyIconMouse(HWND window, uint32_t id, uint32_t mouseMessage) {
    uint32_t callback = 0;
    {
        Area& a = TheArea();
        std::lock_guard lock(a.mutex);
        for (const NotifyIcon& i : a.icons)
            if (i.window == window && i.id == id) callback = i.callbackMessage;
    }
    if (callback == 0) return false;
    SendMessage(window, callback, id, LPARAM(mouseMessage));
    return true;
}

bool NotifyIconClick(HWND window, uint32_t id, bool rightButton) {
    if (!NotifyIconMouse(window, id, rightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN)) return false;
    return NotifyIconMouse(window, id, rightButton ? WM_RBUTTONUP : WM_LBUTTONUP);
}

}  // namespace platform
