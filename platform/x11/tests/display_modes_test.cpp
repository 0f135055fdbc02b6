// Display modes through RandR on an Xvfb of 1024 x 768 that xrandr gives two
// smaller modes: the mode table is the server's, a switch shows in xrandr,
// a mode the server lacks is refused, and the first mode comes back when a
// program ends, normally or by SIGINT or SIGTERM.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <regex>
#include <string>

#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/tests/wanted_mode.h"
#include "platform/x11/tests/x_server.h"

namespace {

using namespace platform;
namespace xt = platform::x11::testing;

// Runs a shell command to its end; its standard output.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The screen's size as xrandr reports it ("800x600").
std::string ScreenSize() {
    std::smatch m;
    const std::string report = Output("xrandr");
    if (!std::regex_search(report, m, std::regex("current (\\d+) x (\\d+)"))) return report;
    return m[1].str() + "x" + m[2].str();
}

// One Xvfb for the program, started at its largest mode (Xvfb cannot grow
// past it) and given two smaller ones.
class ModesServer : public ::testing::Environment {
  public:
    void SetUp() override {
        server_ = std::make_unique<xt::XServer>(1024, 768, false);
        ::setenv("DISPLAY", server_->Display().c_str(), 1);
        ::unsetenv("DESKSUITE_HEADLESS");
        ASSERT_EQ(std::system("xrandr --newmode 800x600 40 800 840 968 1056 600 601 605 628 && "
                              "xrandr --addmode screen 800x600 && "
                              "xrandr --newmode 640x480 25.18 640 656 752 800 480 490 492 525 && "
                              "xrandr --addmode screen 640x480"),
                  0);
    }
    void TearDown() override { server_.reset(); }

  private:
    std::unique_ptr<xt::XServer> server_;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ModesServer);

class DisplayModesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(DisplayPresenter(), nullptr); }
    void TearDown() override { ChangeDisplaySettingsA(nullptr, 0); }
};

TEST_F(DisplayModesTest, TheTableIsTheServersModes) {
    Result<std::vector<DisplayMode>> modes = DisplayModes();
    ASSERT_TRUE(modes);
    std::vector<std::string> sizes;
    for (const DisplayMode& m : *modes) {
        sizes.push_back(std::to_string(m.width) + "x" + std::to_string(m.height));
        EXPECT_EQ(m.bitsPerPel, 32u);
    }
    EXPECT_EQ(sizes, (std::vector<std::string>{"1024x768", "800x600", "640x480"}));
    DEVMODEA mode{};
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 1, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 800u);
    EXPECT_EQ(mode.dmDisplayFrequency, 60u) << "40 MHz over 1056 x 628";
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 3, &mode));
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1024u);
}

TEST_F(DisplayModesTest, ASwitchShowsOnTheServerAndAnUnknownModeIsRefused) {
    DEVMODEA mode = Wanted(800, 600);
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ScreenSize(), "800x600");
    EXPECT_EQ(CurrentDisplayMode().height, 600u);

    mode = Wanted(1280, 1024);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    mode = Wanted(640, 480);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ScreenSize(), "800x600") << "neither a refused mode nor a test switches";

    // Back to the mode the screen had: the way to the larger mode grows the
    // screen again.
    ASSERT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ScreenSize(), "1024x768");
}

// How a program that switched the mode ends.
struct Ending {
    const char* name;
    int signal;  // 0: it returns from main
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class ModeRestoredTest : public ::testing::TestWithParam<Ending> {};

TEST_P(ModeRestoredTest, WhenTheProgramEnds) {
    const Ending ending = GetParam();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder =
        xt::Spawn({MODE_HOLDER, std::to_string(ready[1]), ending.signal ? "wait" : "exit"});
    ::close(ready[1]);
    ASSERT_GT(holder, 0);
    pollfd p{ready[0], POLLIN, 0};
    char answer = 0;
    const bool answered = ::poll(&p, 1, 10000) == 1 && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    if (!answered || answer != 'y') {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        FAIL() << "the program did not switch";
    }
    if (ending.signal) {
        EXPECT_EQ(ScreenSize(), "800x600");
        ::kill(holder, ending.signal);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    if (ending.signal) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "the signal still ends the program";
        EXPECT_EQ(WTERMSIG(status), ending.signal);
    } else {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(ScreenSize(), "1024x768");
}

INSTANTIATE_TEST_SUITE_P(Endings, ModeRestoredTest,
                         ::testing::Values(Ending{"exit", 0}, Ending{"sigint", SIGINT},
                                           Ending{"sigterm", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
