// The notification record and its shell calls.
#include "perchicon/tray_record.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/messages.h"
#include "platform/text.h"

namespace perchicon {

using namespace platform;

void TrayRecord::Show(HWND window, std::u16string_view tip, uint32_t icon) {
    record_.cbSize = sizeof(NOTIFYICONDATAA);
    record_.hWnd = uint32_t(reinterpret_cast<uintptr_t>(window));
    record_.uID = kIconId;
    record_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record_.uCallbackMessage = kCallbackMessage;
    record_.hIcon = icon;
    // Cutting to one less than the field size, 63 of 64, leaves room for the terminating zero.
    std::string ansi = Utf16ToAnsi(tip.substr(0, sizeof record_.szTip - 1));
    // Clearing the whole field supplies that zero, since the copy below brings only the text.
    std::memset(record_.szTip, 0, sizeof record_.szTip);
    std::memcpy(record_.szTip, ansi.data(), ansi.size());
    Send(NIM_ADD);
}

void TrayRecord::SetTip(std::u16string_view tip) {
    std::string ansi = Utf16ToAnsi(tip.substr(0, sizeof record_.szTip - 1));
    // Copies the terminator too, so a shorter tip ends correctly: "Hi" writes three bytes, and
    // what an earlier, longer tip left after them stays.
    std::memcpy(record_.szTip, ansi.c_str(), ansi.size() + 1);
    Send(NIM_MODIFY);
}

// Relies on the window, identifier and flags Show left in the record; the current tip is sent
// along again.
void TrayRecord::SetIcon(uint32_t icon) {
    record_.hIcon = icon;
    Send(NIM_MODIFY);
}

void TrayRecord::Hide() {
    Send(NIM_DELETE);
}

void TrayRecord::Send(uint32_t message) {
    lastResult_ = Shell_NotifyIconA(message, &record_);
}

int ClickEventOf(int32_t number) {
    // Unsigned to match the message constants; a negative number becomes a huge one and yields 0.
    // 514 (WM_LBUTTONUP) yields 1.
    switch (uint32_t(number)) {
        case WM_LBUTTONUP: return 1;
        case WM_LBUTTONDBLCLK: return 2;
        case WM_RBUTTONUP: return 3;
        case WM_RBUTTONDBLCLK: return 4;
        default: return 0;
    }
}

}  // namespace perchicon
