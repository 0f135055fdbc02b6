// The eventlist program on the sample project: its output line by line, the
// pictures it leaves, and its errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "registered.h"

namespace cuescope {
namespace {

struct Outcome {
    // Stays -1 when the program could not be started, and is also -1 when it ended other than by
    // exiting, so it never looks like success.
    int status = -1;
    std::vector<std::string> lines;  // standard output
};

// Runs eventlist with `args`; standard error goes to the test's log.
Outcome EventList(const std::string& args) {
    Outcome run;
    // The shell runs this line, so `args` is split at blanks and may hold a redirection.
    std::string command = testing::BuildPath("bin/eventlist") + " " + args;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return run;
    std::string line;
    // The character is kept as an int, because EOF has to differ from each possible byte.
    for (int c; (c = std::fgetc(out)) != EOF;) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        run.lines.push_back(line);
        line.clear();
    }
    // Keeps a last line that does not end in a line feed.
    if (!line.empty()) run.lines.push_back(line);
    // Waits for the program to end and gives a wait status, from which the exit code still has to
    // be extracted.
    int status = pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class EventListProgram : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(testing::RegisterAddin(), 0); }
    const std::string samples_ = CUESCOPE_SAMPLES_DIR;
};

TEST_F(EventListProgram, ListsEveryFormOfTheSampleProject) {
    std::string pictures = platform::PlatformRoot() + "/pictures";
    Outcome run = EventList(samples_ + "/ledger/Ledger.vbp " + pictures);
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> expected{
        "frmMain.Command1: Click (4), GotFocus (8)",
        "frmMain.Text1: Change (27), GotFocus (35)",
        "frmMain.Text10: KeyPress (31)",
        "frmMain.Label1:",
        "frmMain.Form: Load (12)",
        "frmEntry.fraKind:",
        "frmEntry.optKind: Click (12)",
        "frmEntry.txtAmount: Validate (16)",
        "frmEntry.cmdSave: Click (3)",
        "frmEntry.Form: Unload (8), Load (20)",
    };
    // Stops the test on a different count, so the loop cannot index past the end of the output.
    ASSERT_EQ(run.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(run.lines[i], expected[i]) << "line " << i + 1;
    EXPECT_TRUE(std::filesystem::is_regular_file(pictures + "/frmMain.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(pictures + "/frmEntry.png"));
}

TEST_F(EventListProgram, ListsASingleFormFile) {
    Outcome run = EventList(samples_ + "/ledger/frmEntry.frm");
    ASSERT_EQ(run.status, 0);
    // The same five frmEntry lines as in the project listing; no picture folder is given here.
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines.back(), "frmEntry.Form: Unload (8), Load (20)");
}

TEST_F(EventListProgram, AFileThatCannotBeReadIsAnErrorNamingIt) {
    // The redirection sends standard error into the pipe, so the message arrives in run.lines.
    Outcome run = EventList(samples_ + "/ledger/Missing.vbp 2>&1");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 1u) << "the error alone, nothing listed";
    EXPECT_NE(run.lines[0].find("Missing.vbp"), std::string::npos) << run.lines[0];
}

}  // namespace
}  // namespace cuescope
