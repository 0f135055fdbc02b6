// Bound controls on the bar's form: a text box, a label, a combo box and a
// check box bound to the bar's recordset over a real database follow the
// bar through the records, hand their edits back on Save and on a move,
// drop them on Undo, and report a binding that cannot be made.
#include <span>

#include "bar_fixture.h"
#include "runtime/data_binding.h"

namespace rowpilot {
namespace {

using host::ComPtr;
using host::IDispatch;
using host::Variant;
using testing::BarTest;
using testing::Utf8;
using B = AdvBar;

// SetUp places four controls bound to NavBar1 on the unshown form, and StartWith then fills the
// table and shows it. Tests compare two views: Shown reads the controls, Row reads the stored
// record through the second connection. The label and the combo box share the City field, so a
// write from one can be seen in the other.
class BoundTest : public BarTest {
  protected:
    void SetUp() override {
        BarTest::SetUp();
        // The column must exist before Start opens the recordset, or chkOpen_ would have no field
        // to bind to.
        Sql("ALTER TABLE Branches ADD COLUMN IsOpen INTEGER");
        txtName_ = Bound<runtime::TextBox>(u"txtName", u"NavBar1", u"BranchName");
        lblCity_ = Bound<runtime::Label>(u"lblCity", u"NavBar1", u"City");
        cboCity_ = Bound<runtime::ComboBox>(u"cboCity", u"NavBar1", u"City");
        chkOpen_ = Bound<runtime::CheckBox>(u"chkOpen", u"NavBar1", u"IsOpen");
    }

    // Before the form runs, a source or field name is accepted without being looked up, so this
    // also succeeds for names that do not exist; BadBindingTest relies on that. The check comes
    // when the form loads.
    template <class T>
    T* Bound(std::u16string name, std::u16string source, std::u16string field) {
        T* control = *form_.Add<T>(std::move(name));
        EXPECT_TRUE(control->Binding()->SetDataSource(std::move(source)));
        EXPECT_TRUE(control->Binding()->SetDataField(std::move(field)));
        return control;
    }
    // Inserts the rows (each "'name', 'city' or NULL, IsOpen") and starts.
    void StartWith(std::initializer_list<const char*> rows) {
        // Each string is pasted into VALUES as it stands, so it must hold three SQL literals, text
        // in single quotes.
        for (const char* row : rows)
            Sql(std::string("INSERT INTO Branches (BranchName, City, IsOpen) VALUES (") + row +
                ")");
        // Passing 0 adds none of the fixture's own branches, so the ids follow the order of the
        // list.
        Start(0);
    }
    // What the four bound controls show: text|label|combo|check.
    std::string Shown() const {
        return Utf8(txtName_->Text()) + "|" + Utf8(lblCity_->Caption()) + "|" +
               Utf8(cboCity_->Text()) + "|" + std::to_string(chkOpen_->Value());
    }
    // In SQL, joining Null to a string gives Null, which Query would return as an empty string;
    // IFNULL keeps the rest of the row readable. A Null city looks like an empty one here, while a
    // Null IsOpen reads as the word Null.
    std::string Row(int id) {
        return Query(
            "SELECT BranchName || '|' || IFNULL(City, '') || '|' || IFNULL(IsOpen, 'Null') "
            "FROM Branches WHERE id = " +
            std::to_string(id));
    }
    // Replaces the text box's text as a person types it.
    void Retype(runtime::TextBox& box, std::u16string_view text) {
        // The click gives the box the focus that the typed keys go to. Tests call this after Edit
        // or Add New.
        ASSERT_TRUE(form_.Click(box));
        box.SetSelStart(0);
        // Selecting the whole text makes the first typed character replace it; without this the
        // new text would be added to the old.
        box.SetSelLength(static_cast<int32_t>(box.Text().size()));
        form_.Type(text);
    }

    // A click at the middle of the bar's button, as a person makes it on
    // the form's window.
    bool ClickAtButton(B::Button b) {
        // The button's rectangle is relative to the bar, the bar's to the form's client area, and
        // the origin puts that area on the screen. With an origin of 100, a bar at 10 and a button
        // from 20 to 60, the click lands at x = 100 + 10 + 40 = 150.
        const platform::RECT bar = hosted_->PixelRect(), button = bar_->ButtonAt(b).PixelRect();
        const platform::POINT origin = form_.ClientOriginPixels();
        return form_.ClickAt(origin.x + bar.left + (button.left + button.right) / 2,
                             origin.y + bar.top + (button.top + button.bottom) / 2);
    }

    runtime::TextBox* txtName_ = nullptr;
    runtime::Label* lblCity_ = nullptr;
    runtime::ComboBox* cboCity_ = nullptr;
    runtime::CheckBox* chkOpen_ = nullptr;
};

TEST_F(BoundTest, TheBoundControlsFollowTheBarAndTheRecordsetThroughTheRecords) {
    // The third row has a Null city and a number other than 0 and 1; the fourth has a Null IsOpen,
    // which shows as an unchecked box just like a stored 0.
    StartWith({"'B1', 'C1', 1", "'B2', 'C2', 0", "'B3', NULL, 7", "'B4', 'C4', NULL"});
    EXPECT_EQ(Shown(), "B1|C1|C1|1");
    ASSERT_TRUE(ClickAtButton(B::cmdNext));
    EXPECT_EQ(Shown(), "B2|C2|C2|0");
    Click(B::cmdNext);
    EXPECT_EQ(Shown(), "B3|||1") << "Null shows empty; any number but 0 checks the box";
    Click(B::cmdLast);
    EXPECT_EQ(Shown(), "B4|C4|C4|0");
    Click(B::cmdNext);
    EXPECT_EQ(Shown(), "B4|C4|C4|0") << "Next on the last record stays there";
    Click(B::cmdPrev);
    EXPECT_EQ(Shown(), "B3|||1");
    Click(B::cmdTop);
    EXPECT_EQ(Shown(), "B1|C1|C1|1");
    ASSERT_TRUE(host::CallMethod(recordset_.get(), u"MoveLast"));
    EXPECT_EQ(Shown(), "B4|C4|C4|0") << "a move from code is followed too";
    // Showing a record must not mark a control as changed, since changed controls are written on
    // the next move: the 7 in the third row would then risk being stored as the 1 its check box
    // shows. The label is left out because it is never written.
    for (runtime::Control* c :
         {static_cast<runtime::Control*>(txtName_), static_cast<runtime::Control*>(cboCity_),
          static_cast<runtime::Control*>(chkOpen_)})
        EXPECT_FALSE(c->Binding()->DataChanged()) << Utf8(c->Name());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(BoundTest, AnEditTypedInTheFormIsSavedAndAnUndoneOneIsDropped) {
    StartWith({"'B1', 'C1', 1", "'B2', 'C2', 0"});
    Click(B::cmdEdit);
    Retype(*txtName_, u"Brook");
    // The box starts checked, so one click makes it 0, the value Row expects after Save.
    ASSERT_TRUE(form_.Click(*chkOpen_));
    // The controls are bound to the bar, so a change to one of its other properties must not make
    // them reload the record over the typed text.
    bar_->PutHotKeys(true);  // another of the bar's properties changes
    EXPECT_EQ(Utf8(txtName_->Text()), "Brook") << "the edit stays";
    EXPECT_TRUE(txtName_->Binding()->DataChanged());
    EXPECT_EQ(Row(1), "B1|C1|1") << "nothing is written before Save";
    Click(B::cmdSave);
    EXPECT_TRUE(BrowseLayout());
    EXPECT_EQ(Row(1), "Brook|C1|0");
    EXPECT_EQ(Shown(), "Brook|C1|C1|0");
    EXPECT_FALSE(txtName_->Binding()->DataChanged());

    Click(B::cmdEdit);
    Retype(*txtName_, u"Zed");
    // This click turns the stored 0 into a pending 1, so the 0 expected after Undo proves the
    // check box was reset as well as the text.
    ASSERT_TRUE(form_.Click(*chkOpen_));
    Click(B::cmdUndo);
    EXPECT_EQ(Shown(), "Brook|C1|C1|0") << "Undo shows the record as it is stored";
    EXPECT_EQ(Row(1), "Brook|C1|0");
    // A move writes changed controls, so a mark that survived Undo would show up in the stored row
    // here.
    Click(B::cmdNext);
    EXPECT_EQ(Row(1), "Brook|C1|0") << "the dropped edit is not written by a later move";
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(BoundTest, AChangedControlIsWrittenWhenTheRecordChanges) {
    StartWith({"'B1', 'C1', 1", "'B2', 'C2', 0"});
    // Setting the text from code counts as a change just like typing, even though Edit was never
    // clicked.
    txtName_->SetText(u"Renamed");
    ASSERT_TRUE(cboCity_->SetText(u"Elsewhere"));
    // The label is bound to the same field as the combo box. Row 1 must end with the combo's
    // Elsewhere, and the label picks that up when the bar comes back.
    lblCity_->SetCaption(u"not written: a label only shows");
    Click(B::cmdNext);
    EXPECT_EQ(Row(1), "Renamed|Elsewhere|1");
    EXPECT_EQ(Shown(), "B2|C2|C2|0");
    Click(B::cmdTop);
    EXPECT_EQ(Shown(), "Renamed|Elsewhere|Elsewhere|1");
}

TEST_F(BoundTest, ANewRecordStartsEmptyAndIsInsertedWithItsBoundValues) {
    StartWith({"'B1', 'C1', 0"});
    Click(B::cmdAddNew);
    EXPECT_EQ(Shown(), "|||0");
    Retype(*txtName_, u"B9");
    ASSERT_TRUE(form_.Click(*chkOpen_));
    Click(B::cmdSave);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Branches"), "2");
    // The only row so far has id 1, so the inserted one gets id 2. The city was never filled in.
    EXPECT_EQ(Row(2), "B9||1");
    EXPECT_EQ(Shown(), "B9|||1") << "the bar stays on the saved record";

    // The second add starts from B9, so Undo has to return there and not to the first record.
    Click(B::cmdAddNew);
    Retype(*txtName_, u"Gone");
    Click(B::cmdUndo);
    EXPECT_EQ(Shown(), "B9|||1") << "back on the record current before the add";
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Branches"), "2");
}

TEST_F(BoundTest, ADeletedRecordGivesWayToTheOneTheBarLandsOn) {
    StartWith({"'B1', 'C1', 1", "'B2', 'C2', 0", "'B3', 'C3', 1"});
    Click(B::cmdLast);
    // No answer is queued, so any box the delete raises gets its default button. Deleting the last
    // record, B3, lands on B1; deleting B1 then lands on B2, the only one left.
    Click(B::cmdDelete);
    EXPECT_EQ(Shown(), "B1|C1|C1|1");
    Click(B::cmdDelete);
    EXPECT_EQ(Shown(), "B2|C2|C2|0");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Branches"), "1");
}

TEST_F(BoundTest, AnotherRecordsetForTheBarIsFollowedAndAFailedWriteStopsTheMove) {
    StartWith({"'B1', 'C1', 1", "'B2', 'C2', 0", "'B3', 'C3', 1"});
    ComPtr<IDispatch> query = *host::CreateObject(u"ADODB.Recordset");
    // The query starts at id 2, so its first record, B2, cannot be mistaken for B1, where the
    // first recordset stands.
    ASSERT_TRUE(host::CallMethod(
        query.get(), u"Open",
        {Variant(u"SELECT * FROM Branches WHERE id >= 2 ORDER BY id"), Variant(connection_)}));
    ASSERT_TRUE(bar_->PutRefRecSet(query));
    EXPECT_EQ(Shown(), "B2|C2|C2|0") << "the new recordset's current record";
    ASSERT_TRUE(host::CallMethod(recordset_.get(), u"MoveLast"));
    EXPECT_EQ(Shown(), "B2|C2|C2|0") << "the old recordset is no longer followed";

    // A query's rows cannot be changed: the write fails and the move with it.
    txtName_->SetText(u"Edited");
    Click(B::cmdNext);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              u"Run-time error '3712':\r\rOperation has been cancelled by the user.");
    // The edit and its changed mark both survive the cancelled move, so the user can still correct
    // or undo it.
    EXPECT_EQ(Utf8(txtName_->Text()), "Edited");
    EXPECT_TRUE(txtName_->Binding()->DataChanged());
    EXPECT_EQ(Row(2), "B2|C2|0");
}

TEST_F(BoundTest, ABindingSetOnARunningFormIsCheckedAndAFailedOneChangesNothing) {
    StartWith({"'B1', 'C1', 1", "'B2', 'C2', 0"});
    runtime::DataBinding& binding = *txtName_->Binding();
    // The edit is pending before the bad names are tried, so a refused call that reloaded or
    // unbound the box would lose it.
    txtName_->SetText(u"Pending");
    // On a running form the name is checked at once and the error goes back to the caller; the
    // empty box list at the end shows that no message box appears as well.
    host::Status unknown = binding.SetDataField(u"Nmae");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().number, 545);
    EXPECT_EQ(unknown.error().description, u"Unable to bind to field or DataMember: 'Nmae'");
    EXPECT_EQ(binding.DataField(), u"BranchName");
    host::Status missing = binding.SetDataSource(u"NavBar2");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().number, 380);
    EXPECT_EQ(binding.DataSource(), u"NavBar1");
    EXPECT_EQ(Utf8(txtName_->Text()), "Pending");
    EXPECT_TRUE(binding.DataChanged());
    Click(B::cmdNext);
    EXPECT_EQ(Row(1), "Pending|C1|1") << "the binding and its pending edit still stand";
    EXPECT_EQ(Utf8(txtName_->Text()), "B2");

    // The bar is on the second record with no edit pending, so the box changes from B2 to C2
    // without a move.
    ASSERT_TRUE(binding.SetDataField(u"City"));
    EXPECT_EQ(Utf8(txtName_->Text()), "C2") << "a new field shows at once";
    ASSERT_TRUE(binding.SetDataSource(u""));
    Click(B::cmdTop);
    EXPECT_EQ(Utf8(txtName_->Text()), "C2") << "an unbound box keeps its text";
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(BoundTest, ARecordsetWithoutTheFieldLeavesTheControlUnbound) {
    StartWith({"'B1', 'C1', 1", "'B2', 'C2', 0"});
    ComPtr<IDispatch> cities = *host::CreateObject(u"ADODB.Recordset");
    ASSERT_TRUE(host::CallMethod(cities.get(), u"Open",
                                 {Variant(u"SELECT City FROM Branches"), Variant(connection_)}));
    ASSERT_TRUE(bar_->PutRefRecSet(cities));
    // The new recordset has only City. BranchName and IsOpen cannot be found, while the label and
    // the combo box stay bound.
    ASSERT_EQ(boxes_.size(), 2u) << "one for the text box, one for the check box";
    EXPECT_EQ(boxes_[0].text,
              u"Run-time error '545':\r\rUnable to bind to field or DataMember: 'BranchName'");
    Click(B::cmdNext);
    // Two records are mixed here: the text box and the check box still show the first record of
    // the old recordset, the label and the combo box the second of the new one.
    EXPECT_EQ(Shown(), "B1|C2|C2|1") << "the unbound controls keep what they showed";
}

// The label becomes part of the test's name, so it must be unique and hold only letters and
// digits. The box field is the complete message text, line breaks included.
struct BadBinding {
    const char* label;
    const char16_t* source;
    const char16_t* field;
    const char16_t* box;
};

class BadBindingTest : public BoundTest, public ::testing::WithParamInterface<BadBinding> {};

// A binding that cannot be made when the form loads is reported in the
// run time's error box; the control stays empty and the others work.
TEST_P(BadBindingTest, IsReportedWhenTheFormLoadsAndLeavesTheControlUnbound) {
    // Added before StartWith shows the form, so the bad binding is found during loading.
    runtime::TextBox* bad = Bound<runtime::TextBox>(u"txtBad", GetParam().source, GetParam().field);
    StartWith({"'B1', 'C1', 1", "'B2', 'C2', 0"});
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, GetParam().box);
    Click(B::cmdNext);
    EXPECT_EQ(Utf8(bad->Text()), "");
    EXPECT_EQ(Shown(), "B2|C2|C2|0");
    // The count is unchanged after the move: a failed binding is reported once, not again for each
    // record.
    EXPECT_EQ(boxes_.size(), 1u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Bindings, BadBindingTest,
    ::testing::Values(
        BadBinding{"UnknownField", u"NavBar1", u"Nmae",
                   u"Run-time error '545':\r\rUnable to bind to field or DataMember: 'Nmae'"},
        BadBinding{"MissingSource", u"NavBar9", u"City",
                   u"Run-time error '380':\r\rInvalid property value: txtBad.DataSource "
                   u"'NavBar9' names no control of the form"},
        BadBinding{"SourceThatIsNoDataSource", u"txtCity", u"City",
                   u"Run-time error '380':\r\rInvalid property value: txtBad.DataSource "
                   u"'txtCity' is no data source"}),
    [](const ::testing::TestParamInfo<BadBinding>& info) { return std::string(info.param.label); });
// clang-format on

}  // namespace
}  // namespace rowpilot
