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
#include <vector>

extern char** environ;

namespace platform::x11::testing {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(10);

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

// Reads the display number Xvfb writes to `fd` once it accepts clients.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c;
        if (::read(fd, &c, 1) != 1) break;
        if (c == '\n') return ":" + number;
        number += c;
    }
    return {};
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

XServer::XServer(int width, int height, bool windowManager) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for Xvfb";
        return;
    }
    // The child inherits the write end only.
    ::fcntl(fds[1], F_SETFD, 0);
    server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp",
                     "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"});
    ::close(fds[1]);
    if (server_ > 0) display_ = ReadDisplayNumber(fds[0]);
    ::close(fds[0]);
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
