// The launcher driven as a user would. A stand-in "regsvr32" placed first on
// PATH records the folder it ran in and its arguments, so the command that
// was started can be compared; the real tool and the built program are run
// as well. Boxes are recorded and answered by the responder.
#include "skeinsign/skeinsign.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/tests/run_command.h"
#include "platform/text.h"

namespace {

using platform::IDOK;

class Launcher : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = std::filesystem::current_path();
        path_ = std::getenv("PATH");
        tools_ = platform::PlatformRoot() + "/tools";
        work_ = platform::PlatformRoot() + "/work";
        ASSERT_TRUE(platform::MakeDirectories(tools_) && platform::MakeDirectories(work_));
        std::filesystem::current_path(work_);
        ::setenv("FAKE_RECORD", (platform::PlatformRoot() + "/record").c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::current_path(home_);
        ::setenv("PATH", path_.c_str(), 1);
        ::unsetenv("FAKE_RECORD");
        ::unsetenv("FAKE_GATE");
    }

    // Puts a stand-in registration tool first on PATH. It writes the folder
    // it runs in and its arguments, one a line, to $FAKE_RECORD; with
    // $FAKE_GATE set it first waits for a line from that pipe, as the real
    // tool waits for its box to be closed.
    void InstallFakeTool() {
        std::string tool = tools_ + "/regsvr32";
        std::ofstream(tool) << "#!/bin/sh\n"
                               "if [ -n \"$FAKE_GATE\" ]; then read line < \"$FAKE_GATE\"; fi\n"
                               "{ pwd; printf '%s\\n' \"$@\"; } > \"$FAKE_RECORD\"\n";
        ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
        ::setenv("PATH", (tools_ + ":" + path_).c_str(), 1);
    }

    // What the stand-in tool recorded, or nothing when it did not run.
    std::optional<std::vector<std::string>> Recorded() const {
        std::ifstream in(platform::PlatformRoot() + "/record");
        if (!in) return std::nullopt;
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Runs the launcher; every box is recorded and answered with OK.
    int Run(std::string_view arguments) {
        platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& r) {
            boxes_.push_back(r);
            return IDOK;
        });
        return skeinsign::Run(arguments);
    }

    std::vector<platform::MessageBoxRequest> boxes_;
    std::filesystem::path home_;
    std::string path_, tools_, work_;
};

struct CommandCase {
    const char* arguments;
    std::vector<std::string> toolArguments;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << '"' << c.arguments << '"';
}

class Commands : public Launcher, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, FirstCharacterPicksTheToolsArguments) {
    InstallFakeTool();
    EXPECT_EQ(Run(GetParam().arguments), 0);
    EXPECT_TRUE(boxes_.empty());
    std::vector<std::string> expected{work_};
    expected.insert(expected.end(), GetParam().toolArguments.begin(),
                    GetParam().toolArguments.end());
    EXPECT_EQ(Recorded(), expected);
}

const std::vector<std::string> kAnsi{".\\ansi\\skein3.ocx"};
const std::vector<std::string> kUnicode{".\\unicode\\skein3.ocx"};
const std::vector<std::string> kRemoveAnsi{"/u", ".\\ansi\\skein3.ocx"};
const std::vector<std::string> kRemoveUnicode{"/u", ".\\unicode\\skein3.ocx"};

INSTANTIATE_TEST_SUITE_P(Table, Commands,
                         ::testing::Values(CommandCase{"a", kAnsi}, CommandCase{"u", kUnicode},
                                           CommandCase{"A", kRemoveAnsi},
                                           CommandCase{"U", kRemoveUnicode},
                                           CommandCase{"Ux", kRemoveUnicode},
                                           CommandCase{"unicode please", kUnicode},
                                           CommandCase{"a\"b\" /u", kAnsi}));

class Usage : public Launcher, public ::testing::WithParamInterface<const char*> {};

TEST_P(Usage, ShowsTheBilingualBoxAndStartsNothing) {
    InstallFakeTool();
    EXPECT_EQ(Run(GetParam()), IDOK);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].owner, nullptr);
    EXPECT_EQ(boxes_[0].caption, u"Uso/Usage");
    EXPECT_EQ(boxes_[0].flags, platform::MB_OK | platform::MB_ICONINFORMATION);
    EXPECT_EQ(boxes_[0].text,
              u"'skeinsign [a/u]' para registrar la versi\u00f3n ansi (9x) o unicode (NT)     \n"
              u"'skeinsign [a/u]' to register the ansi (9x) or unicode version (NT)\n\n"
              u"'skeinsign [A/U]' para eliminar la librer\u00eda del registro\n"
              u"'skeinsign [A/U]' to remove the library from the registry\n\n");
    EXPECT_FALSE(Recorded());
}

INSTANTIATE_TEST_SUITE_P(Arguments, Usage,
                         ::testing::Values("", "x", " u", "-u", "/u", "\"u\"", "\xc3\xba"));

TEST_F(Launcher, ReturnsOnlyAfterTheToolHasEnded) {
    InstallFakeTool();
    std::string gate = platform::PlatformRoot() + "/gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    ::setenv("FAKE_GATE", gate.c_str(), 1);
    std::future<int> launcher = std::async(std::launch::async, [&] { return Run("u"); });
    // Opening the pipe for writing waits until the tool has opened it: the
    // tool is running and now waits for its line, as for a box to be closed.
    int fd = ::open(gate.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(launcher.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(Recorded());
    ASSERT_EQ(::write(fd, "\n", 1), 1);
    ::close(fd);
    ASSERT_EQ(launcher.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(launcher.get(), 0);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{work_, ".\\unicode\\skein3.ocx"}));
}

TEST_F(Launcher, ToolThatCannotBeStartedEndsSilentlyWithZero) {
    ::setenv("PATH", tools_.c_str(), 1);  // an empty folder: no tool anywhere
    EXPECT_EQ(Run("a"), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Launcher, RealToolBesideTheProgramReportsTheMissingBuildItself) {
    std::string bin = std::string(SUITE_BUILD_DIR) + "/bin";
    auto [code, output] =
        platform::testing::RunCommand("cd '" + work_ + "' && '" + bin + "/skeinsign' Ux");
    EXPECT_EQ(code, 0);
    EXPECT_NE(
        output.find("[message box] RegSvr32\nLoadLibrary(\".\\unicode\\skein3.ocx\") failed - "
                    "The specified module could not be found."),
        std::string::npos)
        << output;
}

struct BuildCase {
    const char* registerArgument;
    const char* unregisterArgument;
    const char* folder;
};

void PrintTo(const BuildCase& c, std::ostream* os) {
    *os << c.folder;
}

class RealRegistration : public Launcher, public ::testing::WithParamInterface<BuildCase> {};

// Run from the build's output folder, where both builds lie in their
// subfolders, the launcher registers the real library and removes it again.
TEST_P(RealRegistration, FromTheOutputFolderRegistersAndRemovesTheBuild) {
    const char* key = "CLSID\\{66D801AA-559B-44BC-875B-318D4E671317}\\InprocServer32";
    std::string bin = std::string(SUITE_BUILD_DIR) + "/bin";
    auto [code, output] = platform::testing::RunCommand("cd '" + bin + "' && ./skeinsign " +
                                                        GetParam().registerArgument);
    EXPECT_EQ(code, 0) << output;
    platform::Result<std::string> server =
        platform::Registry::QueryValue(platform::Hive::ClassesRoot, key, "");
    ASSERT_TRUE(server) << output;
    EXPECT_EQ(std::filesystem::canonical(*server),
              std::filesystem::canonical(bin + "/" + GetParam().folder + "/skein3.ocx"));
    EXPECT_TRUE(platform::Registry::KeyExists(platform::Hive::ClassesRoot, "Skein.Thread"));

    std::tie(code, output) = platform::testing::RunCommand("cd '" + bin + "' && ./skeinsign " +
                                                           GetParam().unregisterArgument);
    EXPECT_EQ(code, 0) << output;
    EXPECT_FALSE(platform::Registry::KeyExists(platform::Hive::ClassesRoot, "Skein.Thread"));
    EXPECT_FALSE(platform::Registry::KeyExists(platform::Hive::ClassesRoot, key));
}

INSTANTIATE_TEST_SUITE_P(Builds, RealRegistration,
                         ::testing::Values(BuildCase{"a", "A", "ansi"},
                                           BuildCase{"u", "U", "unicode"}));

TEST_F(Launcher, ProgramExitsWithTheUsageBoxsAnswer) {
    auto [code, output] =
        platform::testing::RunCommand(std::string("'") + SUITE_BUILD_DIR + "/bin/skeinsign'");
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(output, "[message box] Uso/Usage\n" + platform::Utf16ToUtf8(skeinsign::kUsageText) +
                          "\n[answered] ok\n");
}

}  // namespace
