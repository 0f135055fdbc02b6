// The seam between the platform's windows and a real display.
//
// Headless, a window is only a record: its procedure, text, rectangle and
// visibility. When a display backend runs, every top-level window that is
// shown also appears on the screen, and the backend turns what a person
// does there into the window's messages.
//
// How the backend starts: the first call of DisplayPresenter() (made when a
// top-level window is shown, or a system dialog asked for) looks at the
// environment. With DESKSUITE_HEADLESS=1, or without DISPLAY, nothing is
// loaded and the answer is null for the life of the process. Otherwise the
// platform dlopen()s libdeskx11.so from its own folder and calls its
// DeskX11Start; a server that does not answer (or a library that cannot be
// loaded) is reported once on standard error and leaves the process
// headless. So no program links X11, and only programs that show a window
// on a display load it. The backend is stopped at exit (DeskX11Stop).
//
// Threads: DisplayPresenter() may be called from any thread. The
// presenter's Window* functions are called by the thread that owns the
// window, for top-level windows only, never under a platform lock.
#pragma once

#include <string>

#include "platform/geometry.h"
#include "platform/handles.h"
#include "platform/messages.h"

namespace platform {

// Sent by a presenter to a top-level window for its picture: the answer is
// an HBITMAP (platform/gfx) of the window's size, frame included, owned by
// the window and valid until its next message. 0 means the window has no
// picture and is shown blank.
inline constexpr uint32_t WM_GETPICTURE = 0x03F0;
// Posted by a presenter when a person (or the window manager) moved or sized
// the window on the screen: wParam holds x in its low and y in its high 32
// bits, lParam width and height the same way (screen pixels, frame
// included). The default procedure moves the window there (MoveWindow,
// which keeps the size within the window's limits).
inline constexpr uint32_t WM_DISPLAYMOVED = 0x03F1;
// Posted by a presenter for a person's mouse input: wParam holds the mouse
// message (WM_MOUSEMOVE ... WM_MOUSEWHEEL) in its low 32 bits and that
// message's wParam in its high ones; lParam the position in the window
// (frame included). The default procedure sends the window that message.
inline constexpr uint32_t WM_DISPLAYMOUSE = 0x03F2;

class WindowPresenter {
  public:
    // The window was shown or hidden.
    virtual void WindowShown(HWND window, bool visible) = 0;
    // Its position or size changed (screen pixels, frame included).
    virtual void WindowMoved(HWND window, const RECT& rect) = 0;
    virtual void WindowTitled(HWND window, const std::u16string& title) = 0;
    // The window is being destroyed; forget it.
    virtual void WindowDestroyed(HWND window) = 0;
    // Its picture changed: a WM_PAINT will follow.
    virtual void WindowInvalidated(HWND window) = 0;
    // The default handling of WM_PAINT: asks the window for its picture
    // (WM_GETPICTURE) and sends what changed to the screen.
    virtual void WindowPaint(HWND window) = 0;
    // Its window region was set, changed or removed.
    virtual void WindowShapeChanged(HWND window) = 0;
    // Its answer to WM_GETMINMAXINFO may have changed.
    virtual void WindowLimitsChanged(HWND window) = 0;

  protected:
    ~WindowPresenter() = default;
};

// The running backend's presenter, or null when the process is headless.
WindowPresenter* DisplayPresenter();

}  // namespace platform
