// The installation step: cuescope_install lists the add-in in the
// environment's add-in list file and -u takes it out, leaving the other
// entries alone.
#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "platform/profile.h"
#include "registered.h"

namespace cuescope {
namespace {

int RunInstall(const std::string& args) {
    platform::Result<platform::Process> p =
        platform::Process::Start(testing::BuildPath("bin/cuescope_install") + args);
    return p ? p->Wait() : -1;
}

std::string Entry(const char* key) {
    return platform::GetPrivateProfileString("Add-Ins32", key, "<none>", "vbaddin.ini");
}

TEST(Install, WritesTheEntryAndRemovesItAgain) {
    ASSERT_TRUE(
        platform::WritePrivateProfileString("Add-Ins32", "Other.Connect", "1", "vbaddin.ini").ok());
    ASSERT_EQ(RunInstall(""), 0);
    EXPECT_EQ(Entry("CueScope.Connect"), "0");
    EXPECT_EQ(Entry("Other.Connect"), "1");
    ASSERT_EQ(RunInstall(" -u"), 0);
    EXPECT_EQ(Entry("CueScope.Connect"), "<none>");
    EXPECT_EQ(Entry("Other.Connect"), "1");
}

TEST(Install, RefusesUnknownArguments) {
    EXPECT_EQ(RunInstall(" -x"), 2);
    EXPECT_EQ(Entry("CueScope.Connect"), "<none>");
}

}  // namespace
}  // namespace cuescope
