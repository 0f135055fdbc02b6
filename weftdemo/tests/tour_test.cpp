// The guided tour, run as `make run` runs it: the built program in its own
// process, with the thread control registered in the test's registry. It
// must complete, print what the lists gain and the captions do, and leave
// one PNG picture of the form per step.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/tests/probe_fixture.h"
#include "platform/paths.h"
#include "platform/tests/run_command.h"

namespace weftdemo {
namespace {

using host::testing::BuildPath;
using host::testing::RunRegsvr32;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Tour, RunsToTheEndPrintingWhatChangesAndSavingPictures) {
    // Registration comes first because the program creates the control by its registered name. The
    // ASSERT ends the test here if it fails, since every later check depends on it.
    ASSERT_EQ(RunRegsvr32(BuildPath("bin/unicode/skein3.ocx")), 0);
    std::string folder = platform::PlatformRoot() + "/tour";
    auto [code, output] = platform::testing::RunCommand("'" + BuildPath("bin/weftdemo") +
                                                        "' --tour '" + folder + "'");
    // On failure only the last 3000 characters are shown: 5000 characters of output start at 2000.
    // Shorter output starts at 0, because the unsigned subtraction would otherwise wrap to a huge
    // offset.
    EXPECT_EQ(code, 0) << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
    EXPECT_TRUE(Contains(output, "\ntour complete\n"));
    EXPECT_EQ(output.find("!!"), std::string::npos);
    for (const char* line :
         {"Form1 caption \"Skein test\"\n", "cmdTxt(0) caption \"Normal\"\n",
          "cmdTxt(1) caption \"Recursivo/recursive\"\n",
          "cmdTxt(2) caption \"Temporizado/Time-out\"\n", "cmdTxt(0) caption \"???\"\n",
          "List1(0) + Event - Thread 24\n", "List1(1) + Hilo ha sido modificado\n",
          "List1(1) + set to 10 sc. interval\n", "List1(2) + Timer 2s.Func - Thread 22\n",
          "List1(2) + Timer 8s.Func - Thread 22\n", "List1(0) + Func A - Thread 24\n",
          "List1(1) + Func B - Thread 23\n", "List1(2) + Func C - Thread 22\n",
          "[message box] weftdemo\n",
          "  | But the others, and the application itself are still running.\n", "[answered] ok\n",
          "List1(2) cleared\n"}) {
        // Each line is looked up on its own, so the order and the number of repeats are not
        // checked.
        EXPECT_TRUE(Contains(output, line)) << "missing: " << line;
    }
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream png(entry.path(), std::ios::binary);
        char signature[8] = {};
        // A file shorter than 8 bytes leaves zeros at the end of the buffer, which then fails the
        // comparison.
        png.read(signature, 8);
        EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n") << entry.path();
        ++pictures;
    }
    // One picture for each Picture call in Tour::Run; adding or removing a call there changes this
    // number.
    EXPECT_EQ(pictures, 7);
}

// Registers nothing, so creating the form fails and Tour::Run returns 1 before the first click.
// The text after the colon is left unchecked.
TEST(Tour, WithoutTheControlRegisteredSaysSoAndFails) {
    auto [code, output] = platform::testing::RunCommand(
        "'" + BuildPath("bin/weftdemo") + "' --tour '" + platform::PlatformRoot() + "/tour'");
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(Contains(output, "!! cannot create Skein.Thread: ")) << output;
}

// Exit code 2 keeps a missing option apart from the 1 of a failed tour. The output is compared
// whole, so an extra line fails too.
TEST(Tour, WithoutTheTourOptionAsksForIt) {
    auto [code, output] = platform::testing::RunCommand("'" + BuildPath("bin/weftdemo") + "'");
    EXPECT_EQ(code, 2);
    EXPECT_EQ(output,
              "weftdemo: no display to show the form on; run \"weftdemo --tour [FOLDER]\"\n");
}

}  // namespace
}  // namespace weftdemo
