// The X11 display backend: one connection to the server named by DISPLAY,
// a reader thread that takes the server's events, and the window presenter
// that mirrors the platform's shown top-level windows as X windows.
//
// Started by the platform through DeskX11Start (platform/display_backend.h)
// and stopped at exit through DeskX11Stop. Start connects, starts the parts
// (platform/x11/parts.h) and the reader; it returns null, leaving the
// process headless, when the server does not answer or shows no 24-bit
// true-colour screen.
//
// A window appears when first shown: an X window without decoration (the
// window's picture carries its own frame and caption), titled with
// _NET_WM_NAME, closed through WM_DELETE_WINDOW (posted as WM_CLOSE), its
// size limits in WM_NORMAL_HINTS. Painting asks the window for its picture
// (WM_GETPICTURE) and sends the server only the rows and columns that
// differ from what it shows, plus what the server reported lost (Expose),
// through MIT-SHM when the server offers it and PutImage otherwise.
// Pointer and keys become the platform's mouse messages (in WM_DISPLAYMOUSE)
// and key messages posted to the window, with classic virtual-key codes and
// UTF-16 characters read through xkbcommon.
//
// Threads: the reader thread alone reads events from the connection and
// owns the keyboard state; it posts messages to the windows' owner threads.
// Requests go out from any thread (XCB serialises them). The presenter's
// functions run on the window's owner thread. `mutex_` guards the surfaces,
// the id table and `stopped_`.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/display_backend.h"
#include "platform/window.h"
#include "platform/x11/parts.h"

namespace platform::x11 {

class Backend final : public WindowPresenter {
  public:
    // Connects to `displayName`; null when the server does not answer or
    // its screen is not 24-bit true colour.
    static Backend* Start(const std::string& displayName);
    // Ends the reader, stops the parts and disconnects. Once, at exit;
    // later calls of the presenter's functions do nothing.
    void Stop();

    void WindowShown(HWND window, bool visible) override;
    void WindowMoved(HWND window, const RECT& rect) override;
    void WindowTitled(HWND window, const std::u16string& title) override;
    void WindowDestroyed(HWND window) override;
    void WindowInvalidated(HWND window) override;
    void WindowPaint(HWND window) override;
    void WindowShapeChanged(HWND window) override;
    void WindowLimitsChanged(HWND window) override;

    // The X window that shows `window`, or 0 while it has none.
    xcb_window_t WindowId(HWND window);
    // Bytes of pixels sent to the server since the start.
    uint64_t PixelBytesSent() const { return bytesSent_.load(); }

  private:
    // A shown top-level window.
    struct Surface {
        xcb_window_t id = 0;
        RECT rect{};                  // the geometry the server has, or was last asked for
        bool reparented = false;      // framed by a window manager
        bool paintPending = false;    // a WM_PAINT is on its way
        std::vector<RECT> lost;       // areas the server asked to be sent again
        std::vector<uint32_t> shown;  // what the server shows, row by row
        int shownWidth = 0, shownHeight = 0;
        // The shared-memory image (MIT-SHM): as large as `shown`.
        uint32_t shmSegment = 0;
        uint32_t* shmPixels = nullptr;
        bool shmInFlight = false;  // the server may still read it
    };
    struct Atoms {
        xcb_atom_t protocols, deleteWindow, netWmName, utf8String, motifHints, netWmPid,
            netWmWindowType, netWmWindowTypeDialog;
    };

    Backend(xcb_connection_t* connection, xcb_screen_t* screen, Atoms atoms);
    void ReadEvents();
    void HandleEvent(const xcb_generic_event_t& event);
    void HandleKey(const xcb_key_press_event_t& event, bool press);
    void SetUpKeyboard();
    // Under mutex_: the window shown as `id`, or null.
    HWND WindowOf(xcb_window_t id) const;
    // The same, taking mutex_.
    HWND ShownWindow(xcb_window_t id);
    // Under mutex_.
    // Under mutex_: makes the X window; `owner` (null for none) is the
    // window it is a dialog of.
    void CreateSurface(HWND window, Surface& surface, const std::u16string& title,
                       const MINMAXINFO& limits, HWND owner);
    // Under mutex_.
    void SetSizeHints(const Surface& surface, const MINMAXINFO& limits);
    void ReleaseSurface(Surface& surface);
    // The window's region as rectangles of the X Shape extension: empty for
    // a window without one.
    static std::vector<xcb_rectangle_t> ShapeOf(HWND window);
    // Under mutex_: the bounding and input shapes (none for an empty list).
    void ApplyShape(xcb_window_t id, const std::vector<xcb_rectangle_t>& shape);
    void Present(Surface& surface, const uint32_t* pixels, int width, int height);
    void SendRect(Surface& surface, const RECT& rect, const uint32_t* pixels, int width);
    // Queues WM_PAINT for the window unless one is on its way; under mutex_,
    // true when the caller is to post it.
    static bool NeedsPaint(Surface& surface);

    xcb_connection_t* const connection_;
    xcb_screen_t* const screen_;
    const Atoms atoms_;
    xcb_window_t wakeWindow_ = 0;  // an unseen window Stop sends the reader's last event to
    std::atomic<bool> stopping_{false};
    xcb_gcontext_t gc_ = 0;
    bool shm_ = false;         // the server offers MIT-SHM
    bool shapes_ = false;      // the server offers the Shape extension
    uint32_t maxRequest_ = 0;  // bytes in the largest request the server takes
    // Installed while the parts start, before the reader runs; read-only
    // after that.
    std::vector<EventFilter> filters_;
    std::thread reader_;
    // The reader's keyboard.
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyState_ = nullptr;

    std::mutex mutex_;
    std::unordered_map<HWND, Surface> surfaces_;      // guarded by mutex_
    std::unordered_map<xcb_window_t, HWND> windows_;  // guarded by mutex_
    bool stopped_ = false;                            // guarded by mutex_
    std::atomic<uint64_t> bytesSent_{0};
};

// Compares `next` (width x height pixels, row by row) with `shown`, copies
// what changed into `shown` and returns the changed area as rectangles:
// each a run of changed rows, as wide as the changed columns of its rows.
std::vector<RECT> TakeChanges(std::vector<uint32_t>& shown, const uint32_t* next, int width,
                              int height);

}  // namespace platform::x11
