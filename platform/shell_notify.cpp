// The notification area's icons.
#include "platform/shell_notify.h"

#include <cstring>
#include <mutex>

#include "platform/atomic_file.h"
#include "platform/display_backend.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/window.h"

namespace platform {

namespace {

// One mutex covers the list and the backend together, so a backend hears of changes in the order
// the list takes them, and no icon can slip in unseen while a backend is being installed.
struct Area {
    std::mutex mutex;
    std::vector<NotifyIcon> icons;               // guarded by mutex
    std::shared_ptr<NotifyAreaBackend> backend;  // guarded by mutex
    NotifyIconPainter painter;                   // guarded by mutex
};

// Never deleted, so a call made while the process is exiting still finds a live mutex.
Area& TheArea() {
    static Area* a = new Area;  // lives as long as the process
    return *a;
}

// Widens the record's 32-bit handle with zeros to pointer size; the list stores and compares this
// widened value.
HWND WindowOf(uint32_t handle) {
    return reinterpret_cast<HWND>(uintptr_t(handle));
}

std::u16string TipOf(const NOTIFYICONDATAA& data) {
    // The bound of 63 keeps the read inside szTip when the record has no terminating zero: 64
    // non-zero characters give a tip of 63.
    size_t length = strnlen(data.szTip, sizeof data.szTip - 1);
    return AnsiToUtf16(std::string_view(data.szTip, length));
}

// Copies only the fields that uFlags names. The others keep what the icon had, which is zero or
// empty for a new icon and the earlier value for a changed one. The picture is replaced along with
// the handle even when it is empty, so an old picture never stays beside a new handle.
void Take(const NOTIFYICONDATAA& data, std::vector<uint32_t> picture, NotifyIcon& icon) {
    if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) {
        icon.icon = data.hIcon;
        icon.picture = std::move(picture);
    }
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
    // This has to precede the lock: a backend is installed through SetNotifyAreaBackend, which
    // takes the same non-recursive mutex.
    DisplayPresenter();  // a display backend, starting, installs the area's backend
    Area& a = TheArea();
    std::vector<uint32_t> picture;
    if (data->uFlags & NIF_ICON) {
        NotifyIconPainter painter;
        {
            // The painter is copied under the lock and called without it, so it may call into the
            // area itself, and a painter swapped meanwhile does not destroy the copy in use.
            std::lock_guard lock(a.mutex);
            painter = a.painter;
        }
        if (painter) picture = painter(data->hIcon);
    }
    // Held to the end of the call, so the list, the backend and the written file go through the
    // changes in one order.
    std::lock_guard lock(a.mutex);
    auto it = a.icons.begin();
    while (it != a.icons.end() && !(it->window == window && it->id == data->uID)) ++it;
    switch (message) {
        case NIM_ADD: {
            // Only adding checks that the window exists; an icon whose window is gone can still be
            // changed or removed.
            if (it != a.icons.end() || !IsWindow(window)) return false;
            NotifyIcon icon{window, data->uID, 0, 0, {}, {}};
            Take(*data, std::move(picture), icon);
            a.icons.push_back(std::move(icon));
            if (a.backend) a.backend->IconAdded(a.icons.back());
            break;
        }
        case NIM_MODIFY:
            if (it == a.icons.end()) return false;
            Take(*data, std::move(picture), *it);
            if (a.backend) a.backend->IconChanged(*it);
            break;
        case NIM_DELETE:
            if (it == a.icons.end()) return false;
            a.icons.erase(it);
            // The erased iterator is no longer valid, so the backend gets the key from the call's
            // own arguments.
            if (a.backend) a.backend->IconRemoved(window, data->uID);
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

std::shared_ptr<NotifyAreaBackend> SetNotifyAreaBackend(
    std::shared_ptr<NotifyAreaBackend> backend) {
    Area& a = TheArea();
    std::lock_guard lock(a.mutex);
    // The replay and the swap happen under one lock, so the new backend hears of each present icon
    // exactly once before any later change. The replaced backend is not told of removals.
    if (backend)
        for (const NotifyIcon& i : a.icons) backend->IconAdded(i);
    std::swap(a.backend, backend);
    return backend;
}

NotifyIconPainter SetNotifyIconPainter(NotifyIconPainter painter) {
    Area& a = TheArea();
    std::lock_guard lock(a.mutex);
    std::swap(a.painter, painter);
    return painter;
}

namespace {

// The icon's callback message; 0 when the icon is not there or sends none.
uint32_t CallbackOf(HWND window, uint32_t id) {
    Area& a = TheArea();
    std::lock_guard lock(a.mutex);
    for (const NotifyIcon& i : a.icons)
        if (i.window == window && i.id == id) return i.callbackMessage;
    return 0;
}

}  // namespace

bool NotifyIconMouse(HWND window, uint32_t id, uint32_t mouseMessage) {
    // The lock is free again once CallbackOf returns, so the window's procedure may change or
    // remove icons while it handles the message.
    uint32_t callback = CallbackOf(window, id);
    if (callback == 0) return false;
    SendMessage(window, callback, id, LPARAM(mouseMessage));
    return true;
}

bool NotifyIconClick(HWND window, uint32_t id, bool rightButton) {
    // Each half looks the icon up afresh: if the window removes the icon on the down message, no
    // up message is sent and the click returns false.
    if (!NotifyIconMouse(window, id, rightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN)) return false;
    return NotifyIconMouse(window, id, rightButton ? WM_RBUTTONUP : WM_LBUTTONUP);
}

bool PostNotifyIconMouse(HWND window, uint32_t id, uint32_t mouseMessage) {
    uint32_t callback = CallbackOf(window, id);
    return callback != 0 && PostMessage(window, callback, id, LPARAM(mouseMessage));
}

}  // namespace platform
