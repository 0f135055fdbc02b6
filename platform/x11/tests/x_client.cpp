// The tests' X client.
#include "platform/x11/tests/x_client.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace platform::x11::testing {

namespace {

// A function of the backend the platform loaded.
template <class F>
F BackendFunction(const char* name) {
    // RTLD_NOLOAD yields a handle only when the library is already in the process, so a lookup
    // never loads the backend by itself. With no backend loaded the result is null, and WindowOf
    // and PixelBytesSent turn that into 0.
    void* library = ::dlopen("libdeskx11.so", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    // The dlclose that follows gives back only the reference dlopen just took. The function
    // pointer stays usable because whoever loaded the library still holds it.
    auto f = reinterpret_cast<F>(::dlsym(library, name));
    ::dlclose(library);
    return f;
}

}  // namespace

XClient::XClient() {
    connection_ = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error must be asked for. After a
    // failure root_ stays 0 and symbols_ null, while connection_ still has to be released.
    if (xcb_connection_has_error(connection_)) {
        ADD_FAILURE() << "cannot connect to the test's X server";
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    symbols_ = xcb_key_symbols_alloc(connection_);
}

XClient::~XClient() {
    // The key symbols were allocated on the connection, so they go before it does. They are null
    // when the constructor stopped early.
    if (symbols_ != nullptr) xcb_key_symbols_free(symbols_);
    xcb_disconnect(connection_);
}

xcb_window_t XClient::WindowOf(HWND window) {
    auto f = BackendFunction<uint32_t (*)(HWND)>("DeskX11WindowId");
    return f ? f(window) : 0;
}

uint64_t XClient::PixelBytesSent() {
    auto f = BackendFunction<uint64_t (*)()>("DeskX11PixelBytesSent");
    return f ? f() : 0;
}

// The geometry reply gives a position relative to the parent, which may be a window manager's
// frame, so only its size is used. The place comes from translating the window's own corner (0, 0)
// to the root. A 300 x 200 window whose corner lies at (100, 50) gives {100, 50, 400, 250}, with
// right and bottom just outside it.
RECT XClient::Geometry(xcb_window_t window) {
    auto* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (geometry == nullptr) return RECT{};
    auto* at = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
    RECT r{at ? at->dst_x : 0, at ? at->dst_y : 0, 0, 0};
    r.right = r.left + geometry->width;
    r.bottom = r.top + geometry->height;
    std::free(at);
    std::free(geometry);
    return r;
}

std::vector<uint32_t> XClient::Image(xcb_window_t window, int width, int height) {
    auto* image = xcb_get_image_reply(connection_,
                                      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                                    0, 0, uint16_t(width), uint16_t(height), ~0u),
                                      nullptr);
    std::vector<uint32_t> pixels;
    if (image == nullptr) return pixels;
    // Only four bytes per pixel without row padding are accepted: 10 x 4 pixels must come as 160
    // bytes. Any other length leaves the result empty, so a caller should check the size before
    // indexing.
    if (xcb_get_image_data_length(image) == width * height * 4) {
        pixels.resize(size_t(width) * height);
        std::memcpy(pixels.data(), xcb_get_image_data(image), pixels.size() * 4);
        // The top byte carries no colour, so it is cleared to let tests compare with plain
        // 0x00RRGGBB values.
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
    }
    std::free(image);
    return pixels;
}

xcb_atom_t XClient::Atom(const char* name) {
    // The 0 is only_if_exists, so an unknown name is created on the server. XCB_ATOM_NONE
    // therefore means that the request itself failed.
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::string XClient::TextProperty(xcb_window_t window, const char* name) {
    // The length 4096 counts 32-bit units, so at most 16384 bytes are read and a longer text is
    // cut there. The value has no terminating zero, which is why the string is built from the
    // reply's length.
    auto* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr);
    std::string text;
    if (reply != nullptr)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return text;
}

bool XClient::Exists(xcb_window_t window) {
    // Asking for the geometry of a destroyed window is an error, which arrives as a null reply. A
    // window that is merely unmapped still answers and counts as existing.
    auto* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    std::free(geometry);
    return geometry != nullptr;
}

// Looks only at direct children of the root, which the server lists from the bottom of the
// stacking order up, so with several matches the lowest one is returned.
xcb_window_t XClient::DialogOf(xcb_window_t owner) {
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (tree == nullptr) return 0;
    xcb_window_t found = 0;
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == 0; ++i) {
        auto* property = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, children[i], XCB_ATOM_WM_TRANSIENT_FOR,
                             XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        auto* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
        bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // A property that is absent or of another type than WINDOW comes back with no value bytes.
        // The length must therefore be checked before the four bytes are read as a window id.
        if (shown && property != nullptr && xcb_get_property_value_length(property) == 4 &&
            *static_cast<xcb_window_t*>(xcb_get_property_value(property)) == owner)
            found = children[i];
        std::free(attributes);
        std::free(property);
    }
    std::free(tree);
    return found;
}

void XClient::MovePointer(int x, int y) {
    // For a motion event the detail 0 means that x and y are absolute positions on root_, not
    // offsets.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x),
                        int16_t(y), 0);
    Sync();
}

void XClient::Click(int x, int y, int button) {
    // Button events carry no position of their own here and happen wherever the pointer is, so the
    // move has to come first.
    MovePointer(x, y);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, root_, 0,
                        0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, root_,
                        0, 0, 0);
    Sync();
}

void XClient::FakeKey(xcb_keysym_t key, bool press) {
    // The list of key codes is allocated for the caller and ends with XCB_NO_SYMBOL. An empty list
    // fails the test and sends nothing, but Tap still goes on with its other keys.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, key);
    if (codes == nullptr || codes[0] == XCB_NO_SYMBOL) {
        std::free(codes);
        ADD_FAILURE() << "no key for symbol " << key;
        return;
    }
    xcb_test_fake_input(connection_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0],
                        XCB_CURRENT_TIME, root_, 0, 0, 0);
    std::free(codes);
}

// With modifiers {Control, Shift} the server sees Control down, Shift down, key down, key up,
// Shift up, Control up. FakeKey does not wait for the server, so the single Sync at the end covers
// the whole sequence.
void XClient::Tap(xcb_keysym_t key, std::initializer_list<xcb_keysym_t> modifiers) {
    for (xcb_keysym_t m : modifiers) FakeKey(m, true);
    FakeKey(key, true);
    FakeKey(key, false);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) FakeKey(*m, false);
    Sync();
}

void XClient::Type(const std::string& text) {
    // ASCII letters, digits and space have key symbols equal to their codes.
    for (char c : text) Tap(xcb_keysym_t(static_cast<unsigned char>(c)));
}

void XClient::Sync() {
    // The server handles one client's requests in order, so a reply to this one shows that all
    // earlier ones were processed. The focus itself is of no interest. Other clients may still
    // have events waiting that those requests caused.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace platform::x11::testing
