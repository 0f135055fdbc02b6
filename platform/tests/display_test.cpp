// Display settings and the restart service: the mode list and its damaged
// forms, enumeration, every flag and result of a change, the recorded mode,
// and restart requests that are recorded and run only a named command.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "platform/display.h"
#include "platform/last_error.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/restart.h"
#include "platform/tests/wanted_mode.h"

namespace {

using namespace platform;

// Where CDS_UPDATEREGISTRY leaves the recorded mode, under the LocalMachine hive.
constexpr const char* kRecordKey = "System\\CurrentControlSet\\Control\\Display";

// Replaces the display's mode list; the next call that reads the list sees it, so a test can
// change it midway. A failed ASSERT here leaves only this helper, not the test that called it.
void OfferModes(const char* modes) {
    ASSERT_TRUE(Registry::SetValue(Hive::LocalMachine, "Hardware\\Display", "Modes", modes));
}

// A null mode with no flags goes back to the recorded mode. That resets the mode in use but not
// the registry: the expected widths of 1024 need each test to begin with no mode recorded by an
// earlier one.
class DisplayTest : public ::testing::Test {
  protected:
    // The mode in use belongs to the process: each test starts from the
    // recorded one.
    void SetUp() override { ASSERT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL); }
    void TearDown() override { ChangeDisplaySettingsA(nullptr, 0); }
};

TEST_F(DisplayTest, EnumeratesTheListTheModeInUseAndTheRecordedOne) {
    DEVMODEA mode{};
    // No list has been offered yet, so this reads the default one: five modes, index 0 being
    // 640x480x32 and index 4 being 1920 wide. A null device name and DISPLAY1 mean the same
    // display.
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &mode));
    EXPECT_STREQ(mode.dmDeviceName, "DISPLAY");
    EXPECT_EQ(mode.dmSize, 156);
    EXPECT_EQ(mode.dmPelsWidth, 640u);
    EXPECT_EQ(mode.dmPelsHeight, 480u);
    EXPECT_EQ(mode.dmBitsPerPel, 32u);
    EXPECT_EQ(mode.dmFields, DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY);
    ASSERT_TRUE(EnumDisplaySettingsA("\\\\.\\DISPLAY1", 4, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1920u);
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 5, &mode)) << "beyond the list";
    EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY2", 0, &mode)) << "no second display";
    // The mode in use is asked for by a special index, not by its place in the list.
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1024u);
    EXPECT_EQ(mode.dmPelsHeight, 768u);

    // A trailing exclamation mark marks a mode that needs a restart, here the second entry.
    OfferModes("800x600x16 1600x1200x32!");
    ASSERT_EQ(DisplayModes()->size(), 2u);
    EXPECT_TRUE((*DisplayModes())[1].needsRestart);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &mode));
    EXPECT_EQ(mode.dmBitsPerPel, 16u);
}

// The bad lists lack a depth, hold letters for numbers, have a zero width and carry the mark
// twice. One damaged entry spoils the whole list: "800x600x32 axbxc" fails although its first
// entry is sound.
TEST_F(DisplayTest, ADamagedModeListIsReportedAndChangesNothing) {
    for (const char* bad : {"800x600", "800x600x32 axbxc", "0x600x32", "800x600x32!!"}) {
        OfferModes(bad);
        auto modes = DisplayModes();
        ASSERT_FALSE(modes) << bad;
        EXPECT_EQ(modes.error().code, kErrorInvalidData);
        EXPECT_NE(modes.error().message.find("does not read"), std::string::npos);
        // Two of the lists do contain 800x600x32, so DISP_CHANGE_FAILED, rather than
        // DISP_CHANGE_BADMODE, shows that the list itself was refused.
        DEVMODEA mode = Wanted(800, 600);
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_FAILED) << bad;
        EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, &mode));
    }
    EXPECT_EQ(CurrentDisplayMode().width, 1024u);
}

// One row of the table: a request, its result, and the widths in use and on record afterwards,
// kept apart because a flag can alter one without the other.
struct Change {
    const char* name;
    uint32_t width, height, flags;
    int32_t result;
    uint32_t widthAfter;     // the mode in use afterwards
    uint32_t recordedAfter;  // the recorded mode's width afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
// bytes.
void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

class ChangeTest : public DisplayTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangeTest, ResultsAndEffects) {
    OfferModes("800x600x32 1024x768x32 1600x1200x32!");
    const Change& c = GetParam();
    DEVMODEA mode = Wanted(c.width, c.height);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, c.flags), c.result);
    EXPECT_EQ(CurrentDisplayMode().width, c.widthAfter);
    EXPECT_EQ(RecordedDisplayMode().width, c.recordedAfter);
}

// With no flag or CDS_FULLSCREEN only the mode in use changes; CDS_UPDATEREGISTRY records it too;
// CDS_TEST only reports. A mode that needs a restart is never put in use, but it can be recorded:
// "restart_recorded" stays at 1024 and records 1600. Refused requests alter neither width. The
// names become parts of test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Flags, ChangeTest,
    ::testing::Values(
        Change{"now", 800, 600, 0, DISP_CHANGE_SUCCESSFUL, 800, 1024},
        Change{"fullscreen", 800, 600, CDS_FULLSCREEN, DISP_CHANGE_SUCCESSFUL, 800, 1024},
        Change{"recorded", 800, 600, CDS_UPDATEREGISTRY, DISP_CHANGE_SUCCESSFUL, 800, 800},
        Change{"test", 800, 600, CDS_TEST, DISP_CHANGE_SUCCESSFUL, 1024, 1024},
        Change{"badmode", 801, 600, CDS_FULLSCREEN, DISP_CHANGE_BADMODE, 1024, 1024},
        Change{"zero", 0, 0, CDS_UPDATEREGISTRY, DISP_CHANGE_BADMODE, 1024, 1024},
        Change{"restart", 1600, 1200, CDS_FULLSCREEN, DISP_CHANGE_RESTART, 1024, 1024},
        Change{"restart_recorded", 1600, 1200, CDS_UPDATEREGISTRY, DISP_CHANGE_RESTART, 1024, 1600},
        Change{"restart_test", 1600, 1200, CDS_TEST, DISP_CHANGE_RESTART, 1024, 1024},
        Change{"unknown_flag", 800, 600, 0x10, DISP_CHANGE_BADFLAGS, 1024, 1024},
        Change{"both", 800, 600, CDS_UPDATEREGISTRY | CDS_FULLSCREEN, DISP_CHANGE_BADFLAGS, 1024,
               1024}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, TheRecordedModeOutlivesTheModeInUse) {
    DEVMODEA mode = Wanted(800, 600);
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(*Registry::QueryValue(Hive::LocalMachine, kRecordKey, "PelsHeight"), "600");
    mode = Wanted(1280, 1024);
    // This test offers no list of its own, so 1280x1024 has to be in the default one. It is put in
    // use without being recorded, and the record stays at 800x600.
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 800u);
    // Going back, as a new process starts, gives the recorded mode.
    ASSERT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(CurrentDisplayMode().height, 600u);
    // A null mode gives nothing to record, so asking to record it is a bad parameter.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, CDS_UPDATEREGISTRY), DISP_CHANGE_BADPARAM);
    // A frequency the display does not offer is a bad mode.
    mode = Wanted(800, 600);
    // The field flag makes the frequency part of the request. The same size was accepted above, so
    // the refusal comes from the 75 alone.
    mode.dmFields |= DM_DISPLAYFREQUENCY;
    mode.dmDisplayFrequency = 75;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_BADMODE);
}

class RestartTest : public ::testing::Test {
  protected:
    // Left set, the variable would make a later test's restart request run the command.
    void TearDown() override { ::unsetenv(kRestartCommandVariable); }
};

TEST_F(RestartTest, RequestsAreRecordedAndNothingRuns) {
    EXPECT_FALSE(RecordedRestartRequests());
    ASSERT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
    ASSERT_TRUE(ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCE, 0));
    auto asked = RecordedRestartRequests();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->count, 2u);
    EXPECT_EQ(asked->lastFlags, EWX_SHUTDOWN | EWX_FORCE);
    SetLastError(0);
    // An unknown flag is refused before anything is recorded, so the count below stays at 2.
    EXPECT_FALSE(ExitWindowsEx(0x100, 0));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(RecordedRestartRequests()->count, 2u);
}

TEST_F(RestartTest, RunsOnlyTheNamedCommand) {
    // The folder must exist, or touch could not create the marker in it.
    ASSERT_TRUE(MakeDirectories(PlatformRoot()));
    std::string marker = PlatformRoot() + "/restarted";
    ::setenv(kRestartCommandVariable, ("touch \"" + marker + "\"").c_str(), 1);
    ASSERT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
    // Checked straight after the call, so ExitWindowsEx has to wait for the command to finish.
    EXPECT_TRUE(FileExists(marker));
    ::setenv(kRestartCommandVariable, "no-such-restart-program-here", 1);
    SetLastError(0);
    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(GetLastError(), 2u);
    // The count takes in both requests of this test, the one whose command ran and the one whose
    // command was not found.
    EXPECT_EQ(RecordedRestartRequests()->count, 2u) << "the request was recorded before";
}

}  // namespace
