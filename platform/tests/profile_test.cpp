/*
 * Checks the INI-file functions and the settings functions by writing, reading back and deleting
 * entries. Lookups ignore letter case and fall back to the caller's default when nothing matches.
 * Several tests also compare the file's exact bytes, which fixes the layout, the line ends and
 * what a deletion leaves untouched.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace platform {
namespace {

TEST(PrivateProfile, FileIsMadeInTheWindowsFolderAndReadBackWithoutCase) {
    ASSERT_TRUE(WritePrivateProfileString("Roster30.ocx", "Dependency1", "a.dll", "SWDEPEND.INI"));
    EXPECT_TRUE(FileExists(WindowsFolder() + "/SWDEPEND.INI"));
    EXPECT_EQ(GetPrivateProfileString("ROSTER30.OCX", "dependency1", "-", "SWDEPEND.INI"), "a.dll");
    EXPECT_EQ(GetPrivateProfileString("Roster30.ocx", "Missing", "dflt", "SWDEPEND.INI"), "dflt");
    EXPECT_EQ(GetPrivateProfileString("Other", "Dependency1", "dflt", "SWDEPEND.INI"), "dflt");
    EXPECT_EQ(GetPrivateProfileString("S", "K", "none", "NOFILE.INI"), "none");
}

TEST(PrivateProfile, WritingAKeyAgainReplacesItInPlace) {
    ASSERT_TRUE(WritePrivateProfileString("S", "A", "1", "t.ini"));
    ASSERT_TRUE(WritePrivateProfileString("S", "B", "2", "t.ini"));
    ASSERT_TRUE(WritePrivateProfileString("T", "A", "3", "t.ini"));
    ASSERT_TRUE(WritePrivateProfileString("s", "a", "4", "t.ini"));
    // Writing s/a changes the value in place: the first spelling of section and key stays, and so
    // does A's position before B. A blank line separates the new section T.
    EXPECT_EQ(*ReadWholeFile(ProfilePath("t.ini")), "[S]\r\nA=4\r\nB=2\r\n\r\n[T]\r\nA=3\r\n");
}

TEST(PrivateProfile, DeletingASectionRemovesOnlyThatSection) {
    ASSERT_TRUE(WritePrivateProfileString("One", "K", "1", "t.ini"));
    ASSERT_TRUE(WritePrivateProfileString("Two", "K", "2", "t.ini"));
    // A key of nullopt deletes the whole section, while a key with a nullopt value deletes that
    // key alone.
    ASSERT_TRUE(WritePrivateProfileString("one", std::nullopt, std::nullopt, "t.ini"));
    EXPECT_EQ(GetPrivateProfileString("One", "K", "gone", "t.ini"), "gone");
    EXPECT_EQ(GetPrivateProfileString("Two", "K", "gone", "t.ini"), "2");
    // A missing section, or a missing file, is no error.
    EXPECT_TRUE(WritePrivateProfileString("Nowhere", std::nullopt, std::nullopt, "t.ini"));
    EXPECT_TRUE(WritePrivateProfileString("Nowhere", std::nullopt, std::nullopt, "none.ini"));
}

TEST(PrivateProfile, DeletingAKeyKeepsTheRestAndAFailedWriteKeepsTheFile) {
    ASSERT_TRUE(WritePrivateProfileString("S", "A", "1", "t.ini"));
    ASSERT_TRUE(WritePrivateProfileString("S", "B", "2", "t.ini"));
    ASSERT_TRUE(WritePrivateProfileString("S", "A", std::nullopt, "t.ini"));
    EXPECT_EQ(GetPrivateProfileString("S", "A", "-", "t.ini"), "-");
    std::string before = *ReadWholeFile(ProfilePath("t.ini"));

    // Makes the write fail partway, so the old contents survive only if they are not overwritten
    // directly.
    testing::FailWritesAfter(3);
    EXPECT_FALSE(WritePrivateProfileString("S", "C", "3", "t.ini"));
    // Ends the forced failure, which would otherwise reach into later writes.
    testing::FailWritesAfter(-1);
    EXPECT_EQ(*ReadWholeFile(ProfilePath("t.ini")), before);
}

// One starting file, the deletion to make, and the exact bytes that must be left.
struct DeleteCase {
    const char* name;
    const char* key;  // null deletes the section
    const char* text;
    const char* left;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class DeletingFromRepeatedSections : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeletingFromRepeatedSections, RemovesEveryCopyTheReaderWouldFind) {
    ASSERT_TRUE(WriteFileAtomically(ProfilePath("t.ini"), GetParam().text));
    std::optional<std::string_view> key;
    // Assigned only when not null, because a string_view must not be built from a null pointer.
    if (GetParam().key) key = GetParam().key;
    ASSERT_TRUE(WritePrivateProfileString("S", key, std::nullopt, "t.ini"));
    // Reading alone could miss a leftover copy, so the bytes are compared as well.
    EXPECT_EQ(GetPrivateProfileString("S", "K", "gone", "t.ini"), "gone");
    EXPECT_EQ(*ReadWholeFile(ProfilePath("t.ini")), GetParam().left);
}

// The cases cover a key repeated within one section, a key in two sections of the same name, whose
// headers stay, and a whole section that appears twice. Copies differ in letter case, and T must
// survive.
INSTANTIATE_TEST_SUITE_P(
    Files, DeletingFromRepeatedSections,
    ::testing::Values(
        DeleteCase{"KeyTwiceInOneSection", "K", "[S]\r\nK=1\r\nA=a\r\nk=2\r\n", "[S]\r\nA=a\r\n"},
        DeleteCase{"KeyInARepeatedSection", "K", "[S]\r\nK=1\r\n[T]\r\nK=t\r\n[s]\r\nK=2\r\n",
                   "[S]\r\n[T]\r\nK=t\r\n[s]\r\n"},
        DeleteCase{"RepeatedSection", nullptr, "[S]\r\nA=a\r\n[T]\r\nK=t\r\n[s]\r\nK=2\r\n",
                   "[T]\r\nK=t\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, SaveGetAndDelete) {
    EXPECT_EQ(GetSetting("App", "Sec", "Key", "d"), "d");
    ASSERT_TRUE(SaveSetting("App", "Sec", "Key", "v"));
    EXPECT_EQ(GetSetting("app", "SEC", "key"), "v");
    ASSERT_TRUE(DeleteSetting("App", "Sec", "Key"));
    EXPECT_EQ(GetSetting("App", "Sec", "Key", "d"), "d");
    ASSERT_TRUE(SaveSetting("App", "Sec", "Key", "v"));
    // Without a key the whole section goes, including the value saved just before.
    ASSERT_TRUE(DeleteSetting("App", "Sec"));
    EXPECT_EQ(GetSetting("App", "Sec", "Key", "d"), "d");
}

}  // namespace
}  // namespace platform
