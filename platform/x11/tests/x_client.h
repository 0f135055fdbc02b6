// A test's own client of the fixture's X server: what the server shows
// (window images, properties, geometry), synthetic input through XTest as a
// person's would arrive, and the backend's own view (the X window showing a
// platform window, the pixel bytes it sent), read from the loaded
// libdeskx11.
//
// Threads: the test's thread only.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/handles.h"

namespace platform::x11::testing {

class XClient {
  public:
    XClient();  // connects to DISPLAY; a failed test when it cannot
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    xcb_connection_t* Connection() const { return connection_; }
    xcb_window_t Root() const { return root_; }

    // The X window that shows a platform window (0 while none does), and
    // the bytes of pixels the backend has sent the server so far.
    static xcb_window_t WindowOf(HWND window);
    static uint64_t PixelBytesSent();

    // A window's place on the screen and size; empty for a gone window.
    RECT Geometry(xcb_window_t window);
    // A window's pixels as the server holds them, 0x00RRGGBB row by row;
    // empty when it cannot be read.
    std::vector<uint32_t> Image(xcb_window_t window, int width, int height);
    // A text property (UTF-8 or Latin-1 bytes as stored); empty when absent.
    std::string TextProperty(xcb_window_t window, const char* name);
    xcb_atom_t Atom(const char* name);
    // True while the window exists on the server.
    bool Exists(xcb_window_t window);
    // A shown top-level window whose WM_TRANSIENT_FOR is `owner`, or 0.
    xcb_window_t DialogOf(xcb_window_t owner);

    // Synthetic input (XTest) at screen coordinates.
    void MovePointer(int x, int y);
    void Click(int x, int y, int button = 1);
    // Presses the modifiers, taps the key and releases them in reverse.
    void Tap(xcb_keysym_t key, std::initializer_list<xcb_keysym_t> modifiers = {});
    // Taps each character (ASCII letters, digits and space).
    void Type(const std::string& text);
    // Waits until the server has handled every request sent so far.
    void Sync();

  private:
    void FakeKey(xcb_keysym_t key, bool press);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
};

}  // namespace platform::x11::testing
