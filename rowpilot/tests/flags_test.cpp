// The form-control sweeps over a form with one control per flag
// combination: what each control's Tag makes of it while browsing, after the
// add sweep and after the edit sweep, and whether it takes the focus.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "rowpilot/adv_bar.h"

namespace rowpilot {
namespace {

// One row both builds a control and states what to expect of it. A tag works as a set of letters:
// A-Z and !A both take in O and F, so those controls keep their enabling and take the focus, while
// lower-case fn matches no flag and behaves like a plain control. O leaves the host's enabling
// alone and does not turn a control on, as the disabled txtAO shows.
struct FlagRow {
    const char16_t* name;
    const char16_t* tag;
    bool startsEnabled;
    bool browse, add, edit;
    bool focusOnAdd, focusOnEdit;
    const char16_t* tagAfterShow;
};

// clang-format off
const FlagRow kRows[] = {
    // name              tag    starts browse add    edit   focus add/edit  tag after show
    {u"txtPlain",        u"",    true,  false, true,  true,  false, false, u""},
    {u"txtA",            u"A",   true,  false, false, false, false, false, u"A"},
    {u"txtN",            u"N",   true,  false, true,  false, false, false, u"N"},
    {u"txtO",            u"O",   true,  true,  true,  true,  false, false, u"O"},
    {u"txtF",            u"F",   true,  false, true,  true,  true,  true,  u"F"},
    {u"txtFN",           u"FN",  true,  false, true,  false, true,  false, u"FN"},
    {u"txtAO",           u"AO",  false, false, false, false, false, false, u"AO"},
    {u"txtLower",        u"fn",  true,  false, true,  true,  false, false, u"fn"},
    {u"txtRange",        u"A-Z", true,  true,  true,  true,  true,  true,  u"A-Z"},
    {u"txtNotA",         u"!A",  true,  true,  true,  true,  true,  true,  u"!A"},
    {u"txtBranchName",   u"",    true,  true,  true,  true,  false, false, u"O"},
    {u"NavBar1",         u"",    true,  true,  true,  true,  false, false, u"O"},
};
// clang-format on

void PrintTo(const FlagRow& r, std::ostream* os) {
    *os << platform::Utf16ToUtf8(r.name);
}

// Every test gets the whole form with a control for each row, because a sweep works on all of them
// at once; the parameter only selects the row that is examined. Showing the form already locks the
// controls for browsing, so tests start from that state.
class FlagTable : public ::testing::TestWithParam<FlagRow> {
  protected:
    void SetUp() override {
        // The controls are added in table order, which is the order the focus pass visits them in,
        // so moving a row can change which control ends up with the focus.
        for (const FlagRow& row : kRows) {
            runtime::Control* c;
            if (std::u16string_view(row.name) == u"NavBar1") {
                auto* hosted = *form_.Add<runtime::HostedControl>(row.name);
                bar_ = host::MakeObject<AdvBar>();
                ASSERT_TRUE(hosted->Attach(bar_->Unknown()));
                ASSERT_TRUE(hosted->InitNew());
                c = hosted;
            } else {
                c = *form_.Add<runtime::TextBox>(row.name);
            }
            c->SetTag(row.tag);
            c->SetEnabled(row.startsEnabled);
            c->events.GotFocus = [this, name = std::u16string(row.name)] {
                focused_.push_back(name);
            };
        }
        // The O tag keeps this button enabled in every state and out of the focus pass, so it can
        // always take the focus first.
        neutral_ = *form_.Add<runtime::CommandButton>(u"cmdOk");
        neutral_->SetTag(u"O");
        form_.Show();
    }
    // Needs a parameter, so only the TEST_P tests may call this or SweepAndFocus; the TEST_F tests
    // look controls up by name.
    runtime::Control& Mine() { return *form_.Find(GetParam().name); }
    // Runs a sweep and its focus pass from a neutral focus; whether this
    // row's control took the focus on the way.
    bool SweepAndFocus(int16_t x) {
        // Starting elsewhere makes sure that a control which already had the focus gets it anew
        // and is logged. Passing 0 runs the add sweep, 1 the edit sweep.
        EXPECT_TRUE(form_.SetFocusTo(neutral_));
        focused_.clear();
        EXPECT_TRUE(bar_->EnableControlInParent(x));
        EXPECT_TRUE(bar_->GetMyFocus());
        // The log is searched instead of the active control, because a later flagged control takes
        // the focus away again.
        return std::find(focused_.begin(), focused_.end(), GetParam().name) != focused_.end();
    }

    runtime::Form form_;
    host::ComPtr<AdvBar> bar_;
    runtime::CommandButton* neutral_ = nullptr;
    std::vector<std::u16string> focused_;
};

TEST_P(FlagTable, EachTagGivesItsStatesAndFocus) {
    const FlagRow& row = GetParam();
    EXPECT_EQ(Mine().Tag(), row.tagAfterShow);
    EXPECT_EQ(Mine().Enabled(), row.browse) << "browsing";
    EXPECT_EQ(SweepAndFocus(0), row.focusOnAdd) << "focus on add";
    EXPECT_EQ(Mine().Enabled(), row.add) << "after the add sweep";
    // Back to browsing between the sweeps, or txtN, which add enables, would still be enabled when
    // the edit result is checked.
    ASSERT_TRUE(bar_->DisableControlInParent());
    EXPECT_EQ(Mine().Enabled(), row.browse) << "browsing again";
    EXPECT_EQ(SweepAndFocus(1), row.focusOnEdit) << "focus on edit";
    EXPECT_EQ(Mine().Enabled(), row.edit) << "after the edit sweep";
    // Showing again locks the controls again and adds no second "O".
    form_.Hide();
    form_.Show();
    EXPECT_EQ(Mine().Tag(), row.tagAfterShow);
    EXPECT_EQ(Mine().Enabled(), row.browse);
}

// The control names become test names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Rowpilot, FlagTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return platform::Utf16ToUtf8(info.param.name); });

TEST_F(FlagTable, TheLastFocusedControlInFormOrderKeepsTheFocus) {
    ASSERT_TRUE(bar_->EnableControlInParent(0));
    // On add, txtF, txtFN, txtRange and txtNotA take the focus one after another, and the last one
    // keeps it.
    ASSERT_TRUE(bar_->GetMyFocus());
    EXPECT_EQ(form_.ActiveControl(), form_.Find(u"txtNotA"));
}

TEST_F(FlagTable, AnUnknownSweepChangesNothingAndAnAlwaysDisabledControlKeepsTheHostsEnabling) {
    std::vector<bool> before;
    for (runtime::Control* c : form_.Controls()) before.push_back(c->Enabled());
    // A value other than 0 and 1 still reports success; it just touches no control.
    ASSERT_TRUE(bar_->EnableControlInParent(2));
    std::vector<bool> after;
    for (runtime::Control* c : form_.Controls()) after.push_back(c->Enabled());
    EXPECT_EQ(before, after);

    runtime::Control* always = form_.Find(u"txtA");
    // Showing the form disabled this control and the enabling sweeps pass it over, so it stays as
    // the host sets it until the next disabling sweep.
    always->SetEnabled(true);
    ASSERT_TRUE(bar_->EnableControlInParent(0));
    ASSERT_TRUE(bar_->EnableControlInParent(1));
    EXPECT_TRUE(always->Enabled());
    ASSERT_TRUE(bar_->DisableControlInParent());
    EXPECT_FALSE(always->Enabled());
}

TEST_F(FlagTable, AFlaggedControlThatCannotTakeTheFocusEndsTheSweepWithItsError) {
    // txtF is the first control the focus pass wants, and a hidden control cannot take the focus,
    // so the pass ends there.
    form_.Find(u"txtF")->SetVisible(false);
    ASSERT_TRUE(bar_->EnableControlInParent(0));
    host::Status focus = bar_->GetMyFocus();
    ASSERT_FALSE(focus);
    EXPECT_EQ(focus.error().number, host::kErrInvalidCall);
    EXPECT_NE(form_.ActiveControl(), form_.Find(u"txtNotA")) << "later members are not visited";
}

TEST_F(FlagTable, ABarWhoseNameLacksALetterLocksItselfLikeAnyControl) {
    auto other = host::MakeObject<AdvBar>();
    // The name decides, not the kind of control: this one hosts the same bar as NavBar1 but is
    // disabled and gets no O tag.
    auto* hosted = *form_.Add<runtime::HostedControl>(u"NavBx2");
    ASSERT_TRUE(hosted->Attach(other->Unknown()));
    ASSERT_TRUE(bar_->DisableControlInParent());
    EXPECT_FALSE(hosted->Enabled());
    EXPECT_EQ(hosted->Tag(), u"");
}

}  // namespace
}  // namespace rowpilot
