// The folder picker on a form: the folder chosen in the run time's dialog
// comes back whole (blanks and accented letters included) and with nothing
// after it, Cancel and items without a path give an empty text, the dialog
// gets the owner, text and flags, the item list is freed, the answer without
// a display, the about box, the control's size, and the hosting contract.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/conformance/conformance.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/shell_browse.h"
#include "platform/text.h"
#include "runtime/folder_dialog.h"
#include "runtime/tests/golden.h"
#include "runtime/tests/placed_control.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using host::Variant;

// The fixture makes a small folder tree under the platform root and places the control on a form.
// A test that wants an answer keeps a responder in scope and calls Browse, which runs the
// control's BrowseFld; the responder answers the dialog from inside that call.
class FolderPickTest : public ::testing::Test {
  protected:
    FolderPickTest() {
        // The names matter to the row list in TheRunTimesDialog: .hidden must not show up there,
        // and alpha must come before Zeta, which plain byte order would reverse.
        // create_directories also makes My Documents on the way to Letters.
        for (const char* folder :
             {"Windows", "Café Müller", "My Documents/Letters", ".hidden", "alpha", "Zeta"})
            fs::create_directories(root_ / fs::u8path(folder));
    }

    std::u16string Browse() {
        auto chosen = host::CallMethod(placed_.object(), u"BrowseFld");
        EXPECT_TRUE(chosen);
        // A failed call yields "?", which differs from the empty text of Cancel, so a test that
        // expects an empty text cannot pass on a failure.
        return chosen ? chosen->Str() : u"?";
    }
    // Answers the next dialog by choosing `folder` (relative to the root)
    // in the run time's dialog and pressing OK.
    ScopedFolderBrowseResponder Choosing(std::string folder) {
        // The lambda runs later, inside BrowseFld, when the parameter of Choosing is gone, so it
        // holds its own copy of the name. The fixture it reaches through this outlives the
        // responder.
        return ScopedFolderBrowseResponder(
            runtime::FolderDialogResponder(root_, [this, folder](runtime::FolderDialog& dialog) {
                requests_.push_back(dialog.form().Get<runtime::Label>(u"lblTitle")->Caption());
                EXPECT_TRUE(dialog.Select(root_ / fs::u8path(folder)));
                dialog.ClickOk();
            }));
    }

    const fs::path root_ = fs::path(PlatformRoot()) / "Folders";
    std::vector<std::u16string> requests_;
    runtimetest::PlacedControl placed_{"lib/FolderPick.ocx", u"prjFolderPick.FolderPick",
                                       u"FolderPick1"};
};

class ChosenFolderTest : public FolderPickTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(ChosenFolderTest, ComesBackWholeWithNothingAfterIt) {
    auto responder = Choosing(GetParam());
    std::u16string want = Utf8ToUtf16((root_ / fs::u8path(GetParam())).string());
    // The full texts are compared, so a null character or a blank left at the end fails the test
    // as surely as a wrong folder.
    EXPECT_EQ(Browse(), want);
}

INSTANTIATE_TEST_SUITE_P(Folders, ChosenFolderTest,
                         ::testing::Values("Windows", "Café Müller", "My Documents",
                                           "My Documents/Letters"));

TEST_F(FolderPickTest, CancelAndItemsWithoutAPathGiveAnEmptyText) {
    {
        ScopedFolderBrowseResponder cancel(runtime::FolderDialogResponder(
            root_, [](runtime::FolderDialog& dialog) { dialog.ClickCancel(); }));
        EXPECT_EQ(Browse(), u"");
    }
    // The desktop and its like have no file-system path; nor has a path in
    // characters the ANSI code page lacks (its ANSI form names no folder).
    for (std::string answer :
         {std::string(), (root_ / "日本").string(), (root_ / std::string(300, 'x')).string()}) {
        // The answer is handed over as the dialog's result just as it stands. The last one has a
        // name of 300 characters, beyond the 260 that MAX_PATH allows on Windows, and must come
        // out empty, not as a cut path.
        ScopedFolderBrowseResponder odd([answer](const FolderBrowseRequest&) { return answer; });
        EXPECT_EQ(Browse(), u"") << answer;
    }
    ScopedFolderBrowseResponder padded(
        [this](const FolderBrowseRequest&) { return "  " + (root_ / "Windows").string() + "  "; });
    EXPECT_EQ(Browse(), Utf8ToUtf16((root_ / "Windows").string())) << "blanks around are cut";
    // Checked last, so that it covers the cancelled call, the three odd answers and the padded
    // one; a list kept on one of these paths would leave the count above zero.
    EXPECT_EQ(TaskMemoryInUse(), 0) << "every item list was freed";
}

TEST_F(FolderPickTest, TheDialogGetsOwnerTextAndFlags) {
    std::vector<FolderBrowseRequest> seen;
    // Returning nullopt cancels the dialog, so Browse gives an empty text while the request stays
    // in seen. The first call is made with the properties untouched, the second after both were
    // put.
    ScopedFolderBrowseResponder record([&](const FolderBrowseRequest& r) {
        seen.push_back(r);
        return std::nullopt;
    });
    EXPECT_EQ(Browse(), u"");
    ASSERT_TRUE(
        host::PutProperty(placed_.object(), u"Comments", Variant(u"Où sont les lettres ?")));
    ASSERT_TRUE(host::PutProperty(placed_.object(), u"hWndOwner", Variant(int32_t{0x10010})));
    EXPECT_EQ(host::GetProperty(placed_.object(), u"hWndOwner")->I4(), 0x10010);
    EXPECT_EQ(Browse(), u"");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].owner, nullptr) << "hWndOwner 0: no owner";
    EXPECT_EQ(seen[0].title, u"");
    EXPECT_EQ(seen[0].flags, BIF_RETURNONLYFSDIRS);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(seen[1].owner), 0x10010u);
    EXPECT_EQ(seen[1].title, u"Où sont les lettres ?");
}

TEST_F(FolderPickTest, AnsweredWithoutADisplayFromTheEnvironment) {
    std::string windows = (root_ / "Windows").string();
    ::setenv("DESKSUITE_BROWSE_FOLDER", windows.c_str(), 1);
    EXPECT_EQ(Browse(), Utf8ToUtf16(windows));
    ::unsetenv("DESKSUITE_BROWSE_FOLDER");
    // The same control answers differently once the variable is gone, so its value must not be
    // remembered from one call to the next.
    EXPECT_EQ(Browse(), u"") << "no answer: cancelled";
}

TEST_F(FolderPickTest, TheRunTimesDialog) {
    ScopedFolderBrowseResponder look(
        runtime::FolderDialogResponder(root_, [&](runtime::FolderDialog& dialog) {
            runtime::ListBox& list = dialog.folders();
            std::vector<std::u16string> rows;
            for (int32_t i = 0; i < list.ListCount(); ++i) rows.push_back(*list.List(i));
            // The root is the first row and each level below it is indented by three blanks.
            // Letters is absent because its parent is still closed.
            EXPECT_EQ(rows,
                      (std::vector<std::u16string>{u"Folders", u"   alpha", u"   Café Müller",
                                                   u"   My Documents", u"   Windows", u"   Zeta"}));
            dialog.ClickOk();
            EXPECT_FALSE(dialog.Closed()) << "OK waits for a folder";
            EXPECT_EQ(dialog.Select(fs::path(PlatformRoot())).error().number, 76);
            EXPECT_EQ(dialog.Select(root_ / "Nowhere").error().number, 76);
            // Row 3 is My Documents, counting from the root at 0. Opening it inserts Letters as
            // row 4, one level deeper and so with six blanks. A failed ASSERT here leaves only the
            // lambda, not the test.
            ASSERT_TRUE(list.ClickItem(3));  // a click opens the folder
            EXPECT_EQ(*list.List(4), u"      Letters");
            ASSERT_TRUE(list.ClickItem(4));
            EXPECT_EQ(dialog.Selected(), root_ / "My Documents" / "Letters");
            EXPECT_TRUE(runtimetest::MatchesGolden(dialog.form().Picture(), "browse_dialog"));
            dialog.ClickOk();
            EXPECT_TRUE(dialog.Closed());
        }));
    ASSERT_TRUE(host::PutProperty(placed_.object(), u"Comments",
                                  Variant(u"Choose the folder for the letters:")));
    EXPECT_EQ(Browse(), Utf8ToUtf16((root_ / "My Documents" / "Letters").string()));
}

TEST_F(FolderPickTest, AboutBoxSizeAndWindow) {
    std::vector<MessageBoxRequest> boxes;
    ScopedMessageBoxResponder record([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    ASSERT_TRUE(host::CallMethod(placed_.object(), u"showAbout"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"About prjFolderPick");
    EXPECT_NE(boxes[0].text.find(u"2.0.0"), std::u16string::npos);

    placed_.hosted().Move(120, 120, 3000, 3000);
    EXPECT_EQ(placed_.hosted().Width(), 450);
    EXPECT_EQ(placed_.hosted().Height(), 420);
    runtime::Form& form = placed_.form();
    form.SetClientSize(1200, 780);
    form.SetBorderStyle(0);
    form.Show();
    int32_t window = host::GetProperty(placed_.object(), u"hWnd")->I4();
    EXPECT_NE(window, 0);
    // The handle travels as a signed long. Going through uint32_t first keeps a value with the top
    // bit set from being sign-extended to 64 bits, which would give a different handle.
    EXPECT_TRUE(IsWindow(HWND(uintptr_t(uint32_t(window)))));
    EXPECT_TRUE(runtimetest::MatchesGolden(form.Picture(), "design_time"));
}

// The fields are given by position, so their order carries the meaning: the names and the class
// id, then the members with their dispatch ids, then values for two of the properties.
host::conformance::ComponentCase FolderPickCase() {
    return {
        "FolderPick",
        "lib/FolderPick.ocx",
        u"prjFolderPick.FolderPick",
        host::Guid("{a1a5cae3-9533-4417-9347-81fca947fa63}"),
        {{u"BrowseFld", 0},
         {u"hWnd", -515},
         {u"Comments", -517},
         {u"showAbout", -552},
         {u"hWndOwner", static_cast<host::DISPID>(0x68030000u)}},
        {{u"Comments", Variant(u"Pick the work folder")}, {u"hWndOwner", Variant(int32_t{4242})}},
        {},
        {}};
}

using host::conformance::Conformance;
INSTANTIATE_TEST_SUITE_P(FolderPick, Conformance, ::testing::Values(FolderPickCase()),
                         host::conformance::CaseName);

}  // namespace
