// The fixture of the tests that show forms on a real X server: a client of
// the server to read back what it shows, and waits that pump the test
// thread's messages until the server shows a form's picture.
//
// Threads: the test's thread only.
#pragma once

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <functional>
#include <vector>

#include "platform/messages.h"
#include "platform/x11/tests/x_client.h"
#include "runtime/form.h"

namespace runtime::testing {

inline constexpr uint32_t kDisplayWait = 5000;  // milliseconds any one step may take

// Pumps the thread's messages until `done`; false when it is not done
// within kDisplayWait.
inline bool Pump(const std::function<bool()>& done) {
    return platform::PumpMessagesUntil(done, kDisplayWait);
}

// Keeps a loaded form's window between 300 x 200 and 500 x 400 pixels, by
// its procedure's answer to WM_GETMINMAXINFO, while the object lives.
class SizeLimits {
  public:
    explicit SizeLimits(Form& form) : window_(form.hWnd()) {
        previous_ = reinterpret_cast<platform::WNDPROC>(platform::SetWindowLongPtr(
            window_, platform::GWLP_WNDPROC, reinterpret_cast<intptr_t>(&Procedure)));
    }
    ~SizeLimits() {
        platform::SetWindowLongPtr(window_, platform::GWLP_WNDPROC,
                                   reinterpret_cast<intptr_t>(previous_));
    }
    SizeLimits(const SizeLimits&) = delete;
    SizeLimits& operator=(const SizeLimits&) = delete;

  private:
    static platform::LRESULT Procedure(platform::HWND window, uint32_t message,
                                       platform::WPARAM wParam, platform::LPARAM lParam) {
        if (message == platform::WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<platform::MINMAXINFO*>(lParam);
            info->ptMinTrackSize = platform::POINT{300, 200};
            info->ptMaxTrackSize = platform::POINT{500, 400};
            return 0;
        }
        return previous_(window, message, wParam, lParam);
    }

    platform::HWND window_;
    static inline platform::WNDPROC previous_ = nullptr;  // one limited form at a time
};

class FormOnDisplay : public ::testing::Test {
  protected:
    using XClient = platform::x11::testing::XClient;

    // The pixels of the form's picture.
    static std::vector<uint32_t> PictureOf(Form& form) {
        platform::HBITMAP picture = form.Picture();
        platform::SIZE size = platform::GetBitmapSize(picture);
        const uint32_t* pixels = platform::BitmapPixels(picture);
        return std::vector<uint32_t>(pixels, pixels + size_t(size.cx) * size.cy);
    }
    // True once the server shows exactly the form's picture.
    bool Shows(Form& form) {
        xcb_window_t id = XClient::WindowOf(form.hWnd());
        if (id == 0) return false;
        platform::SIZE size = platform::GetBitmapSize(form.Picture());
        return x_.Image(id, size.cx, size.cy) == PictureOf(form);
    }
    // Shows the form and waits until the server shows its picture.
    xcb_window_t ShowOnScreen(Form& form) {
        form.Show();
        EXPECT_TRUE(Pump([&] { return Shows(form); })) << "the server never showed the form";
        return XClient::WindowOf(form.hWnd());
    }

    XClient x_;
};

}  // namespace runtime::testing
