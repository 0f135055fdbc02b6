// The drive, folder and file lists over a folder tree made for each test:
// what they list, their numbering, events and errors, and a golden picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/text.h"
#include "runtime/controls/dir_list_box.h"
#include "runtime/controls/drive_list_box.h"
#include "runtime/controls/file_list_box.h"
#include "runtime/controls/file_system.h"
#include "runtime/tests/golden.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;
using platform::Utf8ToUtf16;

// Builds a small folder tree on disk and an empty form, to which each test adds the lists it
// needs. The lists are pointed at the tree by path, and their contents, numbering and events are
// compared with the names created here. The dot names are there to prove that hidden entries are
// left out.
class FileListsTest : public ::testing::Test {
  protected:
    FileListsTest() : folder_(platform::PlatformRoot() + "/files") {
        for (const char* sub : {"Zeta", "Sub", ".git"}) {
            std::filesystem::create_directories(folder_ + "/" + sub);
        }
        for (const char* file : {"b.txt", "A.frm", "c.FRM", ".hidden"}) {
            // The temporary stream closes at the end of the statement, so the file is complete
            // before a list reads the folder.
            std::ofstream(folder_ + "/" + file) << "x";
        }
        path_ = Utf8ToUtf16(folder_);
    }
    std::string folder_;
    std::u16string path_;
    Form f_;
};

TEST_F(FileListsTest, TheFileListShowsTheMatchingFilesSorted) {
    auto& files = Must(f_.Add<FileListBox>(u"File1"));
    int pathChanges = 0, patternChanges = 0;
    files.PathChange = [&] { ++pathChanges; };
    files.PatternChange = [&] { ++patternChanges; };
    // This is the one path change that counts: setting the same path again and the failed change
    // to a missing folder, both further down, leave pathChanges at 1.
    ASSERT_TRUE(files.SetPath(path_ + u"/Sub/..").ok());
    EXPECT_EQ(files.Path(), path_) << "made absolute and plain";
    ASSERT_EQ(files.ListCount(), 3);
    EXPECT_EQ(*files.List(0), u"A.frm");
    EXPECT_EQ(*files.List(1), u"b.txt");
    EXPECT_EQ(*files.List(2), u"c.FRM");
    ASSERT_TRUE(files.SetListIndex(2).ok());
    EXPECT_EQ(files.FileName(), u"c.FRM");
    // Matching ignores case, so A.frm and c.FRM remain. The choice follows the file and not its
    // position: c.FRM moves from index 2 to 1 and is still chosen.
    files.SetPattern(u"*.frm");
    EXPECT_EQ(files.ListCount(), 2);
    EXPECT_EQ(files.FileName(), u"c.FRM") << "still there, still chosen";
    // The semicolon separates two patterns. The second one matches .hidden, yet b.txt stands alone
    // until SetHidden(true) brings the count to 2. The chosen c.FRM matches neither pattern, so
    // FileName becomes empty.
    files.SetPattern(u"*.txt;.*");
    EXPECT_EQ(files.ListCount(), 1) << "hidden files stay hidden";
    files.SetHidden(true);
    EXPECT_EQ(files.ListCount(), 2);
    EXPECT_EQ(files.FileName(), u"");
    ASSERT_TRUE(files.SetPath(path_).ok());
    auto missing = files.SetPath(path_ + u"/none");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().number, 76);
    EXPECT_EQ(files.Path(), path_);
    EXPECT_EQ(pathChanges, 1);
    EXPECT_EQ(patternChanges, 2);
}

TEST_F(FileListsTest, TheFolderListNumbersAncestorsBelowZero) {
    auto& dirs = Must(f_.Add<DirListBox>(u"Dir1"));
    int changes = 0, clicks = 0;
    dirs.events.Change = [&] { ++changes; };
    dirs.events.Click = [&] { ++clicks; };
    ASSERT_TRUE(dirs.SetPath(path_).ok());
    EXPECT_EQ(dirs.ListCount(), 2) << "Sub and Zeta; .git is hidden";
    EXPECT_EQ(*dirs.List(0), path_ + u"/Sub");
    EXPECT_EQ(*dirs.List(1), path_ + u"/Zeta");
    EXPECT_EQ(*dirs.List(-1), path_);
    EXPECT_EQ(*dirs.List(-2), Utf8ToUtf16(platform::PlatformRoot()));
    // The open folder is -1 and each step up subtracts one, down to the root. A path such as
    // /tmp/x/files has 3 slashes, so its root is at -4: files -1, x -2, tmp -3, / -4.
    int32_t top = -int32_t(std::count(path_.begin(), path_.end(), u'/')) - 1;
    EXPECT_EQ(*dirs.List(top), u"/");
    EXPECT_EQ(dirs.List(top - 1).error().number, 381);
    EXPECT_EQ(dirs.List(2).error().number, 381);
    EXPECT_EQ(dirs.ListIndex(), -1);
    // Choosing a row from code raises Click, which is the one click counted at the end.
    ASSERT_TRUE(dirs.SetListIndex(1).ok());
    EXPECT_EQ(dirs.Path(), path_) << "choosing is not opening";
    // Opening row 1 changes the folder. With the first SetPath and the later move to / this makes
    // 3 changes; the refused paths add none.
    ASSERT_TRUE(dirs.OpenItem(1).ok());
    EXPECT_EQ(dirs.Path(), path_ + u"/Zeta");
    EXPECT_EQ(dirs.ListCount(), 0);
    ASSERT_TRUE(dirs.SetPath(u"/").ok());
    EXPECT_EQ(*dirs.List(-1), u"/");
    EXPECT_EQ(dirs.SetPath(path_ + u"/b.txt").error().number, 76);
    // An index outside the list gives 380 when it is set but 381 when List reads it.
    EXPECT_EQ(dirs.SetListIndex(top - 1).error().number, 380);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(FileListsTest, TheDriveListHoldsTheOneTree) {
    auto& drives = Must(f_.Add<DriveListBox>(u"Drive1"));
    EXPECT_EQ(drives.Drive(), u"/");
    EXPECT_EQ(drives.ListCount(), 1);
    EXPECT_TRUE(drives.SetDrive(u"/").ok());
    EXPECT_EQ(drives.SetDrive(u"c:").error().number, 68);
}

TEST_F(FileListsTest, AllThreeInTheClassicLook) {
    if (std::filesystem::temp_directory_path() != "/tmp") {
        GTEST_SKIP() << "the folder list's indent depends on the depth of the temporary folder";
    }
    f_.SetCaption(u"Open");
    f_.SetClientSize(4800, 2880);
    auto& drives = Must(f_.Add<DriveListBox>(u"Drive1"));
    drives.Move(120, 120, 2175, 315);
    auto& dirs = Must(f_.Add<DirListBox>(u"Dir1"));
    dirs.Move(120, 540, 2175, 1215);
    ASSERT_TRUE(dirs.SetPath(path_).ok());
    // Rows count from 0 at the root, so with the test's root directly below /tmp, row 3 is files.
    // A deeper temporary folder would shift the rows, hence the skip above.
    dirs.SetTopIndex(3) /* the rows from "files" down: above it, the temporary root's name */;
    auto& files = Must(f_.Add<FileListBox>(u"File1"));
    files.Move(2460, 120, 2175, 1635);
    ASSERT_TRUE(files.SetPath(path_).ok());
    ASSERT_TRUE(files.SetListIndex(1).ok());
    f_.Show();
    EXPECT_TRUE(MatchesGolden(f_.Picture(), "file_lists_form"));
}

struct PatternCase {
    const char* name;
    const char* patterns;
    bool matches;
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, MatchesWildcardsWithoutRegardToCase) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(filesystem::MatchesPattern(Utf8ToUtf16(c.name), Utf8ToUtf16(c.patterns)), c.matches)
        << c.name << " against " << c.patterns;
}

// Two cases differ from shell patterns: *.* also matches a name without a dot, and an empty
// pattern matches nothing. Where a list has several patterns, one match is enough.
INSTANTIATE_TEST_SUITE_P(
    Table, PatternTest,
    ::testing::Values(PatternCase{"a.txt", "*.TXT", true}, PatternCase{"README", "*.*", true},
                      PatternCase{"abc", "a?c", true}, PatternCase{"ac", "a?c", false},
                      PatternCase{"abcabd", "a*d", true}, PatternCase{"abc", "a*d", false},
                      PatternCase{"form.frm", "*.txt;*.frm", true},
                      PatternCase{"form.frx", "*.txt;*.frm", false}, PatternCase{"x", "", false}));

}  // namespace
