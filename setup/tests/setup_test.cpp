// The installer driven as a user would: each message box is recorded and
// answered by the responder, the texts compared character by character, the
// calls of the library's entry points read from the recording "Roster30.ocx"
// and the dependency file read back as bytes.
#include "setup/setup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/tests/run_command.h"
#include "platform/text.h"

namespace {

using platform::IDCANCEL;
using platform::IDOK;
using platform::MB_ICONINFORMATION;
using platform::MB_ICONWARNING;
using platform::MB_OKCANCEL;

// One shown box reduced to what differs between boxes; caption and owner are the same for all and
// are checked in Installer::Run.
struct Box {
    std::u16string text;
    uint32_t flags;
    bool operator==(const Box&) const = default;
};

// Used by GoogleTest when a comparison fails. Carriage returns and line feeds are spelled out,
// since a difference in them would not show in the printed text.
void PrintTo(const Box& box, std::ostream* os) {
    std::string text;
    for (char c : platform::Utf16ToUtf8(box.text)) {
        text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    *os << "{\"" << text << "\", flags 0x" << std::hex << box.flags << "}";
}

const Box kConfirmInstall{u"About to install Roster30.ocx", MB_OKCANCEL};
const Box kConfirmUninstall{u"About to uninstall Roster30.ocx", MB_OKCANCEL};
// MB_OK is 0, so the icon flag alone equals the icon combined with MB_OK that the installer
// passes.
const Box kInstalled{u"Installation complete !", MB_ICONINFORMATION};
const Box kUninstalled{u"Uninstallation complete !", MB_ICONINFORMATION};
const Box kUsage{u"Usage : setup [-u]", MB_ICONWARNING};

// The exact bytes of a fresh install: keys in the order they are written, lines ending in CR LF.
// Uses2 stays as a key with an empty value, because an empty text is written while a null one
// would delete the key.
const char kOurSection[] =
    "[Roster30.ocx]\r\nRegister=$(DLLSelfRegister)\r\nDest=$(WinSysPath)\r\n"
    "Uses1=OCX Runtime Support\r\nUses2=\r\n";
// A neighbour that neither action may touch; it shares the Register line with our section, so a
// match on the key alone would show up.
const char kOtherSection[] = "[Other.ocx]\r\nRegister=$(DLLSelfRegister)\r\n";

// Chooses which "Roster30.ocx" the installer finds by changing the current folder, runs the
// installer with scripted answers and collects the boxes. A test first sets the folder and the
// dependency file, then calls Run, then compares.
class Installer : public ::testing::Test {
  protected:
    void SetUp() override { home_ = std::filesystem::current_path(); }
    void TearDown() override {
        // The current folder and the environment belong to the whole process, so both are put back
        // for the next test.
        std::filesystem::current_path(home_);
        ::unsetenv("ROSTER30_STATUS");
    }

    // Makes one of the built "Roster30.ocx" folders current, so that the
    // installer's library search finds that library.
    void UseLibrary(const char* variant) {
        std::filesystem::current_path(std::string(ROSTER30_DIR) + "/" + variant);
    }
    // Makes a folder of the test's platform root current, with a
    // "Roster30.ocx" of the given bytes, or none.
    void UseFolder(std::optional<std::string> libraryBytes) {
        // Lies under the platform root, so the built library folders are never written to.
        std::string folder = platform::PlatformRoot() + "/cwd";
        ASSERT_TRUE(platform::MakeDirectories(folder));
        if (libraryBytes) std::ofstream(folder + "/Roster30.ocx") << *libraryBytes;
        std::filesystem::current_path(folder);
    }

    // Runs the installer; boxes are answered from `answers`, then with OK.
    void Run(std::string_view arguments, std::vector<int> answers = {}) {
        // Lives as long as the responder, which holds it by reference; both end with this call.
        size_t next = 0;
        platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& r) {
            EXPECT_EQ(r.caption, setup::kCaption);
            EXPECT_EQ(r.owner, nullptr);
            boxes_.push_back({r.text, r.flags});
            // Answers beyond the list count as OK, so Run("") confirms the action and closes the
            // final box without a script.
            return next < answers.size() ? answers[next++] : IDOK;
        });
        // The exit code is 0 after failures too, which is why the tests judge the outcome by the
        // boxes.
        EXPECT_EQ(setup::Run(arguments), 0);
    }

    // The entry points the recording library saw called, in order.
    std::vector<std::string> Calls() const {
        // The recording library creates this file at its first call. Without it the stream reads
        // nothing, and the empty list means that no entry point ran.
        std::ifstream in(platform::PlatformRoot() + "/roster30-calls.txt");
        std::vector<std::string> calls;
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        return calls;
    }

    static std::string DependencyFilePath() {
        return platform::ProfilePath(setup::kDependencyFile);
    }
    static void WriteDependencyFile(const std::string& bytes) {
        ASSERT_TRUE(platform::WriteFileAtomically(DependencyFilePath(), bytes));
    }
    static std::optional<std::string> DependencyFile() {
        platform::Result<std::string> bytes = platform::ReadWholeFile(DependencyFilePath());
        // A file that cannot be read gives no value, which keeps a missing file apart from an
        // empty one.
        if (!bytes) return std::nullopt;
        return *bytes;
    }

    std::vector<Box> boxes_;
    std::filesystem::path home_;
};

// The plain path: confirmation, one call of the entry point, then the four keys. Starting without
// a file also shows that it is created.
TEST_F(Installer, InstallRegistersAndRecordsTheFourKeysInTheWindowsFolder) {
    UseLibrary("recorder");
    Run("", {IDOK, IDOK});
    EXPECT_EQ(boxes_, (std::vector<Box>{kConfirmInstall, kInstalled}));
    EXPECT_EQ(Calls(), std::vector<std::string>{"DllRegisterServer"});
    EXPECT_EQ(DependencyFilePath(), platform::WindowsFolder() + "/SWDEPEND.INI");
    EXPECT_EQ(DependencyFile(), kOurSection);
}

// A key already present is replaced where it stands and the missing ones are added after it. So
// Dest stays first with its new value, followed by Register, Uses1 and Uses2, unlike the order of
// a fresh install.
TEST_F(Installer, InstallingAgainKeepsOtherSectionsAndOneCopyOfOurs) {
    UseLibrary("recorder");
    WriteDependencyFile(std::string(kOtherSection) + "[Roster30.ocx]\r\nDest=elsewhere\r\n");
    Run("");
    EXPECT_EQ(DependencyFile(), std::string(kOtherSection) +
                                    "[Roster30.ocx]\r\nDest=$(WinSysPath)\r\n"
                                    "Register=$(DLLSelfRegister)\r\nUses1=OCX Runtime Support\r\n"
                                    "Uses2=\r\n");
}

// Runs each test with both spellings of the switch.
class Uninstall : public Installer, public ::testing::WithParamInterface<const char*> {};

// Our section stands first here, so its removal must close the gap without touching the bytes that
// follow.
TEST_P(Uninstall, UnregistersAndRemovesOnlyOurSection) {
    UseLibrary("recorder");
    WriteDependencyFile(std::string(kOurSection) + kOtherSection);
    Run(GetParam(), {IDOK, IDOK});
    EXPECT_EQ(boxes_, (std::vector<Box>{kConfirmUninstall, kUninstalled}));
    EXPECT_EQ(Calls(), std::vector<std::string>{"DllUnregisterServer"});
    EXPECT_EQ(DependencyFile(), kOtherSection);
}

// The second copy differs in case and holds a key the installer never writes. It must go as well,
// so the section is matched without regard to case and removed whole.
TEST_P(Uninstall, RemovesEveryCopyOfOurSection) {
    UseLibrary("recorder");
    WriteDependencyFile(std::string(kOurSection) + kOtherSection + "[ROSTER30.OCX]\r\nUses3=x\r\n");
    Run(GetParam());
    EXPECT_EQ(boxes_, (std::vector<Box>{kConfirmUninstall, kUninstalled}));
    EXPECT_EQ(DependencyFile(), kOtherSection);
}

// Removing a section that is not there counts as success, so uninstalling twice ends with the same
// box.
TEST_P(Uninstall, WithoutOurSectionStillReportsCompletion) {
    UseLibrary("recorder");
    WriteDependencyFile(kOtherSection);
    Run(GetParam());
    EXPECT_EQ(boxes_, (std::vector<Box>{kConfirmUninstall, kUninstalled}));
    EXPECT_EQ(DependencyFile(), kOtherSection);
}

INSTANTIATE_TEST_SUITE_P(Switches, Uninstall, ::testing::Values("-u", "-U"));

class BadArguments : public Installer, public ::testing::WithParamInterface<const char*> {};

// The usage box comes instead of a confirmation, so the library is not loaded and the dependency
// file is not even created.
TEST_P(BadArguments, ShowTheUsageWarningAndDoNothing) {
    UseLibrary("recorder");
    Run(GetParam());
    EXPECT_EQ(boxes_, std::vector<Box>{kUsage});
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(DependencyFile());
}

// The argument text is compared as a whole: a space before or after -u, or a second -u, already
// makes it wrong. The last text is two quote characters, which is not the empty text that
// installs.
INSTANTIATE_TEST_SUITE_P(Texts, BadArguments,
                         ::testing::Values("-u ", "-x", " -u", "-uu", "u", "/u", "-", "\"-u\"",
                                           "-u -u", "\"\""));

// The two actions, each with its confirmation box and arguments.
struct ActionCase {
    const char* arguments;
    Box confirmation;
    const char* entryPoint;
};

// The quotes keep the install case visible, whose argument text is empty.
void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << '"' << c.arguments << '"';
}

// Copies the confirmation boxes, so it has to stand below them: objects in one source file are
// initialized from top to bottom.
const ActionCase kActions[] = {{"", kConfirmInstall, "DllRegisterServer"},
                               {"-u", kConfirmUninstall, "DllUnregisterServer"}};

// Holds what install and uninstall have in common when they do not complete: the dependency file
// must come out exactly as it was.
class EitherAction : public Installer, public ::testing::WithParamInterface<ActionCase> {
  protected:
    void SetUp() override {
        // Must run, since it saves the folder that TearDown returns to.
        Installer::SetUp();
        // Our section is present already, so a wrong removal would show, and another section
        // stands before it to reveal a rewrite of the file.
        WriteDependencyFile(std::string(kOtherSection) + kOurSection);
    }
    // The dependency file as the fixture wrote it: untouched.
    static std::string Untouched() { return std::string(kOtherSection) + kOurSection; }
};

// Cancel ends the action before the library is loaded, so the confirmation is the only box.
TEST_P(EitherAction, CancelCallsNothingAndWritesNothing) {
    UseLibrary("recorder");
    Run(GetParam().arguments, {IDCANCEL});
    EXPECT_EQ(boxes_, std::vector<Box>{GetParam().confirmation});
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(DependencyFile(), Untouched());
    // No registry file under the platform root means that nothing was registered either.
    EXPECT_FALSE(platform::FileExists(platform::PlatformRoot() + "/registry.txt"));
}

// This library is found, but the one it depends on is not, which the system reports as code 1157.
// Only that code leads to the list of files; other load failures show their number.
TEST_P(EitherAction, MissingDependencyListsTheLibraryAndItsRunTimes) {
    UseLibrary("needs-runtime");
    Run(GetParam().arguments);
    EXPECT_EQ(boxes_, (std::vector<Box>{GetParam().confirmation,
                                        {u"Can't find one or more of :\r\nRoster30.ocx\r\n"
                                         u"mfc42.dll\r\nmsvcrt.dll\r\nolepro32.dll",
                                         MB_ICONWARNING}}));
    EXPECT_EQ(DependencyFile(), Untouched());
}

// The folder is made without a library, so the load fails with 126, module not found.
TEST_P(EitherAction, AbsentLibraryShowsTheSystemCode) {
    UseFolder(std::nullopt);
    Run(GetParam().arguments);
    EXPECT_EQ(boxes_,
              (std::vector<Box>{GetParam().confirmation,
                                {u"Unable to find and load OCX (code 126)", MB_ICONWARNING}}));
    EXPECT_EQ(DependencyFile(), Untouched());
}

// The file exists but is plain text, so the load fails with 193, not a valid program image.
TEST_P(EitherAction, FileThatIsNoLibraryShowsTheSystemCode) {
    UseFolder("not a library\n");
    Run(GetParam().arguments);
    EXPECT_EQ(boxes_,
              (std::vector<Box>{GetParam().confirmation,
                                {u"Unable to find and load OCX (code 193)", MB_ICONWARNING}}));
    EXPECT_EQ(DependencyFile(), Untouched());
}

TEST_P(EitherAction, MissingEntryPointIsNamedAndNothingIsWritten) {
    UseLibrary("no-entry");
    Run(GetParam().arguments);
    EXPECT_EQ(boxes_, (std::vector<Box>{
                          GetParam().confirmation,
                          {u"Can't find the entry point " +
                               platform::Utf8ToUtf16(GetParam().entryPoint) + u" in Roster30.ocx",
                           MB_ICONWARNING}}));
    EXPECT_EQ(DependencyFile(), Untouched());
}

// The recording library reads the variable as hexadecimal. 80004005 has its top bit set, so as a
// signed 32-bit status it is -2147467259, and a negative status means failure.
TEST_P(EitherAction, FailingEntryPointIsReportedNotCompleted) {
    UseLibrary("recorder");
    ::setenv("ROSTER30_STATUS", "80004005", 1);
    Run(GetParam().arguments);
    EXPECT_EQ(boxes_, (std::vector<Box>{GetParam().confirmation,
                                        {platform::Utf8ToUtf16(GetParam().entryPoint) +
                                             u" failed (code 0x80004005)",
                                         MB_ICONWARNING}}));
    // The call was made once and is not repeated after the failure.
    EXPECT_EQ(Calls(), std::vector<std::string>{GetParam().entryPoint});
    EXPECT_EQ(DependencyFile(), Untouched());
}

TEST_P(EitherAction, DependencyFileThatCannotBeWrittenIsReportedNotCompleted) {
    UseLibrary("recorder");
    // Makes a write of the dependency file fail partway through. The old content must survive, so
    // a half-written file may not take its place.
    platform::testing::FailWritesAfter(10);
    Run(GetParam().arguments);
    // Lifted before the checks, because a failing ASSERT leaves the test at once and would carry
    // the limit into the next one.
    platform::testing::FailWritesAfter(-1);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0], GetParam().confirmation);
    EXPECT_EQ(boxes_[1].flags, MB_ICONWARNING);
    // Only the start is compared; the rest is the system's own message.
    EXPECT_TRUE(boxes_[1].text.starts_with(u"Unable to update SWDEPEND.INI ("))
        << platform::Utf16ToUtf8(boxes_[1].text);
    EXPECT_EQ(DependencyFile(), Untouched());
}

INSTANTIATE_TEST_SUITE_P(InstallAndUninstall, EitherAction, ::testing::ValuesIn(kActions),
                         [](const auto& info) {
                             // Only the install case has an empty argument text, so its first
                             // character is the terminating zero and the test is named Install.
                             return std::string(info.param.arguments[0] ? "Uninstall" : "Install");
                         });

// The built program, run as a process: its own argument text, the headless
// answers and the exit code.
std::pair<int, std::string> RunProgram(const std::string& folder, const std::string& arguments,
                                       const std::string& answers) {
    // The cd lets the program find the library of that folder. The arguments go to the shell
    // without added quotes, so a caller quotes them itself where spaces matter.
    return platform::testing::RunCommand("cd '" + folder +
                                         "' && DESKSUITE_MSGBOX_ANSWERS=" + answers + " '" +
                                         SUITE_BUILD_DIR + "/bin/setup' " + arguments);
}

// Covers what the tests above bypass: main joining its arguments, and the headless output of the
// boxes.
TEST(SetupProgram, TakesTheTextAfterItsNameAndAlwaysExitsWithZero) {
    std::string folder = std::string(ROSTER30_DIR) + "/recorder";
    auto [code, output] = RunProgram(folder, "-U", "ok,ok");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output,
              "[message box] Roster30 OCX Setup\nAbout to uninstall Roster30.ocx\n[answered] ok\n"
              "[message box] Roster30 OCX Setup\nUninstallation complete !\n[answered] ok\n");

    // The shell's quotes keep the trailing space inside a single argument, so the program sees
    // more than -u and shows its usage. No answer is supplied, and the box is answered with ok.
    std::tie(code, output) = RunProgram(folder, "'-u '", "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "[message box] Roster30 OCX Setup\nUsage : setup [-u]\n[answered] ok\n");
    // No argument at all means install; cancelling it prints one box and still exits with 0.
    std::tie(code, output) = RunProgram(folder, "", "cancel");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(
        output,
        "[message box] Roster30 OCX Setup\nAbout to install Roster30.ocx\n[answered] cancel\n");
}

}  // namespace
