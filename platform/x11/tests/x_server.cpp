// Starting and stopping the tests' X server and window manager.
#include "platform/x11/tests/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace platform::x11::testing {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(10);

// Reads one line that a starting program writes to `fd` once it accepts
// clients (Xvfb its display number, dbus-daemon its address); empty when
// none comes within the start limit.
std::string ReadLine(int fd) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c;
        if (::read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return {};
}

// Starts a program that announces itself on a pipe whose write end it gets
// as the argument `{fd}` stands for; its pid and the line it wrote (empty
// when it did not start).
std::pair<pid_t, std::string> SpawnAnnouncing(std::vector<std::string> arguments) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {-1, {}};
    // The child inherits the write end only.
    ::fcntl(fds[1], F_SETFD, 0);
    for (std::string& a : arguments) {
        const size_t at = a.find("{fd}");
        if (at != std::string::npos) a.replace(at, 4, std::to_string(fds[1]));
    }
    const pid_t pid = Spawn(std::move(arguments));
    ::close(fds[1]);
    std::string line = pid > 0 ? ReadLine(fds[0]) : std::string();
    ::close(fds[0]);
    return {pid, line};
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// True while `window` has the property `atom`.
bool HasProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom) {
    auto* property = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    bool has = property != nullptr && property->type != XCB_ATOM_NONE;
    std::free(property);
    return has;
}

// Waits until a window manager on `display` manages new windows: it sets
// WM_STATE on a probe window it was asked to map. A manager that has
// announced itself on the root window may still be starting, and one
// starting drops the map requests it takes before it is ready; so the probe
// asks again until the manager answers. False when it does not within the
// start limit.
bool WindowManagerReady(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t wmState = InternAtom(c, "WM_STATE");
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    bool managed = false;
    for (int look = 0; !managed && std::chrono::steady_clock::now() < deadline; ++look) {
        if (look % 25 == 0) xcb_map_window(c, probe);  // again every half second
        // The manager is another process: what it did shows only on the
        // server, so the fixture looks until it does.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        managed = HasProperty(c, probe, wmState);
    }
    xcb_destroy_window(c, probe);
    xcb_disconnect(c);
    return managed;
}

std::unique_ptr<XServer> g_server;

}  // namespace

pid_t Spawn(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

void StopProcess(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    WaitForExit(pid);
}

int WaitForExit(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

XServer::XServer(int width, int height, bool windowManager) {
    auto [pid, number] =
        SpawnAnnouncing({"Xvfb", "-displayfd", "{fd}", "-noreset", "-nolisten", "tcp", "-screen",
                         "0", std::to_string(width) + "x" + std::to_string(height) + "x24"});
    server_ = pid;
    if (!number.empty()) display_ = ":" + number;
    if (display_.empty()) {
        ADD_FAILURE() << "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    if (!windowManager) return;
    ::setenv("DISPLAY", display_.c_str(), 1);
    windowManager_ = Spawn({"openbox", "--sm-disable"});
    if (!WindowManagerReady(display_)) ADD_FAILURE() << "openbox did not start on " << display_;
}

XServer::~XServer() {
    StopProcess(windowManager_);
    StopProcess(server_);
}

SessionBus::SessionBus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previous_ = address;
    auto [pid, address] =
        SpawnAnnouncing({"dbus-daemon", "--session", "--nofork", "--print-address={fd}"});
    daemon_ = pid;
    if (address.empty()) {
        ADD_FAILURE() << "dbus-daemon did not start (is the dbus package installed?)";
        return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

SessionBus::~SessionBus() {
    StopProcess(daemon_);
    if (previous_)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void XServerEnvironment::SetUp() {
    g_server = std::make_unique<XServer>(1280, 1024, windowManager_);
    ::setenv("DISPLAY", g_server->Display().c_str(), 1);
    ::unsetenv("DESKSUITE_HEADLESS");
}

void XServerEnvironment::TearDown() {
    g_server.reset();
}

XServer& XServerEnvironment::Server() {
    return *g_server;
}

}  // namespace platform::x11::testing
