// The one service through which every message box and dialog of the suite is
// shown.
//
// A box is a request (owner, text, caption, flags); the answer is the id of
// the button pressed. Who answers is chosen in this order:
//   1. a responder installed by the calling program (tests install one that
//      records each box and answers it);
//   2. a presenter that shows a real box (the run time installs one), while
//      a display backend runs and DESKSUITE_MSGBOX_ANSWERS is unset;
//   3. headless: the box is printed to standard error and answered from the
//      environment variable DESKSUITE_MSGBOX_ANSWERS, a comma-separated list
//      of button names (ok, cancel, abort, retry, ignore, yes, no) taken one
//      per box in order, or with the box's default button once the list is
//      used up or absent.
//
// Threads: MessageBox may be called from any thread; it blocks only the
// caller. Install and remove responders from one thread while no box is
// being shown; the service's locks guard the installed functions and the
// answer list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace platform {

inline constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2,
                          MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_TYPEMASK = 0xF;
inline constexpr uint32_t MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                          MB_ICONASTERISK = 0x40;
inline constexpr uint32_t MB_ICONSTOP = MB_ICONHAND, MB_ICONERROR = MB_ICONHAND,
                          MB_ICONWARNING = MB_ICONEXCLAMATION, MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_DEFMASK = 0xF00;
inline constexpr uint32_t MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
inline constexpr uint32_t MB_SETFOREGROUND = 0x10000, MB_TOPMOST = 0x40000;

inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6,
                     IDNO = 7;

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    uint32_t flags = MB_OK;
};

using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;

int MessageBox(const MessageBoxRequest& request);
int MessageBox(HWND owner, std::u16string text, std::u16string caption, uint32_t flags);

// The buttons a box of these flags shows, in order, and the default one.
std::vector<int> MessageBoxButtons(uint32_t flags);
int MessageBoxDefaultButton(uint32_t flags);
const char* ButtonName(int id);

// Installs a responder for the calling program; returns the previous one.
MessageBoxAnswerer SetMessageBoxResponder(MessageBoxAnswerer responder);
// Installs the presenter of real boxes; returns the previous one.
MessageBoxAnswerer SetMessageBoxPresenter(MessageBoxAnswerer presenter);

// Installs a responder for the scope of the object, restoring the previous one.
class ScopedMessageBoxResponder {
  public:
    explicit ScopedMessageBoxResponder(MessageBoxAnswerer r)
        : previous_(SetMessageBoxResponder(std::move(r))) {}
    ~ScopedMessageBoxResponder() { SetMessageBoxResponder(std::move(previous_)); }
    ScopedMessageBoxResponder(const ScopedMessageBoxResponder&) = delete;
    ScopedMessageBoxResponder& operator=(const ScopedMessageBoxResponder&) = delete;

  private:
    MessageBoxAnswerer previous_;
};

}  // namespace platform
