// The X11 backend's connection, reader thread and entry points.
#include "platform/x11/backend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform::x11 {

Backend::Backend(xcb_connection_t* connection, xcb_screen_t* screen, int wakeFd)
    : connection_(connection), screen_(screen), wakeFd_(wakeFd) {}

Backend* Backend::Start(const std::string& displayName) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    int wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (screens.rem == 0 || wakeFd < 0) {
        if (wakeFd >= 0) ::close(wakeFd);
        xcb_disconnect(connection);
        return nullptr;
    }
    auto* backend = new Backend(connection, screens.data, wakeFd);
    DisplayLink link{displayName, connection, screens.data,
                     [backend](EventFilter filter) { backend->filters_.push_back(std::move(filter)); }};
    StartDisplayModes(link);
    StartNotifyArea(link);
    backend->reader_ = std::thread([backend] { backend->ReadEvents(); });
    return backend;
}

void Backend::Stop() {
    uint64_t one = 1;
    (void)::write(wakeFd_, &one, sizeof one);
    reader_.join();
    StopNotifyArea();
    StopDisplayModes();
    xcb_disconnect(connection_);
    ::close(wakeFd_);
}

void Backend::ReadEvents() {
    pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            HandleEvent(*event);
            std::free(event);
        }
        if (xcb_connection_has_error(connection_)) return;
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) return;
    }
}

void Backend::HandleEvent(const xcb_generic_event_t& event) {
    for (const auto& filter : filters_)
        if (filter(event)) return;
}

void Backend::WindowShown(HWND, bool) {}
void Backend::WindowMoved(HWND, const RECT&) {}
void Backend::WindowTitled(HWND, const std::u16string&) {}
void Backend::WindowDestroyed(HWND) {}
void Backend::WindowInvalidated(HWND) {}
void Backend::WindowPaint(HWND) {}
void Backend::WindowShapeChanged(HWND) {}
void Backend::WindowLimitsChanged(HWND) {}

}  // namespace platform::x11

namespace {
platform::x11::Backend* g_backend = nullptr;  // set by DeskX11Start, cleared by DeskX11Stop
}

extern "C" __attribute__((visibility("default"))) platform::WindowPresenter* DeskX11Start() {
    const char* display = std::getenv("DISPLAY");
    g_backend = platform::x11::Backend::Start(display ? display : "");
    return g_backend;
}

extern "C" __attribute__((visibility("default"))) void DeskX11Stop() {
    if (g_backend == nullptr) return;
    g_backend->Stop();
    delete g_backend;
    g_backend = nullptr;
}
