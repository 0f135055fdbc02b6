// Pictures: a data-entry form with the bar in its two layouts, and the
// instructions page, compared with checked-in PNG files.
#include <gtest/gtest.h>

#include "rowpilot/adv_bar.h"
#include "rowpilot/pp_nav.h"
#include "runtime/tests/golden.h"

namespace rowpilot {
namespace {

using runtimetest::MatchesGolden;

// Builds a new form and bar for each test, so the state one test leaves in the bar cannot show up
// in another's picture.
class Pictures : public ::testing::Test {
  protected:
    void SetUp() override {
        form_.SetCaption(u"Branches");
        form_.SetClientSize(4500, 1500);
        auto* label = *form_.Add<runtime::Label>(u"lblName");
        label->SetCaption(u"Branch:");
        label->Move(120, 180, 900, 255);
        auto* name = *form_.Add<runtime::TextBox>(u"txtBranchName");
        name->SetText(u"Main Street");
        name->Move(1080, 120, 3200, 315);
        auto* city = *form_.Add<runtime::TextBox>(u"txtCity");
        city->SetText(u"Leeds");
        city->Move(1080, 540, 3200, 315);
        bar_ = host::MakeObject<AdvBar>();
        auto* hosted = *form_.Add<runtime::HostedControl>(u"NavBar1");
        // The bar is attached before InitNew is called on its host. A failed assertion here ends
        // SetUp, and the test body is then not run.
        ASSERT_TRUE(hosted->Attach(bar_->Unknown()));
        ASSERT_TRUE(hosted->InitNew());
        hosted->Move(120, 1020, 4200, 400);
        form_.Show();
    }
    runtime::Form form_;
    host::ComPtr<AdvBar> bar_;
};

TEST_F(Pictures, TheBarInBothLayouts) {
    EXPECT_TRUE(MatchesGolden(form_.Picture(), "form_browse"));
    // The first picture has to be taken before these two calls, because they switch the same bar
    // to its other layout for the second.
    bar_->EnblDsbl();
    bar_->ShowHide();
    EXPECT_TRUE(MatchesGolden(form_.Picture(), "form_edit"));
}

TEST_F(Pictures, TheInstructionsPage) {
    PpNav page;
    EXPECT_EQ(page.Info().title, u"Instructions to use ");
    // The page is handed the bar before Activate, and the dialog is looked at only after it.
    page.SetObjects({host::ComPtr<host::IDispatch>(bar_->AsDispatch())});
    page.Activate();
    ASSERT_NE(page.dialog(), nullptr);
    runtime::Dialog& dialog = *page.dialog();
    std::vector<std::u16string> shown;
    // Collects label captions in the order of Controls(), so a changed order fails the comparison
    // just as a changed text does.
    for (runtime::Control* c : dialog.form().Controls())
        if (auto* l = dynamic_cast<runtime::Label*>(c)) shown.push_back(l->Caption());
    EXPECT_EQ(shown, PpNav::Texts());
    EXPECT_TRUE(MatchesGolden(dialog.form().Picture(), "ppnav"));
}

}  // namespace
}  // namespace rowpilot
