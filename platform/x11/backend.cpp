// The X11 backend: connection, reader thread, the window presenter and the
// entry points the platform looks up.
#include "platform/x11/backend.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb_icccm.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gfx/gdi.h"
#include "platform/text.h"
#include "platform/x11/keys.h"

namespace platform::x11 {

namespace {

// Waits for the answer to a request made by AskAtom. A failed request yields XCB_ATOM_NONE, and
// freeing the null reply is harmless. Each cookie may be redeemed only once.
xcb_atom_t Intern(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Only sends the request. Start asks for all its names before it waits for the first answer, so
// the lot costs about one round trip instead of one for each name. The 0 lets the server create a
// name it does not know yet.
xcb_intern_atom_cookie_t AskAtom(xcb_connection_t* c, const char* name) {
    return xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
}

// True when the screen's root visual is 24-bit true colour stored in 32-bit
// pixels 0x00RRGGBB, the layout of the platform's bitmaps.
bool PixelsMatch(xcb_connection_t* c, const xcb_screen_t& screen) {
    if (screen.root_depth != 24) return false;
    // The storage size belongs to the pixmap format, not to the visual: depth 24 may be stored in
    // 24 or 32 bits, and only the latter can be copied from a platform bitmap without conversion.
    bool bpp32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24) bpp32 = f.data->bits_per_pixel == 32;
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != screen.root_visual) continue;
            return bpp32 && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                   v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                   v.data->blue_mask == 0xFF;
        }
    }
    // Reached only when no allowed depth lists the root visual.
    return false;
}

// Goes through uint32_t so that a negative low half does not spread its sign into the high half.
// For example, 10 and 20 give 0x000000140000000A, and -1 and 0 give 0x00000000FFFFFFFF.
WPARAM PackPair32(int32_t low, int32_t high) {
    return WPARAM(uint32_t(low)) | (WPARAM(uint32_t(high)) << 32);
}

// Keeps the low 16 bits of each coordinate, x in the low word. Negative values, which occur when a
// drag leaves the window, survive as two's complement: x -1 and y 5 give 0x0005FFFF.
LPARAM PackPoint(int x, int y) {
    return LPARAM(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16));
}

// The MK_ bits of a pointer event's state (buttons and keys held before it).
WPARAM MouseKeys(uint16_t state) {
    // X numbers the middle button 2 and the right one 3, hence the crossed order of the masks.
    return ((state & XCB_BUTTON_MASK_1) ? MK_LBUTTON : 0) |
           ((state & XCB_BUTTON_MASK_3) ? MK_RBUTTON : 0) |
           ((state & XCB_BUTTON_MASK_2) ? MK_MBUTTON : 0) |
           ((state & XCB_MOD_MASK_SHIFT) ? MK_SHIFT : 0) |
           ((state & XCB_MOD_MASK_CONTROL) ? MK_CONTROL : 0);
}

// Posts a person's mouse message, wrapped so that the window can tell it
// from one a control sends in client coordinates.
void PostMouse(HWND window, uint32_t message, WPARAM keys, LPARAM point) {
    // The message number takes the low 32 bits and the key word the high 32, so the key word must
    // itself fit 32 bits. The wheel's does: its turn fills bits 16 to 31 and the MK_ bits lie
    // below.
    PostMessage(window, WM_DISPLAYMOUSE, WPARAM(message) | (keys << 32), point);
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// Compares row by row and joins adjacent changed rows into one rectangle as wide as their widest
// extent, bringing `shown` up to date on the way. `shown` must hold width * height pixels. With
// width 4, a change at column 1 in row 0 and at column 3 in row 1 gives the single band {1, 0, 4,
// 2}; an unchanged row 2 ends it, and a change in row 3 opens another.
std::vector<RECT> TakeChanges(std::vector<uint32_t>& shown, const uint32_t* next, int width,
                              int height) {
    std::vector<RECT> bands;
    bool open = false;  // the last band ends at the row before this one
    for (int y = 0; y < height; ++y) {
        uint32_t* was = shown.data() + size_t(y) * width;
        const uint32_t* is = next + size_t(y) * width;
        if (std::memcmp(was, is, size_t(width) * 4) == 0) {
            open = false;
            continue;
        }
        // The row is known to differ somewhere, so both scans stop inside it without a bounds
        // check.
        int left = 0, right = width;
        while (was[left] == is[left]) ++left;
        while (was[right - 1] == is[right - 1]) --right;
        // Pixels outside this span are already equal, so the whole row now matches the new
        // picture. That is why Present can send from `shown` even where a band is wider than this
        // row's change.
        std::memcpy(was + left, is + left, size_t(right - left) * 4);
        if (open) {
            RECT& band = bands.back();
            band.left = std::min<int32_t>(band.left, left);
            band.right = std::max<int32_t>(band.right, right);
            band.bottom = y + 1;
        } else {
            bands.push_back(RECT{left, y, right, y + 1});
            open = true;
        }
    }
    return bands;
}

// Only stores what Start has already checked. The backend owns the connection from here on, and
// Stop closes it.
Backend::Backend(xcb_connection_t* connection, xcb_screen_t* screen, Atoms atoms)
    : connection_(connection), screen_(screen), atoms_(atoms) {}

// Connects, checks the pixel layout, prepares everything the reader thread will use and starts
// that thread last. Returns null, with the connection closed, when the display cannot be reached
// or its pixels have another layout.
Backend* Backend::Start(const std::string& displayName) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(displayName.c_str(), &screenNumber);
    // xcb_connect hands back a connection object even on failure, so the error has to be asked for
    // and the object still has to be disconnected.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    // Steps to the screen named in the display string. A number past the last screen leaves rem at
    // 0, which the next test rejects.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0 || !PixelsMatch(c, *screens.data)) {
        std::fprintf(stderr, "desksuite: display %s has no 24-bit true-colour screen\n",
                     displayName.c_str());
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_intern_atom_cookie_t cookies[] = {
        AskAtom(c, "WM_PROTOCOLS"),        AskAtom(c, "WM_DELETE_WINDOW"),
        AskAtom(c, "_NET_WM_NAME"),        AskAtom(c, "UTF8_STRING"),
        AskAtom(c, "_MOTIF_WM_HINTS"),     AskAtom(c, "_NET_WM_PID"),
        AskAtom(c, "_NET_WM_WINDOW_TYPE"), AskAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG")};
    Atoms atoms{Intern(c, cookies[0]), Intern(c, cookies[1]), Intern(c, cookies[2]),
                Intern(c, cookies[3]), Intern(c, cookies[4]), Intern(c, cookies[5]),
                Intern(c, cookies[6]), Intern(c, cookies[7])};
    auto* backend = new Backend(c, screens.data, atoms);
    // An input-only window that is never mapped. It exists so that Stop has something to address
    // its wake-up event to.
    backend->wakeWindow_ = xcb_generate_id(c);
    xcb_create_window(c, 0, backend->wakeWindow_, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    backend->gc_ = xcb_generate_id(c);
    uint32_t noExposures = 0;
    xcb_create_gc(c, backend->gc_, screens.data->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    // The mere presence of the variable turns shared memory off, whatever its value. Present and
    // SendRect then use plain image requests.
    backend->shm_ =
        shm != nullptr && shm->present && std::getenv("DESKSUITE_X11_NO_SHM") == nullptr;
    // The server states its limit in units of four bytes; SendRect reckons in bytes.
    backend->maxRequest_ = xcb_get_maximum_request_length(c) * 4;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    backend->shapes_ = shape != nullptr && shape->present;
    // Must come before the reader starts, because HandleKey uses the keyboard state on that thread
    // without a lock.
    backend->SetUpKeyboard();
    // The filters see each event before the backend does. The list has no lock, so filters must be
    // added before the reader thread, which walks it, is started below.
    DisplayLink link{displayName, c, screens.data, [backend](EventFilter filter) {
                         backend->filters_.push_back(std::move(filter));
                     }};
    StartDisplayModes(link);
    StartNotifyArea(link);
    backend->reader_ = std::thread([backend] { backend->ReadEvents(); });
    return backend;
}

// Takes a snapshot of the keyboard's map and state, which HandleKey then keeps current from the
// key events. Failure is not fatal to the start: without a key state HandleKey ignores keys, while
// mouse and painting still work.
void Backend::SetUpKeyboard() {
    if (!xkb_x11_setup_xkb_extension(
            connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return;
    int32_t device = xkb_x11_get_core_keyboard_device_id(connection_);
    xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (xkb_ == nullptr || device < 0) return;
    keymap_ =
        xkb_x11_keymap_new_from_device(xkb_, connection_, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_ != nullptr) keyState_ = xkb_x11_state_new_from_device(keymap_, connection_, device);
}

// Shuts down in a fixed order: first the reader ends, then the helpers that share the connection,
// then the surfaces, and the connection last. Presenter calls that come later find stopped_ set
// and leave the connection alone.
void Backend::Stop() {
    // Wakes the reader with an event of its own.
    stopping_ = true;
    // The reader sleeps inside xcb_wait_for_event and would not notice the flag by itself. With an
    // empty event mask the server delivers the message to the client that created the window,
    // which is this one.
    xcb_client_message_event_t wake{};
    wake.response_type = XCB_CLIENT_MESSAGE;
    wake.format = 32;
    wake.window = wakeWindow_;
    xcb_send_event(connection_, 0, wakeWindow_, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&wake));
    xcb_flush(connection_);
    // From here on no other thread handles events, so the keyboard objects can be released below
    // without a lock.
    reader_.join();
    StopNotifyArea();
    StopDisplayModes();
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a presenter call on another thread either finishes its requests
        // before the surfaces go or sees the flag and returns.
        stopped_ = true;
        for (auto& [window, surface] : surfaces_) ReleaseSurface(surface);
        surfaces_.clear();
        windows_.clear();
    }
    xkb_state_unref(keyState_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(xkb_);
    xcb_disconnect(connection_);
}

// Body of the reader thread. It ends when Stop has set the flag and an event arrives, or when the
// connection breaks, in which case the wait returns null.
void Backend::ReadEvents() {
    // Waiting inside XCB, not on the socket: another thread's round trip may
    // read events into XCB's queue, which a wait on the socket would miss.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
        // Read after the wait, so the event that wakes the thread for stopping is freed but not
        // handled.
        bool stop = stopping_.load();
        if (!stop) HandleEvent(*event);
        std::free(event);
        if (stop) return;
    }
}

// The caller must hold mutex_. Null for windows the backend did not make or has already destroyed,
// whose last events may still be in the queue.
HWND Backend::WindowOf(xcb_window_t id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
}

// Holds the lock for the lookup only, so the caller can go on to call platform functions without
// it.
HWND Backend::ShownWindow(xcb_window_t id) {
    std::lock_guard lock(mutex_);
    return WindowOf(id);
}

// Merges paint requests: the first caller gets true and must post WM_PAINT, later ones get false
// until WindowPaint clears the flag. Three exposures before the next paint thus cause one message.
// Call it with mutex_ held and post after releasing it.
bool Backend::NeedsPaint(Surface& surface) {
    if (surface.paintPending) return false;
    surface.paintPending = true;
    return true;
}

// Turns X events into window messages on the reader thread. The work is left to the window's own
// thread: state is changed under mutex_, and messages are posted once the lock is released.
void Backend::HandleEvent(const xcb_generic_event_t& event) {
    for (const auto& filter : filters_)
        if (filter(event)) return;
    // The top bit marks events sent by another client, such as a window manager; masking it off
    // lets both kinds reach the same case.
    switch (event.response_type & 0x7F) {
        case XCB_EXPOSE: {
            const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
            HWND window;
            bool post = false;
            {
                std::lock_guard lock(mutex_);
                window = WindowOf(e.window);
                if (window == nullptr) return;
                // The entry exists whenever WindowOf found the window, because both maps are
                // filled and emptied together under mutex_. The lookup therefore does not insert
                // an empty surface.
                Surface& s = surfaces_[window];
                // The server has dropped these pixels although `shown` still records them, so a
                // comparison alone would find nothing to send. The list makes Present send them
                // regardless.
                s.lost.push_back(RECT{e.x, e.y, e.x + e.width, e.y + e.height});
                post = NeedsPaint(s);
            }
            if (post) PostMessage(window, WM_PAINT, 0, 0);
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            HWND window;
            RECT now;
            {
                std::lock_guard lock(mutex_);
                window = WindowOf(e.window);
                if (window == nullptr) return;
                Surface& s = surfaces_[window];
                // A window manager's frame makes the server's own position
                // relative to the frame; its synthetic notice gives the
                // position on the screen.
                bool onScreen = !s.reparented || (event.response_type & 0x80) != 0;
                // The size is good in either kind of notice. Only the position of a frame-relative
                // one is ignored in favour of the last known one.
                int x = onScreen ? e.x : s.rect.left, y = onScreen ? e.y : s.rect.top;
                now = RECT{x, y, x + e.width, y + e.height};
                // Also ends the echo of WindowMoved, which stores the rectangle before asking the
                // server for it.
                if (SameRect(now, s.rect)) return;
                // Stored before the message is posted, so when the platform passes the same
                // rectangle back, WindowMoved sees no difference and does not send it to the
                // server again.
                s.rect = now;
            }
            // wParam carries left and top, lParam width and height, the first of each in the low
            // half. A 300 by 200 window at 10, 20 arrives as the pairs (10, 20) and (300, 200).
            PostMessage(window, WM_DISPLAYMOVED, PackPair32(now.left, now.top),
                        LPARAM(PackPair32(now.right - now.left, now.bottom - now.top)));
            return;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            std::lock_guard lock(mutex_);
            // A parent other than the root means that a window manager has put the window in a
            // frame. This decides how positions are read above and who assigns the keyboard focus
            // on mapping.
            if (HWND window = WindowOf(e.window))
                surfaces_[window].reparented = e.parent != screen_->root;
            return;
        }
        case XCB_MAP_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            std::lock_guard lock(mutex_);
            HWND window = WindowOf(e.window);
            // Without a window manager nobody gives a new window the keys.
            if (window != nullptr && !surfaces_[window].reparented) {
                xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, e.window,
                                    XCB_CURRENT_TIME);
                xcb_flush(connection_);
            }
            return;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
            // The close button is a request, not an order. Posting WM_CLOSE lets the window's
            // procedure decide, and the default one destroys the window.
            if (e.type != atoms_.protocols || e.data.data32[0] != atoms_.deleteWindow) return;
            HWND window = ShownWindow(e.window);
            if (window != nullptr) PostMessage(window, WM_CLOSE, 0, 0);
            return;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto& e = reinterpret_cast<const xcb_button_press_event_t&>(event);
            bool press = (event.response_type & 0x7F) == XCB_BUTTON_PRESS;
            HWND window = ShownWindow(e.event);
            // A disabled window, such as the owner of a modal dialog, gets no mouse input. The
            // test comes after ShownWindow has released mutex_.
            if (window == nullptr || !IsWindowEnabled(window)) return;
            WPARAM keys = MouseKeys(e.state);
            if (e.detail == 4 || e.detail == 5) {  // the wheel turns by presses
                if (!press) return;
                // One notch is 120, positive away from the user. The turn goes into the high word
                // as 16 bits, so -120 becomes 0xFF88 there, with the MK_ bits in the low word.
                int16_t turn = e.detail == 4 ? 120 : -120;
                PostMouse(window, WM_MOUSEWHEEL, (WPARAM(uint16_t(turn)) << 16) | keys,
                          PackPoint(e.event_x, e.event_y));
                return;
            }
            uint32_t down;
            WPARAM bit;
            // Buttons beyond the first three and the two wheel directions are dropped.
            switch (e.detail) {
                case 1: down = WM_LBUTTONDOWN, bit = MK_LBUTTON; break;
                case 2: down = WM_MBUTTONDOWN, bit = MK_MBUTTON; break;
                case 3: down = WM_RBUTTONDOWN, bit = MK_RBUTTON; break;
                default: return;
            }
            // The state is that before the event: a press holds its button,
            // a release no longer does.
            keys = press ? (keys | bit) : (keys & ~bit);
            if (press) {
                xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, e.event, e.time);
                xcb_flush(connection_);
            }
            // Relies on each button's up message being its down message plus one.
            PostMouse(window, press ? down : down + 1, keys, PackPoint(e.event_x, e.event_y));
            return;
        }
        case XCB_MOTION_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
            HWND window = ShownWindow(e.event);
            if (window != nullptr && IsWindowEnabled(window))
                PostMouse(window, WM_MOUSEMOVE, MouseKeys(e.state),
                          PackPoint(e.event_x, e.event_y));
            return;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            HandleKey(reinterpret_cast<const xcb_key_press_event_t&>(event),
                      (event.response_type & 0x7F) == XCB_KEY_PRESS);
            return;
        case XCB_FOCUS_IN: {
            const auto& e = reinterpret_cast<const xcb_focus_in_event_t&>(event);
            HWND window = ShownWindow(e.event);
            if (window != nullptr) SetForegroundWindow(window);
            return;
        }
        default: return;
    }
}

// Keeps the keyboard state in step with the events and posts the key message followed, on a press,
// by the character messages. Runs on the reader thread, which alone uses the key state until Stop
// has joined it.
void Backend::HandleKey(const xcb_key_press_event_t& event, bool press) {
    if (keyState_ == nullptr) return;
    HWND window = ShownWindow(event.event);
    xkb_keycode_t code = event.detail;
    // The key's code and character come from the state before the key
    // itself changes it (a Shift press is not shifted).
    bool alt =
        xkb_state_mod_name_is_active(keyState_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    const xkb_keysym_t* symbols = nullptr;
    xkb_layout_index_t layout = xkb_state_key_get_layout(keyState_, code);
    // Level 0 is the symbol without Shift, so A gives the same virtual key whether or not Shift is
    // held. The shifted form shows only in the character taken below.
    int count = xkb_keymap_key_get_syms_by_level(keymap_, code, layout, 0, &symbols);
    uint32_t virtualKey = count > 0 ? VirtualKeyOf(symbols[0]) : 0;
    // Releases produce no character; a press of a key without one, such as an arrow, gives 0.
    uint32_t character = press ? xkb_state_key_get_utf32(keyState_, code) : 0;
    // Done before the window is looked at: if events for unknown or disabled windows skipped it, a
    // modifier released there would stay held for good.
    xkb_state_update_key(keyState_, code, press ? XKB_KEY_DOWN : XKB_KEY_UP);
    if (window == nullptr || !IsWindowEnabled(window)) return;
    // Bit 0 is a repeat count of 1, bits 16 to 23 the scan code (X codes are 8 higher), bit 29
    // Alt, and bits 30 and 31 mark a release. X code 38 gives 30, or 0x1E, so the press carries
    // 0x001E0001 and the release 0xC01E0001.
    LPARAM flags = 1 | (LPARAM((code - 8) & 0xFF) << 16) | (alt ? LPARAM(1) << 29 : 0) |
                   (press ? 0 : LPARAM(3) << 30);
    if (virtualKey != 0) {
        uint32_t message =
            press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        PostMessage(window, message, virtualKey, flags);
    }
    if (character == 0) return;
    uint32_t charMessage = alt ? WM_SYSCHAR : WM_CHAR;
    if (character < 0x10000) {
        PostMessage(window, charMessage, character, flags);
        return;
    }
    // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give
    // 0xDE00. The high half must be posted first.
    character -= 0x10000;  // beyond the first plane: a surrogate pair
    PostMessage(window, charMessage, 0xD800 + (character >> 10), flags);
    PostMessage(window, charMessage, 0xDC00 + (character & 0x3FF), flags);
}

// Makes the X window and sets the properties a window manager reads when the window is mapped, so
// WindowShown maps it only afterwards. The caller holds mutex_ and has filled s.rect.
void Backend::CreateSurface(HWND window, Surface& s, const std::u16string& title,
                            const MINMAXINFO& limits, HWND owner) {
    s.id = xcb_generate_id(connection_);
    uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK;
    // The values must stand in the order of the mask's bits, lowest first. Without a background
    // the server leaves exposed areas alone instead of clearing them, which avoids a flash before
    // the picture arrives.
    uint32_t values[] = {XCB_BACK_PIXMAP_NONE,
                         XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                             XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                             XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                             XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_FOCUS_CHANGE};
    // X refuses windows with a side of 0, so an empty rectangle becomes one pixel.
    uint16_t width = uint16_t(std::max<int32_t>(1, s.rect.right - s.rect.left));
    uint16_t height = uint16_t(std::max<int32_t>(1, s.rect.bottom - s.rect.top));
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, s.id, screen_->root, int16_t(s.rect.left),
                      int16_t(s.rect.top), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, mask, values);
    // Events for the new id find their window from here on. The reader cannot look it up too
    // early, because the caller holds mutex_.
    windows_[s.id] = window;
    xcb_atom_t protocols[] = {atoms_.deleteWindow};
    xcb_icccm_set_wm_protocols(connection_, s.id, atoms_.protocols, 1, protocols);
    // The picture carries its own frame and caption: no decoration.
    uint32_t motif[5] = {2, 0, 0, 0, 0};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, s.id, atoms_.motifHints,
                        atoms_.motifHints, 32, 5, motif);
    uint32_t pid = uint32_t(::getpid());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, s.id, atoms_.netWmPid,
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    // Two strings, instance and class, each with its own terminating zero. sizeof counts both
    // zeros, where strlen would stop at the first.
    const char wmClass[] = "desksuite\0Desksuite";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, s.id, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    xcb_icccm_wm_hints_t hints{};
    xcb_icccm_wm_hints_set_input(&hints, 1);
    xcb_icccm_wm_hints_set_normal(&hints);
    xcb_icccm_set_wm_hints(connection_, s.id, &hints);
    SetSizeHints(s, limits);
    // A window with an owner is its dialog: kept above it by the window
    // manager.
    auto ownerSurface = surfaces_.find(owner);
    // An owner that has not been shown yet has no X window to point to, so the dialog is then
    // created without the link. This is decided only here, at creation.
    if (owner != nullptr && ownerSurface != surfaces_.end()) {
        xcb_icccm_set_wm_transient_for(connection_, s.id, ownerSurface->second.id);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, s.id, atoms_.netWmWindowType,
                            XCB_ATOM_ATOM, 32, 1, &atoms_.netWmWindowTypeDialog);
    }
    std::string utf8 = Utf16ToUtf8(title);
    // Both the newer and the older title property are set, for window managers that read only one
    // of them. WindowTitled keeps the two together.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, s.id, atoms_.netWmName,
                        atoms_.utf8String, 8, uint32_t(utf8.size()), utf8.data());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, s.id, XCB_ATOM_WM_NAME,
                        atoms_.utf8String, 8, uint32_t(utf8.size()), utf8.data());
}

// Replaces the whole hint property, so position and size are filled in even when only the limits
// changed, and s.rect must be current. A minimum of 0 is sent as 1, and a maximum above
// kMaxTrackPixels is cut to it.
void Backend::SetSizeHints(const Surface& s, const MINMAXINFO& limits) {
    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_position(&hints, 1, s.rect.left, s.rect.top);
    xcb_icccm_size_hints_set_size(&hints, 1, s.rect.right - s.rect.left,
                                  s.rect.bottom - s.rect.top);
    xcb_icccm_size_hints_set_min_size(&hints, std::max(limits.ptMinTrackSize.x, 1),
                                      std::max(limits.ptMinTrackSize.y, 1));
    xcb_icccm_size_hints_set_max_size(&hints, std::min(limits.ptMaxTrackSize.x, kMaxTrackPixels),
                                      std::min(limits.ptMaxTrackSize.y, kMaxTrackPixels));
    xcb_icccm_set_wm_normal_hints(connection_, s.id, &hints);
}

// Gives up the shared memory and the X window but leaves both maps alone; the caller removes the
// entries. Call it with mutex_ held and the connection still open.
void Backend::ReleaseSurface(Surface& s) {
    if (s.shmPixels != nullptr) {
        xcb_shm_detach(connection_, s.shmSegment);
        ::shmdt(s.shmPixels);
        s.shmPixels = nullptr;
    }
    if (s.id != 0) xcb_destroy_window(connection_, s.id);
    xcb_flush(connection_);
}

void Backend::WindowShown(HWND window, bool visible) {
    RECT rect{};
    std::u16string title;
    MINMAXINFO limits{};
    HWND owner = nullptr;
    // Gathered before the lock is taken: asking for the limits runs the window's procedure, which
    // may itself cause calls back into this presenter.
    if (visible) {
        owner = reinterpret_cast<HWND>(GetWindowLongPtr(window, GWLP_HWNDPARENT));
        GetWindowRect(window, &rect);
        title = GetWindowTextW(window);
        limits = GetSizeLimits(window);
    }
    std::vector<xcb_rectangle_t> shape = visible ? ShapeOf(window) : std::vector<xcb_rectangle_t>();
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        if (!visible) {
            // Uses find, so hiding a window that was never shown makes no surface. The X window is
            // only unmapped, and showing it again maps the same one.
            auto it = surfaces_.find(window);
            if (it != surfaces_.end()) xcb_unmap_window(connection_, it->second.id);
            xcb_flush(connection_);
            return;
        }
        Surface& s = surfaces_[window];
        // The first showing creates the X window; later ones skip straight to mapping it. Title,
        // limits, shape and position have their own functions for later changes.
        if (s.id == 0) {
            s.rect = rect;
            CreateSurface(window, s, title, limits, owner);
            if (!shape.empty()) ApplyShape(s.id, shape);
        }
        xcb_map_window(connection_, s.id);
        xcb_flush(connection_);
        post = NeedsPaint(s);
    }
    if (post) PostMessage(window, WM_PAINT, 0, 0);
}

// Passes a platform move on to the server. A rectangle equal to the stored one is dropped, which
// covers moves that the server itself reported.
void Backend::WindowMoved(HWND window, const RECT& rect) {
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(window);
    if (stopped_ || it == surfaces_.end() || SameRect(it->second.rect, rect)) return;
    Surface& s = it->second;
    s.rect = rect;
    // In the order of the mask bits: x, y, width, height. Negative positions travel as two's
    // complement, and each side is at least one pixel.
    uint32_t values[] = {uint32_t(rect.left), uint32_t(rect.top),
                         uint32_t(std::max<int32_t>(1, rect.right - rect.left)),
                         uint32_t(std::max<int32_t>(1, rect.bottom - rect.top))};
    xcb_configure_window(connection_, s.id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection_);
}

void Backend::WindowTitled(HWND window, const std::u16string& title) {
    std::string utf8 = Utf16ToUtf8(title);
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(window);
    if (stopped_ || it == surfaces_.end()) return;
    for (xcb_atom_t name : {atoms_.netWmName, xcb_atom_t(XCB_ATOM_WM_NAME)})
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, it->second.id, name,
                            atoms_.utf8String, 8, uint32_t(utf8.size()), utf8.data());
    xcb_flush(connection_);
}

void Backend::WindowDestroyed(HWND window) {
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(window);
    if (stopped_ || it == surfaces_.end()) return;
    // Needs the id from the surface, so it precedes the erase below. Events still queued for this
    // id then find no window and are dropped.
    windows_.erase(it->second.id);
    ReleaseSurface(it->second);
    surfaces_.erase(it);
}

// A window that has no surface yet needs no message, since WindowShown asks for the first paint
// itself.
void Backend::WindowInvalidated(HWND window) {
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        auto it = surfaces_.find(window);
        if (stopped_ || it == surfaces_.end()) return;
        post = NeedsPaint(it->second);
    }
    if (post) PostMessage(window, WM_PAINT, 0, 0);
}

// Answers WM_PAINT: fetches the window's picture and sends the screen what differs. The picture is
// asked for before locking, because SendMessage runs the window's procedure.
void Backend::WindowPaint(HWND window) {
    auto picture = reinterpret_cast<HBITMAP>(SendMessage(window, WM_GETPICTURE, 0, 0));
    const uint32_t* pixels = picture ? BitmapPixels(picture) : nullptr;
    SIZE size = GetBitmapSize(picture);
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(window);
    if (stopped_ || it == surfaces_.end()) return;
    // Cleared before the exit for a missing picture; otherwise NeedsPaint would answer false from
    // then on and the window would never be painted again. The lost areas stay listed for the next
    // paint.
    it->second.paintPending = false;
    if (pixels == nullptr) return;
    Present(it->second, pixels, size.cx, size.cy);
    xcb_flush(connection_);
}

// Brings the server up to date with `pixels`, a picture of width * height without gaps between
// rows. Sends the changed bands plus whatever the server lost. The caller holds mutex_ and flushes
// afterwards.
void Backend::Present(Surface& s, const uint32_t* pixels, int width, int height) {
    if (s.shownWidth != width || s.shownHeight != height) {
        // A new size: the server shows nothing of this picture yet.
        if (s.shmPixels != nullptr) {
            xcb_shm_detach(connection_, s.shmSegment);
            ::shmdt(s.shmPixels);
            s.shmPixels = nullptr;
        }
        s.shown.assign(size_t(width) * height, 0);
        s.shownWidth = width;
        s.shownHeight = height;
        // The zeros in `shown` would pass for black pixels already on the screen, so the whole
        // area is marked as lost to get those sent too.
        s.lost.assign(1, RECT{0, 0, width, height});
        if (shm_) {
            int id = ::shmget(IPC_PRIVATE, size_t(width) * height * 4, IPC_CREAT | 0600);
            void* memory = id >= 0 ? ::shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
            if (memory != reinterpret_cast<void*>(-1)) {
                s.shmSegment = xcb_generate_id(connection_);
                // The attach is checked with a round trip because it can fail even where the
                // extension exists, for instance on a display on another machine. shmPixels then
                // stays null and the plain path is used.
                xcb_generic_error_t* error = xcb_request_check(
                    connection_, xcb_shm_attach_checked(connection_, s.shmSegment, id, 0));
                if (error == nullptr) {
                    s.shmPixels = static_cast<uint32_t*>(memory);
                } else {
                    std::free(error);
                    ::shmdt(memory);
                }
            }
            if (id >= 0) ::shmctl(id, IPC_RMID, nullptr);  // freed once both sides detach
        }
    }
    // Must run before anything is sent, since it also brings `shown` up to date, and that is what
    // SendRect reads.
    std::vector<RECT> rects = TakeChanges(s.shown, pixels, width, height);
    for (const RECT& lost : s.lost) {
        // Lost areas are in window coordinates and may reach past the picture when the two sizes
        // differ. What lies wholly outside is dropped.
        RECT r{std::max<int32_t>(lost.left, 0), std::max<int32_t>(lost.top, 0),
               std::min<int32_t>(lost.right, width), std::min<int32_t>(lost.bottom, height)};
        if (r.left < r.right && r.top < r.bottom) rects.push_back(r);
    }
    s.lost.clear();
    if (rects.empty()) return;
    // The server handles requests in order, so the answer to any later request proves that it has
    // finished reading the segment. Writing earlier could mix this frame into the previous one.
    if (s.shmPixels != nullptr && s.shmInFlight) {
        // The server may still be reading the last frame's image.
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    for (const RECT& r : rects) SendRect(s, r, s.shown.data(), width);
    s.shmInFlight = s.shmPixels != nullptr;
}

// Sends one rectangle, which must lie inside the picture, either through the shared segment or as
// request data. Both ways add to the byte count.
void Backend::SendRect(Surface& s, const RECT& r, const uint32_t* pixels, int width) {
    int w = r.right - r.left, h = r.bottom - r.top;
    bytesSent_ += uint64_t(w) * h * 4;
    if (s.shmPixels != nullptr) {
        // The segment has the layout of the whole picture, so the rectangle is written at its own
        // offset and the request names it as a part of the full image.
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(s.shmPixels + size_t(y) * width + r.left,
                        pixels + size_t(y) * width + r.left, size_t(w) * 4);
        xcb_shm_put_image(connection_, s.id, gc_, uint16_t(width), uint16_t(s.shownHeight),
                          uint16_t(r.left), uint16_t(r.top), uint16_t(w), uint16_t(h),
                          int16_t(r.left), int16_t(r.top), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          s.shmSegment, 0);
        return;
    }
    // Plain PutImage, in bands of rows that fit a request.
    int rowsPerRequest = std::max(1, int((maxRequest_ - 64) / (uint32_t(w) * 4)));
    std::vector<uint32_t> band;
    for (int top = r.top; top < r.bottom; top += rowsPerRequest) {
        int rows = std::min(rowsPerRequest, int(r.bottom) - top);
        // The rows are packed without gaps, as the request expects; 32-bit pixels need no padding
        // at the row's end.
        band.resize(size_t(w) * rows);
        for (int y = 0; y < rows; ++y)
            std::memcpy(band.data() + size_t(y) * w, pixels + size_t(top + y) * width + r.left,
                        size_t(w) * 4);
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, s.id, gc_, uint16_t(w),
                      uint16_t(rows), int16_t(r.left), int16_t(top), 0, 24,
                      uint32_t(band.size() * 4), reinterpret_cast<const uint8_t*>(band.data()));
    }
}

void Backend::WindowShapeChanged(HWND window) {
    std::vector<xcb_rectangle_t> shape = ShapeOf(window);
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(window);
    if (stopped_ || it == surfaces_.end()) return;
    ApplyShape(it->second.id, shape);
    xcb_flush(connection_);
}

// Turns the window's region into rectangles one row high. An empty list means that the window has
// no region and is a plain rectangle, so a region that covers nothing must be told apart by one
// rectangle of size zero.
std::vector<xcb_rectangle_t> Backend::ShapeOf(HWND window) {
    std::vector<xcb_rectangle_t> rects;
    // GetWindowRgn needs an existing region to fill. It belongs to this function and is deleted at
    // the end.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(window, region) != RGN_ERROR) {
        RECT box{};
        GetRgnBox(region, &box);
        // Rows count from the top of the region's box, while the spans hold x positions with the
        // end excluded. With the box at 3, the span 2 to 10 in row 1 becomes x 2, y 4, width 8.
        auto rows = RegionRows(region);
        for (size_t y = 0; y < rows.size(); ++y)
            for (auto [x0, x1] : rows[y])
                rects.push_back(
                    xcb_rectangle_t{int16_t(x0), int16_t(box.top + int(y)), uint16_t(x1 - x0), 1});
        if (rects.empty()) rects.push_back(xcb_rectangle_t{0, 0, 0, 0});  // shaped to nothing
    }
    DeleteObject(region);
    return rects;
}

void Backend::ApplyShape(xcb_window_t id, const std::vector<xcb_rectangle_t>& shape) {
    if (!shapes_) return;
    // The bounding shape limits what is seen and the input shape what can be clicked. Setting both
    // lets clicks beside the shape reach the window behind it.
    for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT}) {
        if (shape.empty()) {
            // Setting no mask removes an earlier shape and makes the window rectangular again.
            xcb_shape_mask(connection_, XCB_SHAPE_SO_SET, kind, id, 0, 0, XCB_PIXMAP_NONE);
        } else {
            xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED,
                                 id, 0, 0, uint32_t(shape.size()), shape.data());
        }
    }
}

void Backend::WindowLimitsChanged(HWND window) {
    // Asked before locking, since it sends WM_GETMINMAXINFO to the window's procedure.
    MINMAXINFO limits = GetSizeLimits(window);
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(window);
    if (stopped_ || it == surfaces_.end()) return;
    SetSizeHints(it->second, limits);
    xcb_flush(connection_);
}

// 0 for a window that has never been shown, has been destroyed, or is asked about after Stop has
// cleared the surfaces.
xcb_window_t Backend::WindowId(HWND window) {
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(window);
    return it == surfaces_.end() ? 0 : it->second.id;
}

}  // namespace platform::x11

namespace {
// Set by DeskX11Start; stopped, never deleted, by DeskX11Stop: windows that
// outlive the stop still reach a presenter that ignores them.
platform::x11::Backend* g_backend = nullptr;
}  // namespace

// Null when the display could not be used; the other entry points then do nothing or answer 0.
extern "C" __attribute__((visibility("default"))) platform::WindowPresenter* DeskX11Start() {
    const char* display = std::getenv("DISPLAY");
    g_backend = platform::x11::Backend::Start(display ? display : "");
    return g_backend;
}

extern "C" __attribute__((visibility("default"))) void DeskX11Stop() {
    // The pointer is kept on purpose. Call this once per start, because the reader thread can be
    // joined only once.
    if (g_backend != nullptr) g_backend->Stop();
}

// For the tests and benchmarks: the X window showing a platform window, and
// the pixel bytes sent so far.
extern "C" __attribute__((visibility("default"))) uint32_t DeskX11WindowId(platform::HWND window) {
    return g_backend ? g_backend->WindowId(window) : 0;
}

extern "C" __attribute__((visibility("default"))) uint64_t DeskX11PixelBytesSent() {
    return g_backend ? g_backend->PixelBytesSent() : 0;
}
