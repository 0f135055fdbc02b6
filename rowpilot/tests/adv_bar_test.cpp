// The navigation bar's operations on a real database: moves, add, edit,
// save with its veto and failure handler, undo, delete with its landing
// rules, exit and hot keys.
#include "bar_fixture.h"

namespace rowpilot {
namespace {

using host::Variant;
using testing::BarTest;
using testing::Box;
using testing::Utf8;
using B = AdvBar;

// Two pairs share a place: AddNew and Save both stand at 90, Edit and Undo both at 495. Visibility
// decides which of a pair the user sees, so the equal positions are intended.
TEST_F(BarTest, StartsPackedInTheBrowseLayoutWithToolTips) {
    Start();
    const int32_t lefts[] = {90, 495, 90, 495, 1140, 1740, 2145, 2550, 2955, 3600};
    for (int i = 0; i < B::kButtonCount; ++i) {
        const runtime::CommandButton& b = bar_->ButtonAt(static_cast<B::Button>(i));
        EXPECT_EQ(b.Left(), lefts[i]) << Utf8(b.Name());
        EXPECT_EQ(b.Width(), 400);
        EXPECT_EQ(b.Height(), 345);
        EXPECT_EQ(b.Style(), 1);
        ASSERT_NE(b.Picture(), nullptr);
    }
    EXPECT_EQ(bar_->ButtonAt(B::cmdExit).ToolTipText(),
              u"Close this form. If you are in Edit mode, modifications will be discarded");
    EXPECT_EQ(bar_->ButtonAt(B::cmdAddNew).ToolTipText(), u"Add New Record. ALT+A");
    EXPECT_TRUE(BrowseLayout());
    EXPECT_EQ(bar_->GetzUpdateMode(), zNone);
    // The layout has two halves, toggled separately: EnblDsbl switches what is enabled and
    // ShowHide what is visible. It takes both calls to get from browsing to editing.
    bar_->EnblDsbl();
    bar_->ShowHide();
    EXPECT_TRUE(EditLayout());
    bar_->ShowHide();
    EXPECT_FALSE(EditLayout()) << "one toggle alone gives a mixed layout";
    EXPECT_FALSE(BrowseLayout());
}

// A bar placed without a size shows every button of either layout, and a
// click between buttons, or where a hidden one stands, does nothing.
TEST_F(BarTest, ABarGivenNoSizeShowsEveryButton) {
    host::ComPtr<AdvBar> bar = host::MakeObject<AdvBar>();
    runtime::HostedControl* hosted = *form_.Add<runtime::HostedControl>(u"NavBar2");
    ASSERT_TRUE(hosted->Attach(bar->Unknown()));
    ASSERT_TRUE(hosted->InitNew());

    // The width is the right edge of Exit plus the left margin repeated: 3600 + 400 + 90 = 4090.
    // The height is that of a button.
    EXPECT_EQ(hosted->Width(), 4090);
    EXPECT_EQ(hosted->Height(), 345);
    for (int i = 0; i < B::kButtonCount; ++i) {
        const runtime::CommandButton& b = bar->ButtonAt(static_cast<B::Button>(i));
        EXPECT_LE(b.Left() + b.Width(), hosted->Width()) << Utf8(b.Name());
    }

    Start();
    // The division rounds down to whole pixels: 1000 becomes 66, or 990 twips, between Edit's
    // right edge at 895 and Delete at 1140; 4045 becomes 269, or 4035 twips, past Exit's edge at
    // 4000.
    const int pixel = 15;                 // twips
    for (int32_t twips : {1000, 4045}) {  // between Edit and Delete; past Exit
        bar_->ClickFromContainer(twips / pixel, 10);
        EXPECT_TRUE(log_.empty()) << twips;
        EXPECT_TRUE(BrowseLayout());
    }
}

TEST_F(BarTest, AnEmptyRecordsetRefusesMovesAndEditsAndHasNothingToDelete) {
    Start(0);
    for (B::Button b : {B::cmdTop, B::cmdPrev, B::cmdNext, B::cmdLast}) EXPECT_TRUE(Click(b));
    ASSERT_EQ(boxes_.size(), 4u);
    EXPECT_EQ(boxes_[0].text, u"There is no record in the File");
    EXPECT_EQ(boxes_[0].flags, platform::MB_OK);
    EXPECT_EQ(Log(), "");
    Click(B::cmdEdit);
    EXPECT_EQ(boxes_.back().text, u"There is no current record");
    EXPECT_EQ(Log(), "");
    Click(B::cmdDelete);
    EXPECT_EQ(Log(), "QueryDelete DeleteRecBefore");
    // Four boxes from the moves, one from Edit and two from Delete. Delete asks for confirmation
    // before it finds that there is no record, so its question comes first, at index 5.
    ASSERT_EQ(boxes_.size(), 7u);
    EXPECT_EQ(boxes_[5].text, u"Press YES to delete current record");
    EXPECT_EQ(boxes_[5].flags, platform::MB_YESNO);
    EXPECT_EQ(boxes_[6].text, u"There is NO Record to Delete");
    EXPECT_EQ(boxes_[6].flags, platform::MB_OK | platform::MB_ICONINFORMATION);
}

TEST_F(BarTest, MovesStayOnTheFirstAndLastRecords) {
    Start();
    Click(B::cmdPrev);
    EXPECT_EQ(Current(), "B1");
    Click(B::cmdNext);
    Click(B::cmdNext);
    Click(B::cmdNext);
    EXPECT_EQ(Current(), "B3");
    Click(B::cmdTop);
    EXPECT_EQ(Current(), "B1");
    Click(B::cmdLast);
    EXPECT_EQ(Current(), "B3");
    // Six clicks with two events each. The moves that had nowhere to go, Previous on B1 and the
    // third Next on B3, raise their events as well.
    EXPECT_EQ(log_.size(), 12u);
    EXPECT_EQ(log_[0], "RecMoveBefore");
    EXPECT_EQ(log_[1], "RecMoveAfter");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(BarTest, AddThenSaveWritesTheRecordInATransaction) {
    Start();
    Click(B::cmdNext);
    // Drops the events of the move, so that the next check sees those of AddNew alone.
    log_.clear();
    Click(B::cmdAddNew);
    EXPECT_EQ(Log(), "AddRecClickBefore AddRecClickAfter");
    EXPECT_TRUE(EditLayout());
    EXPECT_EQ(bar_->GetzUpdateMode(), zAdd);
    // The bookmark is that of B2, the record that was current when Add was clicked; it comes back
    // as a double.
    EXPECT_EQ(bar_->AddBookmark(), Variant(2.0));
    EXPECT_EQ(form_.ActiveControl(), txtCity_) << "the F-flagged box takes the focus";
    SetCurrent(u"BranchName", Variant(u"B4"));
    log_.clear();
    Click(B::cmdSave);
    EXPECT_EQ(Log(), "SaveRecBefore SaveRecAfter");
    EXPECT_TRUE(BrowseLayout());
    EXPECT_EQ(bar_->GetzUpdateMode(), zNone);
    EXPECT_EQ(Current(), "B4") << "the flush moves away and back to the saved record";
    EXPECT_EQ(Query("SELECT group_concat(BranchName) FROM Branches"), "B1,B2,B3,B4");
    EXPECT_FALSE(txtCity_->Enabled());
}

TEST_F(BarTest, AddThenUndoReturnsToTheFormerRecordAndEditThenUndoStays) {
    Start();
    Click(B::cmdNext);
    Click(B::cmdAddNew);
    SetCurrent(u"BranchName", Variant(u"dropped"));
    log_.clear();
    Click(B::cmdUndo);
    EXPECT_EQ(Log(), "UndoRecBefore UndoRecAfter");
    // Undoing an add goes back to the record the add started from, B2, not to the first one.
    // Undoing an edit, below, has no such move to make and stays on B3.
    EXPECT_EQ(Current(), "B2");
    EXPECT_TRUE(BrowseLayout());
    Click(B::cmdLast);
    Click(B::cmdEdit);
    EXPECT_EQ(bar_->GetzUpdateMode(), zEdit);
    SetCurrent(u"City", Variant(u"changed"));
    Click(B::cmdUndo);
    EXPECT_EQ(Current(), "B3");
    EXPECT_EQ(Query("SELECT count(*) FROM Branches"), "3");
    EXPECT_EQ(Query("SELECT City FROM Branches WHERE id = 3"), "C3");
}

TEST_F(BarTest, AddOnAnEmptyRecordsetRemembersNoRecord) {
    Start(0);
    Click(B::cmdAddNew);
    // With no current record there is no bookmark to take, and the text "xx" stands in its place.
    // Undo must not try to move to it, hence the checks for no box and for EOF still being true.
    EXPECT_EQ(bar_->AddBookmark(), Variant(u"xx"));
    Click(B::cmdUndo);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(*host::GetProperty(recordset_.get(), u"EOF"), Variant(true));
}

TEST_F(BarTest, AVetoedUndoKeepsTheEdit) {
    Start();
    Click(B::cmdEdit);
    // Event arguments arrive by reference, and AssignThrough writes into the bar's own variable;
    // False in the first one is the veto. The handler returns nothing, as the fatal ASSERT macros
    // require.
    handlers_["UndoRecBefore"] = [](std::span<Variant> a) {
        ASSERT_TRUE(a[0].AssignThrough(Variant(false)));
    };
    Click(B::cmdUndo);
    EXPECT_TRUE(EditLayout());
    EXPECT_EQ(bar_->GetzUpdateMode(), zEdit);
}

TEST_F(BarTest, AVetoedSaveLeavesTheEditLayoutAndASecondSaveSaves) {
    Start();
    Click(B::cmdEdit);
    SetCurrent(u"City", Variant(u"Leeds"));
    handlers_["SaveRecBefore"] = [](std::span<Variant> a) {
        ASSERT_TRUE(a[0].AssignThrough(Variant(false)));
    };
    Click(B::cmdSave);
    // After a veto the mode is already zNone although the layout is still the editing one. The
    // second click must therefore save the pending change without relying on the mode.
    EXPECT_EQ(bar_->GetzUpdateMode(), zNone);
    EXPECT_TRUE(EditLayout());
    EXPECT_TRUE(txtCity_->Enabled());
    EXPECT_EQ(Query("SELECT City FROM Branches WHERE id = 1"), "C1");
    handlers_.clear();
    Click(B::cmdSave);
    EXPECT_TRUE(BrowseLayout());
    EXPECT_EQ(Query("SELECT City FROM Branches WHERE id = 1"), "Leeds");
}

// A new record without its required name fails at Update on every attempt.
class FailingSave : public BarTest {
  protected:
    // Leaves a new record pending with a City but no BranchName. The log is cleared last, so the
    // counts in the tests cover the save and what follows from it.
    void AddWithoutName() {
        Start();
        Click(B::cmdAddNew);
        SetCurrent(u"City", Variant(u"Nowhere"));
        log_.clear();
    }
    int Count(const std::string& event) const {
        return static_cast<int>(std::count(log_.begin(), log_.end(), event));
    }
};

TEST_F(FailingSave, RetriesNineteenTimesThenCancelUndoesAndSaysSo) {
    AddWithoutName();
    std::vector<int32_t> numbers;
    // The handler receives the action's name, the error number and, third, a response it may set.
    // Here it leaves the response alone, so the bar goes on with its automatic retries.
    handlers_["ErrorHappend"] = [&](std::span<Variant> a) {
        EXPECT_EQ(a[0].Deref(), Variant(u"SAVE"));
        numbers.push_back(a[1].Deref().I4());
    };
    // The queued answer is for the Retry/Cancel box, which appears after the nineteenth failure.
    answers_ = {platform::IDCANCEL};
    Click(B::cmdSave);
    EXPECT_EQ(numbers.size(), 19u);
    EXPECT_EQ(numbers.front(), 3314);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].flags, platform::MB_RETRYCANCEL);
    EXPECT_EQ(boxes_[0].text,
              u"Application-defined or object-defined error\r\r(For Developers: Use "
              u"ErrorHappend Event to Automate Error Handeling)\rIf you still have got a problem, "
              u"Contact your System Administrator");
    EXPECT_EQ(boxes_[1].text, u"Transaction Reverted");
    // Cancel goes through the ordinary undo, with its events, so the form ends in the browse
    // layout on B1, where the add began.
    EXPECT_EQ(Count("UndoRecAfter"), 1);
    EXPECT_EQ(Count("SaveRecAfter"), 0);
    EXPECT_TRUE(BrowseLayout());
    EXPECT_EQ(Query("SELECT count(*) FROM Branches"), "3") << "nothing half saved";
    EXPECT_EQ(Current(), "B1");
}

TEST_F(FailingSave, RetryLeavesTheEditPending) {
    AddWithoutName();
    answers_ = {platform::IDRETRY};
    Click(B::cmdSave);
    // Still nineteen after the user chose Retry: the answer does not start another round of
    // attempts but hands the edit back to be corrected.
    EXPECT_EQ(Count("ErrorHappend"), 19);
    EXPECT_TRUE(EditLayout());
    EXPECT_EQ(bar_->GetzUpdateMode(), zAdd);
    SetCurrent(u"BranchName", Variant(u"Found"));
    Click(B::cmdSave);
    EXPECT_TRUE(BrowseLayout());
    // The City typed before the failed save is written too, which shows that the pending record
    // survived the nineteen attempts.
    EXPECT_EQ(Query("SELECT City FROM Branches WHERE BranchName = 'Found'"), "Nowhere");
}

TEST_F(FailingSave, CancelOnTheFirstFailureUndoesAtOnce) {
    AddWithoutName();
    handlers_["ErrorHappend"] = [](std::span<Variant> a) {
        // Setting the third argument to zCancel ends the retries after the first failure and
        // undoes the add without asking the user.
        ASSERT_TRUE(a[2].AssignThrough(Variant(int32_t{zCancel})));
    };
    Click(B::cmdSave);
    EXPECT_EQ(Log(), "SaveRecBefore ErrorHappend UndoRecBefore UndoRecAfter");
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(BrowseLayout());
}

TEST_F(BarTest, ASaveOnALockedDatabaseSucceedsOnTheAutomaticRetry) {
    Start();
    Click(B::cmdEdit);
    SetCurrent(u"City", Variant(u"York"));
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the bar's save meets a locked
    // database. The edit must be under way before this line.
    Sql("BEGIN IMMEDIATE");
    Sql("UPDATE Branches SET City = 'theirs' WHERE id = 2");
    std::vector<int32_t> numbers;
    handlers_["ErrorHappend"] = [&](std::span<Variant> a) {
        numbers.push_back(a[1].Deref().I4());
        Sql("ROLLBACK");  // the other program lets go
    };
    Click(B::cmdSave);
    // A single entry means that the first attempt failed and the second went through, because the
    // handler released the lock between them.
    EXPECT_EQ(numbers, std::vector<int32_t>{3218});
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(BrowseLayout());
    // Record 2 reads C2, since the other transaction was rolled back along with its 'theirs'; the
    // bar's own change to record 1 remains.
    EXPECT_EQ(Query("SELECT group_concat(City) FROM Branches"), "York,C2,C3");
}

TEST_F(BarTest, AVetoedDeleteShowsTheHostsMessage) {
    Start();
    handlers_["QueryDelete"] = [](std::span<Variant> a) {
        ASSERT_TRUE(a[0].AssignThrough(Variant(false)));
        ASSERT_TRUE(a[1].AssignThrough(Variant(u"Branch has accounts")));
    };
    Click(B::cmdDelete);
    // The veto takes effect before DeleteRecBefore and before the confirmation, so the single box
    // is the handler's message.
    EXPECT_EQ(Log(), "QueryDelete");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, u"Branch has accounts");
    EXPECT_EQ(boxes_[0].caption, u"Not Deleted");
    EXPECT_EQ(boxes_[0].flags, platform::MB_OK | platform::MB_ICONINFORMATION);
    EXPECT_EQ(Query("SELECT count(*) FROM Branches"), "3");
}

// One deletion: how many records to start with, which to delete, what Current() gives afterwards
// and the names left in the table, joined by commas.
struct LandingCase {
    const char* name;
    int rows;
    int deleteAt;  // 1-based
    const char* lands;
    const char* left;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in
// failures instead of the struct's raw bytes. It must stay in the struct's namespace.
void PrintTo(const LandingCase& c, std::ostream* os) {
    *os << c.name;
}

class Landing : public BarTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(Landing, ADeletionLandsOnTheFirstRecordOrTheSecond) {
    const LandingCase& c = GetParam();
    Start(c.rows);
    // Start leaves the first record current, so record n is reached with n - 1 clicks: two for the
    // third record, none for the first.
    for (int i = 1; i < c.deleteAt; ++i) Click(B::cmdNext);
    log_.clear();
    // A message without a veto does not stop the deletion; it is shown once the record is gone, in
    // the second box.
    handlers_["QueryDelete"] = [](std::span<Variant> a) {
        ASSERT_TRUE(a[1].AssignThrough(Variant(u"Gone")));
    };
    answers_ = {platform::IDYES};
    Click(B::cmdDelete);
    EXPECT_EQ(Log(), "QueryDelete DeleteRecBefore DeleteRecAfter");
    EXPECT_EQ(Current(), c.lands);
    // In SQL group_concat over no rows gives NULL; coalesce turns it into the empty text that the
    // "Only" case expects.
    EXPECT_EQ(Query("SELECT coalesce(group_concat(BranchName), '') FROM Branches"), c.left);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, u"Gone");
    EXPECT_EQ(boxes_[1].caption, u"Deleted");
    EXPECT_EQ(boxes_[1].flags, platform::MB_OK | platform::MB_ICONSTOP);
}

// In the three cases with records left, the bar lands on the first of them, not on a neighbour:
// deleting B3 or B2 leads to B1, and deleting B1 leads to B2. The last argument names the cases,
// and GoogleTest requires such names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Rowpilot, Landing,
                         ::testing::Values(LandingCase{"Last", 3, 3, "B1", "B1,B2"},
                                           LandingCase{"Middle", 3, 2, "B1", "B1,B3"},
                                           LandingCase{"First", 3, 1, "B2", "B2,B3"},
                                           // The only record goes and leaves an empty recordset.
                                           LandingCase{"Only", 1, 1, "error 3021", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarTest, DeleteAsksUnlessToldNotToAndANoKeepsTheRecord) {
    Start();
    answers_ = {platform::IDNO};
    Click(B::cmdDelete);
    // DeleteRecBefore is raised before the question is answered, so a host must not take it as
    // proof that the record goes; DeleteRecAfter is missing after a No.
    EXPECT_EQ(Log(), "QueryDelete DeleteRecBefore");
    EXPECT_EQ(Query("SELECT count(*) FROM Branches"), "3");
    bar_->PutDeleteNotify(false);
    // The first deletion left its question in the list; without clearing it the next check would
    // fail.
    boxes_.clear();
    Click(B::cmdDelete);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Query("SELECT count(*) FROM Branches"), "2");
}

TEST_F(BarTest, ExitUndoesAPendingEditClosesTheRecordsetAndUnloadsTheForm) {
    Start();
    Click(B::cmdEdit);
    log_.clear();
    Click(B::cmdExit);
    // ExitMe comes first, then the pending edit is undone through the normal undo events. The
    // state checked next is 0, closed in ADO.
    EXPECT_EQ(Log(), "ExitMe UndoRecBefore UndoRecAfter");
    EXPECT_EQ(*host::GetProperty(recordset_.get(), u"State"), Variant(int32_t{0}));
    EXPECT_FALSE(form_.Loaded());
}

TEST_F(BarTest, ExitWhileBrowsingRaisesNoUndoEventsAndCanKeepTheRecordset) {
    Start();
    bar_->PutCloseRecsetOnExit(zNo);
    Click(B::cmdExit);
    EXPECT_EQ(Log(), "ExitMe");
    // State 1 is open in ADO: with zNo the form unloads but the recordset stays usable for the
    // host.
    EXPECT_EQ(*host::GetProperty(recordset_.get(), u"State"), Variant(int32_t{1}));
    EXPECT_FALSE(form_.Loaded());
}

TEST_F(BarTest, HotKeysActOnlyOnButtonsTheLayoutOffers) {
    Start();
    EXPECT_TRUE(form_.PressAccessKey(u's'));
    EXPECT_EQ(Log(), "") << "Save is hidden while browsing";
    form_.PressAccessKey(u'e');
    EXPECT_EQ(Log(), "EditRecClickBefore EditRecClickAfter");
    log_.clear();
    form_.PressAccessKey(u'x');
    form_.PressAccessKey(u'a');
    EXPECT_EQ(Log(), "") << "Delete is disabled and AddNew hidden while editing";
    form_.PressAccessKey(u'u');
    EXPECT_EQ(Log(), "UndoRecBefore UndoRecAfter");
    log_.clear();
    // The undo has brought back the browse layout, where a small "e" would start an edit; the
    // silence is therefore due to the capital letter and not to the layout.
    form_.PressAccessKey(u'E');
    EXPECT_EQ(Log(), "") << "the letters compare case-sensitively";
    // Both letters would act in this layout, "a" adding a record and "x" asking about a deletion,
    // so the empty log and the absence of boxes show that the switch works.
    bar_->PutHotKeys(false);
    form_.PressAccessKey(u'a');
    form_.PressAccessKey(u'x');
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(BarTest, AnUntrappedFailureOfAClickReachesTheRunTimesErrorBox) {
    Start();
    // Closing the recordset behind the bar's back makes the next move fail. The bar has no message
    // of its own for this, and the one box expected is the run time's, with the error number in
    // its text.
    ASSERT_TRUE(host::CallMethod(recordset_.get(), u"Close"));
    Click(B::cmdNext);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              u"Run-time error '3704':\r\rOperation is not allowed when the "
              u"object is closed.");
}

}  // namespace
}  // namespace rowpilot
