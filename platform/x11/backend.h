// The X11 display backend: one connection to the server named by DISPLAY,
// a reader thread that takes the server's events, and the window presenter
// that mirrors the platform's top-level windows as X windows.
//
// Started by the platform through DeskX11Start (platform/display_backend.h)
// and stopped at exit through DeskX11Stop. Start connects, starts the parts
// (platform/x11/parts.h) and the reader; it returns null, leaving the
// process headless, when the server does not answer.
//
// Threads: the reader thread alone reads events from the connection; it
// turns them into messages posted to the windows' owner threads. Requests
// go out from any thread (XCB serialises them). The presenter's functions
// run on the window's owner thread. `mutex_` guards the window table.
#pragma once

#include <xcb/xcb.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/display_backend.h"
#include "platform/x11/parts.h"

namespace platform::x11 {

class Backend final : public WindowPresenter {
  public:
    // Connects to `displayName`; null when the server does not answer.
    static Backend* Start(const std::string& displayName);
    // Ends the reader, stops the parts and disconnects. Once, at exit.
    void Stop();

    void WindowShown(HWND window, bool visible) override;
    void WindowMoved(HWND window, const RECT& rect) override;
    void WindowTitled(HWND window, const std::u16string& title) override;
    void WindowDestroyed(HWND window) override;
    void WindowInvalidated(HWND window) override;
    void WindowPaint(HWND window) override;
    void WindowShapeChanged(HWND window) override;
    void WindowLimitsChanged(HWND window) override;

  private:
    Backend(xcb_connection_t* connection, xcb_screen_t* screen, int wakeFd);
    // The reader thread's loop: waits for events or the wake descriptor.
    void ReadEvents();
    void HandleEvent(const xcb_generic_event_t& event);

    xcb_connection_t* const connection_;
    xcb_screen_t* const screen_;
    const int wakeFd_;  // an eventfd; written once to end the reader
    // Installed while the parts start, before the reader runs; read-only
    // after that.
    std::vector<EventFilter> filters_;
    std::thread reader_;
};

}  // namespace platform::x11
