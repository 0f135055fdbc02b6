// Property pages: the page protocol on several selected controls, the
// standard colour and font pages, and the frame with its buttons.
#include <gtest/gtest.h>

#include "host/interface_builder.h"
#include "runtime/property_page.h"
#include "runtime/tests/golden.h"

namespace {

using namespace runtime;

// A control's automation face, as the pages see it.
class Gauge : public host::DispatchObject<Gauge> {
  public:
    // Tells automation which names and ids lead to which accessors. The pages know a gauge only
    // through this table, so a property left out of it can't be shown or stored by them. The Get
    // and Put of a property share one id.
    static const host::InterfaceInfo& Interface() {
        using host::Arg;
        // Built on the first call and shared by every gauge afterwards, so the returned reference
        // stays valid. The ids -501 and -512 are the standard ones for BackColor and Font.
        static const host::InterfaceInfo info =
            host::InterfaceBuilder<Gauge>(u"IGauge",
                                          host::Guid("{22222222-3333-4444-5555-666666666666}"))
                .Get(u"DigitsTotal", 1, &Gauge::GetDigits)
                .Put(u"DigitsTotal", 1, &Gauge::PutDigits, {Arg(u"v")})
                .Get(u"ShowLeadingZeros", 2, &Gauge::GetZeros)
                .Put(u"ShowLeadingZeros", 2, &Gauge::PutZeros, {Arg(u"v")})
                .Get(u"Style", 3, &Gauge::GetStyle)
                .Put(u"Style", 3, &Gauge::PutStyle, {Arg(u"v")})
                .Get(u"BackColor", -501, &Gauge::GetBack)
                .Put(u"BackColor", -501, &Gauge::PutBack, {Arg(u"v")})
                .Get(u"ActiveColor", 6, &Gauge::GetActive)
                .Put(u"ActiveColor", 6, &Gauge::PutActive, {Arg(u"v")})
                .Get(u"Font", -512, &Gauge::GetFont)
                .Put(u"Font", -512, &Gauge::PutFont, {Arg(u"v")})
                .Build();
        return info;
    }
    // The tests lean on these defaults: 8 digits show that a page wasn't stored, a zero back
    // colour is found as Black, and 0xFF shows that the active colour wasn't written.
    int32_t digits = 8, style = 0, back = 0, active = 0xFF;
    bool zeros = false;
    host::ComPtr<Font> font = host::MakeObject<Font>();
    int32_t GetDigits() { return digits; }
    void PutDigits(int32_t v) { digits = v; }
    bool GetZeros() { return zeros; }
    void PutZeros(bool v) { zeros = v; }
    int32_t GetStyle() { return style; }
    void PutStyle(int32_t v) { style = v; }
    int32_t GetBack() { return back; }
    void PutBack(int32_t v) { back = v; }
    int32_t GetActive() { return active; }
    void PutActive(int32_t v) { active = v; }
    host::ComPtr<host::IDispatch> GetFont() {
        return host::ComPtr<host::IDispatch>(font->AsDispatch());
    }
    // Keeps a clone, so later changes to the caller's font don't reach this gauge, and each
    // successful put leaves a different font object behind. A null or an object that isn't a Font
    // is refused with a type mismatch, and the old font stays.
    host::Status PutFont(host::ComPtr<host::IDispatch> v) {
        auto* given = dynamic_cast<Font*>(v.get());
        if (!given) return host::RuntimeError(host::kErrTypeMismatch);
        font = given->Clone();
        return {};
    }
};

// A general page as the display controls describe theirs.
class GeneralPage : public PropertyPage {
  public:
    GeneralPage()
        : PropertyPage(PageInfo{u"General", u"General Properties", u"GenProp"}, Describe()) {}
    // Static, because the constructor calls it for the base class's argument, before the page
    // itself exists.
    static DialogTemplate Describe() {
        DialogTemplate t;
        t.cx = 253;
        t.cy = 121;
        using K = DialogItemKind;
        // Fill and Store find their items by the ids 202, 201 and 208, so these have to agree in
        // all three places. The labels are never looked up and share -1.
        t.items = {{-1, K::Label, u"Digits Total", 28, 18, 36, 8},
                   {202, K::Edit, u"", 68, 16, 40, 12},
                   {201, K::CheckBox, u"Show Leading Zeros", 87, 71, 81, 10},
                   {-1, K::Label, u"Style", 24, 40, 16, 8},
                   {208, K::DropDownCombo, u"", 51, 38, 98, 46, true}};
        return t;
    }

  protected:
    // Shows one object's values. A Style beyond the two entries leaves the combo without a
    // selection, which reads back as -1.
    void Fill(Dialog& d, host::IDispatch* object) override {
        d.SetItemInt(202, host::GetProperty(object, u"DigitsTotal")->I4());
        d.Check(201, host::GetProperty(object, u"ShowLeadingZeros")->Bool() != 0);
        d.FillCombo(208, {u"0 - Rounded", u"1 - Rectangular"});
        d.SelectComboItem(208, host::GetProperty(object, u"Style")->I4());
    }
    // Writes all three properties whether or not they were edited, so applying the page to several
    // controls makes them alike. A refused write is ignored and the remaining ones still go ahead.
    void Store(Dialog& d, host::IDispatch* object) override {
        (void)host::PutProperty(object, u"DigitsTotal", host::Variant(d.GetItemInt(202)));
        (void)host::PutProperty(object, u"ShowLeadingZeros", host::Variant(d.IsChecked(201)));
        (void)host::PutProperty(object, u"Style", host::Variant(d.Combo(208)->ListIndex()));
    }
};

// Two gauges with different values, to tell which one a page shows and which ones it writes. The
// order in objects_ matters: b_ comes last, and its values are the ones displayed. Its style 7 is
// deliberately outside the page's two-entry list.
class PageTest : public ::testing::Test {
  protected:
    PageTest() : a_(host::MakeObject<Gauge>()), b_(host::MakeObject<Gauge>()) {
        b_->digits = 5;
        b_->style = 7;
        objects_ = {host::ComPtr<host::IDispatch>(a_->AsDispatch()),
                    host::ComPtr<host::IDispatch>(b_->AsDispatch())};
    }
    host::ComPtr<Gauge> a_, b_;
    std::vector<host::ComPtr<host::IDispatch>> objects_;
};

TEST_F(PageTest, ActivateShowsTheLastControlChangeMarksDirtyApplyWritesEach) {
    GeneralPage page;
    std::vector<uint32_t> statuses;
    page.SetPageSite([&](uint32_t s) { statuses.push_back(s); });
    page.SetObjects(objects_);
    page.Activate();
    Dialog& d = *page.dialog();
    EXPECT_EQ(d.GetItemInt(202), 5) << "the last selected control's values";
    EXPECT_EQ(d.Combo(208)->ListIndex(), -1) << "7 is outside the list";
    EXPECT_FALSE(page.IsPageDirty());
    Form& f = d.form();
    f.Show();
    ASSERT_TRUE(d.Item(202)->SetFocus().ok());
    // Moves the caret behind the 5, so the typing makes "5xy", which isn't a number.
    f.PressKey(vbKeyEnd);
    f.Type(u"x");
    f.Type(u"y");
    EXPECT_TRUE(page.IsPageDirty());
    EXPECT_EQ(statuses, (std::vector<uint32_t>{PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE}))
        << "only the first change is reported";
    // Stores the page into both gauges and clears the dirty mark; that is why the click further
    // down is reported as a second change.
    page.Apply();
    EXPECT_FALSE(page.IsPageDirty());
    EXPECT_EQ(a_->digits, 0) << "not a number reads as 0";
    EXPECT_EQ(b_->digits, 0);
    EXPECT_EQ(a_->style, -1) << "no selection gives -1";
    f.Click(*d.Item(201));
    EXPECT_EQ(statuses.size(), 2u) << "a change after apply is reported again";
}

TEST_F(PageTest, ColorPageEditsTheNamedColourProperties) {
    // The high bit marks a system colour and the low byte is its index, 5. Only b_ gets it, so a_
    // still has 0xFF to compare with at the end.
    b_->active = 0x80000005;
    StandardColorPage page({u"BackColor", u"ActiveColor"});
    page.SetObjects(objects_);
    page.Activate();
    Dialog& d = *page.dialog();
    EXPECT_EQ(*d.List(StandardColorPage::kPalette)->List(0), u"Black");
    EXPECT_EQ(d.List(StandardColorPage::kPalette)->ListIndex(), 0) << "BackColor is black";
    Form& f = d.form();
    f.Show();
    ASSERT_TRUE(d.List(StandardColorPage::kPalette)->ClickItem(9).ok());  // Red
    EXPECT_TRUE(page.IsPageDirty());
    ASSERT_TRUE(d.List(StandardColorPage::kProperty)->ClickItem(1).ok());
    EXPECT_EQ(d.Combo(StandardColorPage::kColorSet)->ListIndex(), 1) << "a system colour";
    EXPECT_EQ(d.List(StandardColorPage::kPalette)->ListIndex(), 5) << "Window Background";
    page.Apply();
    // Red is 0x0000FF because the lowest byte of a colour holds red.
    EXPECT_EQ(a_->back, 0x0000FF);
    EXPECT_EQ(b_->back, 0x0000FF);
    // Had the page written ActiveColor as well, a_ would now hold the system colour shown from b_.
    EXPECT_EQ(a_->active, 0xFF) << "untouched properties are not written";
}

TEST_F(PageTest, FontPageGivesEachControlANewFont) {
    a_->font->SetName(u"Arial");
    StandardFontPage page({u"Font"});
    page.SetObjects({objects_[0]});
    page.Activate();
    Dialog& d = *page.dialog();
    EXPECT_EQ(d.GetItemText(StandardFontPage::kFace), u"Arial");
    EXPECT_EQ(d.GetItemText(StandardFontPage::kSize), u"8.25");
    // PutFont clones the new font while the old one is still held, so the two can't share an
    // address and comparing pointers is meaningful.
    Font* before = a_->font.get();
    d.form().Show();
    d.form().Click(*d.Item(StandardFontPage::kBold));
    page.Apply();
    EXPECT_NE(a_->font.get(), before);
    EXPECT_TRUE(a_->font->Bold());
    EXPECT_EQ(a_->font->Name(), u"Arial");
}

TEST_F(PageTest, FrameShowsPagesInOrderWithApplyAndHelp) {
    std::vector<std::unique_ptr<PropertyPage>> pages;
    pages.push_back(std::make_unique<GeneralPage>());
    pages.push_back(std::make_unique<StandardColorPage>(
        std::vector<std::u16string>{u"BackColor", u"ActiveColor"}));
    pages.push_back(std::make_unique<StandardFontPage>(std::vector<std::u16string>{u"Font"}));
    // The frame takes over the pages and keeps their order, so Page(1) below is the colour page.
    PropertyPageFrame frame(u"Gauge Properties", objects_, std::move(pages));
    EXPECT_EQ(frame.PageCount(), 3u);
    EXPECT_EQ(frame.Page(1).Info().title, u"Color");
    EXPECT_FALSE(frame.ApplyEnabled());
    EXPECT_TRUE(frame.HelpEnabled()) << "the general page names a help file";
    EXPECT_TRUE(runtimetest::MatchesGolden(frame.Picture(), "property_frame"));
    frame.SelectPage(1);
    EXPECT_FALSE(frame.HelpEnabled());
    Dialog& colors = *frame.Page(1).dialog();
    ASSERT_TRUE(colors.List(StandardColorPage::kPalette)->ClickItem(15).ok());  // White
    EXPECT_TRUE(frame.ApplyEnabled());
    EXPECT_TRUE(frame.form().Get<CommandButton>(u"cmdApply")->Enabled());
    // OK applies the changes and closes the frame, with no separate click on Apply.
    frame.form().Click(*frame.form().Get<CommandButton>(u"cmdOK"));
    EXPECT_TRUE(frame.Closed());
    EXPECT_EQ(a_->back, 0xFFFFFF);
    EXPECT_EQ(b_->back, 0xFFFFFF);
    // The general page was showing b_'s 5 digits. Storing it would have put 5 here, so 8 proves
    // that only the changed page was applied.
    EXPECT_EQ(a_->digits, 8) << "the general page was not changed";
}

}  // namespace
