// The notification record of one notification-area icon control and the
// shell calls made with it. The record is kept between calls and passed
// whole to every call:
//
//   size 88, window = the control's window, identifier 1, flags 7
//   (message, icon and tip valid), callback message 512 (WM_MOUSEMOVE), the
//   icon handle, and the tip in Windows-1252 (at most 63 characters and a
//   terminating zero).
//
// Show fills every field and adds the icon; the other calls change the icon
// handle or the tip and send the whole record again. A call the shell
// refuses (changing or removing an icon that is not shown, showing one
// twice) is kept as the last result and not reported.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/handles.h"
#include "platform/shell_notify.h"

namespace perchicon {

inline constexpr uint32_t kIconId = 1;
inline constexpr uint32_t kCallbackMessage = 0x0200;

class TrayRecord {
  public:
    void Show(platform::HWND window, std::u16string_view tip, uint32_t icon);
    void SetTip(std::u16string_view tip);
    void SetIcon(uint32_t icon);
    void Hide();
    const platform::NOTIFYICONDATAA& Record() const { return record_; }
    // Whether the shell took the last call.
    bool LastResult() const { return lastResult_; }

  private:
    void Send(uint32_t message);
    platform::NOTIFYICONDATAA record_{};
    bool lastResult_ = false;
};

// The events of the mouse notification whose number arrives where x would
// be: 1 Click (left button up), 2 DblClick, 3 RightClick (right button up),
// 4 RightDblClick; 0 for any other number.
int ClickEventOf(int32_t number);

}  // namespace perchicon
