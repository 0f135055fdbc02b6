/*
 * Runs the library loader, the process starter and the message-box service against real libraries,
 * programs and a forked child. Failures are checked by code as well as by a null or failed result,
 * since callers branch on the code. Several tests alter state that belongs to the whole process,
 * such as the last error, the current folder and the environment, so they reset it, put it back or
 * work in a child.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dynlib.h"
#include "platform/last_error.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace platform {
namespace {

// SUITE_BUILD_DIR is a string macro set by the build; the test libraries must have been built into
// lib/testlibs below it.
std::string TestLib(const char* name) {
    return std::string(SUITE_BUILD_DIR) + "/lib/testlibs/" + name;
}

TEST(DynamicLibrary, LoadsLooksUpAndUnloads) {
    HMODULE m = LoadLibrary(TestLib("libplain.so"));
    ASSERT_NE(m, nullptr) << LastLoadErrorText();
    // The cast is unchecked: the signature has to match the one the library exports. The pointer
    // is good only until FreeLibrary, so it is called before that.
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(m, "Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetModuleFileName(m), TestLib("libplain.so"));
    EXPECT_EQ(GetProcAddress(m, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(m));
}

// One library that must not load, with the code expected; `what` also supplies the test's name.
struct LoadFailure {
    const char* what;
    std::string path;
    unsigned long code;
};

void PrintTo(const LoadFailure& c, std::ostream* os) {
    *os << c.what;
}

class LoadFailures : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(LoadFailures, SetTheOriginalsCode) {
    // Cleared first so that a code left by an earlier call cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(LoadLibrary(GetParam().path), nullptr);
    EXPECT_EQ(GetLastError(), GetParam().code) << LastLoadErrorText();
}

// A library that is missing and one whose own dependency is missing give different codes. The last
// case counts on /etc/hostname being there, as a file that is no library.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailures,
    ::testing::Values(LoadFailure{"missing path", "/nonexistent/dir/x.ocx", ERROR_MOD_NOT_FOUND},
                      LoadFailure{"missing name", "NoSuchLibrary.ocx", ERROR_MOD_NOT_FOUND},
                      LoadFailure{"backslash path", "\\nonexistent\\x.ocx", ERROR_MOD_NOT_FOUND},
                      LoadFailure{"dependency missing", TestLib("libneeds_gone.so"),
                                  ERROR_DLL_NOT_FOUND},
                      LoadFailure{"not a library", "/etc/hostname", ERROR_BAD_EXE_FORMAT}),
    [](const auto& info) {
        std::string n = info.param.what;
        // GoogleTest allows no spaces in test names: "missing path" becomes "missing_path".
        for (char& c : n) c = c == ' ' ? '_' : c;
        return n;
    });

TEST(Process, SplitsLikeTheOriginalRunTime) {
    // Two spaces make no empty word, quotes group and are dropped, a backslash before a quote
    // yields the quote, and other backslashes stay as they are.
    EXPECT_EQ(SplitCommandLine("regsvr32 /u  \".\\a b\\x.ocx\" \"q\\\"t\""),
              (std::vector<std::string>{"regsvr32", "/u", ".\\a b\\x.ocx", "q\"t"}));
}

TEST(Process, JoinedWordsSplitBackUnchanged) {
    std::vector<std::string> words{"-u", "", "two words", "q\"t", "\t", ".\\unicode\\x.ocx"};
    // Only words that are empty or hold a space, a tab or a quote are quoted; a backslash alone
    // does not call for it. Without the quotes the empty word would vanish when split again.
    EXPECT_EQ(JoinCommandLine(words), "-u \"\" \"two words\" \"q\\\"t\" \"\t\" .\\unicode\\x.ocx");
    EXPECT_EQ(SplitCommandLine(JoinCommandLine(words)), words);
    EXPECT_EQ(JoinCommandLine({}), "");
}

TEST(Process, RunsThroughThePathAndReportsTheExitCode) {
    Result<Process> p = Process::Start("sh -c \"exit 7\"");
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(p->Wait(), 7);
    // A program that cannot be found makes Start itself fail, so there is no process to wait for.
    Result<Process> missing = Process::Start("no-such-program-here --flag");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, 2);
}

TEST(Process, FindsAProgramInTheCurrentFolderBeforeThePath) {
    std::string folder = PlatformRoot() + "/tools";
    ASSERT_TRUE(MakeDirectories(folder));
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before it is made executable and run.
    std::ofstream(folder + "/desksuite-probe-tool") << "#!/bin/sh\nexit 5\n";
    ASSERT_EQ(::chmod((folder + "/desksuite-probe-tool").c_str(), 0755), 0);
    std::filesystem::path home = std::filesystem::current_path();
    // The current folder belongs to the whole process. It is put back before the ASSERT, which
    // would otherwise leave the test early and strand later tests in the tools folder.
    std::filesystem::current_path(folder);
    Result<Process> p = Process::Start("desksuite-probe-tool");
    std::filesystem::current_path(home);
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(p->Wait(), 5);
    Result<Process> backslashes = Process::Start(".\\tools\\desksuite-probe-tool");
    EXPECT_FALSE(backslashes);  // relative to the current folder, which is no longer `folder`
    // From the root, ".\tools\desksuite-probe-tool" names the script, once its backslashes are
    // taken as slashes.
    std::filesystem::current_path(PlatformRoot());
    backslashes = Process::Start(".\\tools\\desksuite-probe-tool");
    std::filesystem::current_path(home);
    ASSERT_TRUE(backslashes) << backslashes.error().message;
    EXPECT_EQ(backslashes->Wait(), 5);
}

TEST(MessageBoxService, ResponderSeesTheBoxAndAnswers) {
    std::vector<MessageBoxRequest> seen;
    // Declared after `seen`, so it is destroyed first and the lambda's reference never outlives
    // the vector.
    ScopedMessageBoxResponder r([&](const MessageBoxRequest& req) {
        seen.push_back(req);
        return IDNO;
    });
    EXPECT_EQ(MessageBox(nullptr, u"Sure?", u"Title", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, u"Sure?");
    EXPECT_EQ(seen[0].caption, u"Title");
    EXPECT_EQ(seen[0].flags, MB_YESNO | MB_ICONQUESTION);
}

TEST(MessageBoxService, HeadlessAnswersFromTheEnvironmentThenTheDefault) {
    // The answer list is read once per process: run the check in a child.
    pid_t pid = ::fork();
    // The child reports through its exit code, because a failed expectation would be noted only in
    // its own copy of the test state. "no" answers the first box. "retry" fits neither of the next
    // two, which take their defaults: OK, and No as the second button.
    if (pid == 0) {
        ::setenv("DESKSUITE_MSGBOX_ANSWERS", "no, retry", 1);
        bool ok =
            MessageBox(nullptr, u"a", u"t", MB_YESNO) == IDNO &&
            MessageBox(nullptr, u"b", u"t", MB_OKCANCEL) == IDOK &&  // retry is no button here
            MessageBox(nullptr, u"c", u"t", MB_YESNO | MB_DEFBUTTON2) == IDNO &&
            MessageBox(nullptr, u"d", u"t", MB_RETRYCANCEL) == IDRETRY;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal fails here too, since it did not exit normally.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace platform
