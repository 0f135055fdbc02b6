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

// True once a window manager announces itself on the root window.
bool WindowManagerRunning(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool running = false;
    if (!xcb_connection_has_error(c)) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        auto* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
            xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            auto* property = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            running = property != nullptr && xcb_get_property_value_length(property) == 4;
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return running;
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
    int status = 0;
    ::waitpid(pid, &status, 0);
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
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // The window manager is another process: its readiness shows only on
    // the server, so the fixture looks until it does.
    while (!WindowManagerRunning(display_)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "openbox did not start on " << display_;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
