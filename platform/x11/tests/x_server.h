// The X server the display tests run against: Xvfb on a display number it
// picks itself (-displayfd), with -noreset so that the last client leaving
// does not reset it, optionally with the openbox window manager. Both are
// started by the fixture and stopped by process id.
//
// XServerEnvironment starts one server for the whole test program (the
// platform's display backend starts once per process) and points DISPLAY
// at it; CTest runs each test program inside a private D-Bus session
// (dbus-run-session), so nothing reaches the developer's own desktop.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::x11::testing {

// Starts a program found on PATH with these arguments (the first is its
// name); its process id, or -1 when it cannot be started.
pid_t Spawn(std::vector<std::string> arguments);
// Ends a program that Spawn started (SIGTERM) and waits for it; nothing
// for a pid of 0 or less.
void StopProcess(pid_t pid);
// Waits until a program that Spawn started ends by itself; its exit code,
// or -1 when it was killed or was never started.
int WaitForExit(pid_t pid);

class XServer {
  public:
    // Starts Xvfb with one screen of `width` x `height` pixels at 24 bits,
    // and openbox on it when `windowManager`, returning once openbox manages
    // new windows; fails the test (and leaves Display() empty when it is the
    // server) when either does not come up within ten seconds.
    XServer(int width, int height, bool windowManager);
    ~XServer();  // stops the window manager, then the server
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Display() const { return display_; }

  private:
    pid_t server_ = -1, windowManager_ = -1;
    std::string display_;
};

// A private session bus: dbus-daemon with the session's configuration,
// its address in DBUS_SESSION_BUS_ADDRESS while the object lives (the
// variable as it was afterwards), stopped by process id. Fails the test
// when the daemon does not answer within ten seconds.
class SessionBus {
  public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

  private:
    pid_t daemon_ = -1;
    std::optional<std::string> previous_;
};

// Starts the server before the first test, sets DISPLAY to it and clears
// DESKSUITE_HEADLESS (which the test main sets for every other test).
class XServerEnvironment : public ::testing::Environment {
  public:
    explicit XServerEnvironment(bool windowManager) : windowManager_(windowManager) {}
    void SetUp() override;
    void TearDown() override;
    // The running server (valid between SetUp and TearDown).
    static XServer& Server();

  private:
    bool windowManager_;
};

}  // namespace platform::x11::testing
