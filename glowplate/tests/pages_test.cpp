// The property pages: their dialogs, their apply orders, and the page
// protocol driven on the control as a host's page frame drives it.
#include <gtest/gtest.h>

#include <map>

#include "glowplate/property_pages.h"
#include "glowplate/tests/plate_fixture.h"
#include "runtime/control.h"

namespace glowplate {
namespace {

using namespace glowplate::testing;
using host::ComPtr;
using runtime::DialogItemKind;
using runtime::PropertyPage;
using K = DialogItemKind;

// The position in this list is the template index of the Recorder's accessors and, plus one, the
// dispatch id. Each name also needs an entry in Recorder::values.
const char16_t* const kNames[] = {
    u"DigitsTotal", u"DigitsAfterComma", u"ShowLeadingZeros", u"Text",        u"Style",
    u"Thickness",   u"Height",           u"BackColor",        u"ActiveColor", u"UnActiveColor",
    u"BorderStyle", u"OffsetLeft",       u"OffsetTop"};

// An object with the control's properties that records the order of puts.
class Recorder : public host::DispatchObject<Recorder> {
  public:
    static const host::InterfaceInfo& Interface() {
        // Built on the first call and shared by every Recorder after that.
        static const host::InterfaceInfo info = [] {
            host::InterfaceBuilder<Recorder> b(
                u"IRecorder", host::Guid("{9A3E0F52-1C44-4B7D-8E21-5F60A7B3C912}"));
            // The lambda is called at once with the indexes 0 to 12, and the fold registers a
            // getter and a putter for each name. The index has to be a template argument because
            // each accessor is a separate member function that knows its name only through I. Ids
            // start at 1, as 0 stands for the default member in Automation.
            [&]<size_t... I>(std::index_sequence<I...>) {
                ((b.Get(kNames[I], host::DISPID(I + 1), &Recorder::GetP<I>),
                  b.Put(kNames[I], host::DISPID(I + 1), &Recorder::PutP<I>, {host::Arg(u"v")})),
                 ...);
            }
            (std::make_index_sequence<std::size(kNames)>());
            return b.Build();
        }();
        return info;
    }
    template <size_t I>
    Variant GetP() {
        // operator[] would quietly add an empty value for a name missing from the map, so a
        // misspelt name shows as an empty field and not as an error.
        return values[kNames[I]];
    }
    template <size_t I>
    void PutP(Variant v) {
        // Logged before the value is stored, and a repeated put is logged again, so the tests see
        // both the order and any duplicate.
        puts.push_back(kNames[I]);
        values[kNames[I]] = std::move(v);
    }
    // Starting values the pages can show and write back: Style 1 and BorderStyle 2 exist in their
    // lists, and the numbers include a negative one. ShowLeadingZeros is 3 on purpose, since a
    // check box can only return 0 or 1.
    std::map<std::u16string, Variant> values = {{u"DigitsTotal", Variant(8)},
                                                {u"DigitsAfterComma", Variant(2)},
                                                {u"ShowLeadingZeros", Variant(3)},
                                                {u"Text", Variant(u"12.5")},
                                                {u"Style", Variant(1)},
                                                {u"Thickness", Variant(5)},
                                                {u"Height", Variant(25)},
                                                {u"BackColor", Variant(0)},
                                                {u"ActiveColor", Variant(0xFF)},
                                                {u"UnActiveColor", Variant(0x80)},
                                                {u"BorderStyle", Variant(2)},
                                                {u"OffsetLeft", Variant(-3)},
                                                {u"OffsetTop", Variant(4)}};
    std::vector<std::u16string> puts;
};

struct Item {
    // -1 for labels and group boxes, which the page never looks up; the fields that hold a value
    // have their own id.
    int id;
    K kind;
    std::u16string caption;
    int x, y, cx, cy;
};

struct PageCase {
    const char* name;
    // A factory and not a page, so that each test builds its own page and no dialog state passes
    // from one test to the next.
    std::unique_ptr<PropertyPage> (*make)();
    runtime::PageInfo info;
    std::vector<Item> items;
    // The exact sequence of puts. For General, DigitsTotal must come before DigitsAfterComma,
    // because the control checks the second against the first.
    std::vector<std::u16string> applyOrder;
    // The expected list entries by item id; empty for a page without a combo box.
    std::map<int, std::vector<std::u16string>> comboItems;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class PageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageTest, DescribesItsDialog) {
    const PageCase& c = GetParam();
    std::unique_ptr<PropertyPage> page = c.make();
    EXPECT_EQ(page->Info().title, c.info.title);
    EXPECT_EQ(page->Info().description, c.info.description);
    EXPECT_EQ(page->Info().helpFile, c.info.helpFile);
    const runtime::DialogTemplate& t = page->Template();
    EXPECT_EQ(t.cx, 253);
    EXPECT_EQ(t.cy, 121);
    EXPECT_EQ(t.fontName, u"MS Sans Serif");
    EXPECT_EQ(t.fontSize, 8);
    // Fatal, because the loop indexes both lists by the same i.
    ASSERT_EQ(t.items.size(), c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) {
        const runtime::DialogItem& got = t.items[i];
        const Item& want = c.items[i];
        EXPECT_EQ(got.id, want.id) << i;
        EXPECT_EQ(got.kind, want.kind) << i;
        EXPECT_EQ(got.caption, want.caption) << i;
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ((std::vector<int>{got.x, got.y, got.cx, got.cy}),
                  (std::vector<int>{want.x, want.y, want.cx, want.cy}))
            << i;
        // The lists are sorted, yet the captions begin with their number, so the list index stays
        // equal to the property value. A caption without that number could move and change what is
        // stored.
        EXPECT_EQ(got.sorted, want.kind == K::DropDownCombo) << i;
    }
}

TEST_P(PageTest, ActivationFillsAndApplyWritesInOrder) {
    const PageCase& c = GetParam();
    // Two objects, as when a host opens the page for a multiple selection: Apply has to write to
    // both, not just to the one that filled the fields.
    auto first = host::MakeObject<Recorder>(), last = host::MakeObject<Recorder>();
    std::unique_ptr<PropertyPage> page = c.make();
    // The objects come before Activate, which fills the dialog from their properties.
    page->SetObjects({ComPtr<host::IDispatch>(first->AsDispatch()),
                      ComPtr<host::IDispatch>(last->AsDispatch())});
    page->Activate();
    runtime::Dialog& d = *page->dialog();
    for (const auto& [id, items] : c.comboItems) {
        runtime::ComboBox* combo = d.Combo(id);
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->ListCount(), int32_t(items.size()));
        for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(*combo->List(int32_t(i)), items[i]);
    }
    // Filling the fields changes their contents too, but must not count as an edit by the user.
    EXPECT_FALSE(page->IsPageDirty());
    // Nothing was edited, yet every property of the page is written: these pages do not track
    // single fields.
    page->Apply();
    EXPECT_EQ(first->puts, c.applyOrder);
    EXPECT_EQ(last->puts, c.applyOrder);
    for (const std::u16string& name : c.applyOrder) {
        // A ticked box is 1, whatever non-zero value ticked it.
        Variant shown = name == u"ShowLeadingZeros" ? Variant(1) : Recorder().values[name];
        // The put has replaced the value in the object, so it is compared with the starting value
        // of a new Recorder. This shows that a value survives the way into a text field and back,
        // such as -3 for OffsetLeft.
        EXPECT_EQ(last->values[name], shown) << platform::Utf16ToUtf8(name);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pages, PageTest, ::testing::Values(
    PageCase{"General", MakeGeneralPage, {u"General", u"General Properties", u"GenProp"},
             {{-1, K::Label, u"Digits Total", 28, 18, 36, 8},
              {202, K::Edit, u"", 68, 16, 40, 12},
              {-1, K::Label, u"Digits After Comma", 126, 19, 60, 8},
              {203, K::Edit, u"", 190, 17, 40, 12},
              {-1, K::Label, u"Value", 64, 55, 19, 8},
              {204, K::Edit, u"", 87, 53, 80, 12},
              {201, K::CheckBox, u"Show Leading Zeros", 87, 71, 81, 10}},
             {u"DigitsTotal", u"DigitsAfterComma", u"Text", u"ShowLeadingZeros"}, {}},
    PageCase{"Style", MakeStylePage, {u"Style", u"Style Properties", u"StyleProp"},
             {{-1, K::Label, u"Style", 24, 25, 16, 8},
              {208, K::DropDownCombo, u"", 51, 23, 98, 46},
              {-1, K::Label, u"Digit Element Thickness", 24, 70, 77, 8},
              {206, K::Edit, u"", 106, 68, 40, 12},
              {-1, K::Label, u"Digit Height", 24, 90, 38, 8},
              {207, K::Edit, u"", 106, 88, 40, 12}},
             {u"Style", u"Thickness", u"Height"},
             {{208, {u"0 - Rounded", u"1 - Rectangular"}}}},
    PageCase{"Border", MakeBorderPage, {u"Border", u"Border Properties", u"BordProp"},
             {{-1, K::Label, u"Border style", 12, 13, 38, 8},
              {209, K::DropDownCombo, u"", 56, 11, 98, 51},
              {-1, K::GroupBox, u"Lumidex Digits Offset", 12, 31, 189, 57},
              {-1, K::Label, u"Left", 33, 48, 13, 8},
              {210, K::Edit, u"", 56, 46, 40, 12},
              {-1, K::Label, u"Top", 118, 48, 14, 8},
              {212, K::Edit, u"", 142, 46, 40, 12}},
             {u"BorderStyle", u"OffsetLeft", u"OffsetTop"},
             {{209, {u"0 - None", u"1 - Normal", u"2 -  Raised", u"3 -  Lowered"}}}}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });
// clang-format on

// The pages on the control itself, through the page protocol.
class ControlPagesTest : public PlateTest {
  protected:
    std::vector<std::unique_ptr<PropertyPage>> Pages() {
        ComPtr<IPropertyPages> provider = plate_.As<IPropertyPages>();
        EXPECT_TRUE(provider);
        // The caller owns the pages and has to keep the vector alive while it uses a reference to
        // one of them.
        return provider->CreatePages();
    }
    // Activates a page on the control, with a page site that records.
    void Open(PropertyPage& page) {
        // Set before activation so that no status report is missed. The lambda writes to the
        // fixture's statuses_, so a page must not outlive the fixture; the tests keep their pages
        // in local variables.
        page.SetPageSite([this](uint32_t status) { statuses_.push_back(status); });
        page.SetObjects({plate_});
        page.Activate();
        page.dialog()->form().Show();
    }
    static void TypeInto(runtime::Dialog& d, int id, std::u16string_view text) {
        runtime::Form& f = d.form();
        // A failed ASSERT leaves only this helper, not the test that called it. It also needs a
        // void function, which is why nothing is returned.
        ASSERT_TRUE(d.Item(id)->SetFocus().ok());
        // Moves the caret behind the existing text, so typing appends: "0" and ".5" give "0.5".
        f.PressKey(runtime::vbKeyEnd);
        f.Type(text);
    }
    std::vector<uint32_t> statuses_;
};

TEST_F(ControlPagesTest, ThePageListIsGeneralStyleColourBorder) {
    std::vector<std::unique_ptr<PropertyPage>> pages = Pages();
    ASSERT_EQ(pages.size(), 4u);
    std::vector<std::u16string> titles;
    for (const auto& p : pages) titles.push_back(p->Info().title);
    // The other tests pick their page by this position, 0 for General up to 3 for Border, so a new
    // order breaks them as well.
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"General", u"Style", u"Color", u"Border"}));
}

TEST_F(ControlPagesTest, LettersInDigitsTotalApplyZero) {
    auto pages = Pages();
    PropertyPage& general = *pages[0];
    Open(general);
    runtime::Dialog& d = *general.dialog();
    EXPECT_EQ(d.GetItemText(kIdDigitsTotal), u"8");
    EXPECT_EQ(d.GetItemText(kIdText), u"0");
    EXPECT_FALSE(d.IsChecked(kIdShowLeadingZeros));
    ASSERT_TRUE(d.Item(kIdDigitsTotal)->SetFocus().ok());
    // Empties the field first; otherwise the typed letters would follow the old value and give
    // "8ab".
    d.SetItemText(kIdDigitsTotal, u"");
    TypeInto(d, kIdDigitsTotal, u"ab");
    EXPECT_TRUE(general.IsPageDirty());
    // Exactly one report, although two letters were typed: the site hears of the change to dirty,
    // not of every key.
    EXPECT_EQ(statuses_, (std::vector<uint32_t>{runtime::PROPPAGESTATUS_DIRTY |
                                                runtime::PROPPAGESTATUS_VALIDATE}));
    general.Apply();
    EXPECT_FALSE(general.IsPageDirty());
    // Text without a number applies as 0, which is a valid DigitsTotal. It is written first, so
    // the 2 for DigitsAfterComma is then checked against 0, refused, and the old 2 stays. The
    // control can therefore hold more decimals than digits.
    EXPECT_EQ(iface_->DigitsTotal(), 0);
    EXPECT_EQ(iface_->DigitsAfterComma(), 2) << "2 is above 0 and rejected";
    EXPECT_TRUE(Cells(iface_.get()).empty()) << "no cell is shown";
}

TEST_F(ControlPagesTest, TickingLeadingZerosAndTypingTextApply) {
    auto pages = Pages();
    PropertyPage& general = *pages[0];
    Open(general);
    runtime::Dialog& d = *general.dialog();
    d.form().Click(*d.Item(kIdShowLeadingZeros));
    TypeInto(d, kIdText, u".5");
    general.Apply();
    EXPECT_EQ(iface_->ShowLeadingZeros(), 1);
    EXPECT_EQ(iface_->Text(), u"0.5");
    // "0.5" in 8 cells with 2 decimals and leading zeros: five zeros, a zero with its point (0x77
    // | 0x80 = 0xF7), then 5 and 0.
    EXPECT_EQ(Cells(iface_.get()),
              (std::vector<int32_t>{0x77, 0x77, 0x77, 0x77, 0x77, 0xF7, 0x6B, 0x77}));
}

TEST_F(ControlPagesTest, NoStyleSelectedAppliesMinusOne) {
    // The setter takes a style that has no entry in the page's list, which leaves the combo box
    // without a selection.
    iface_->PutStyle(5);
    iface_->PutThickness(7);
    auto pages = Pages();
    PropertyPage& style = *pages[1];
    Open(style);
    runtime::Dialog& d = *style.dialog();
    EXPECT_EQ(d.Combo(kIdStyle)->ListIndex(), -1);
    EXPECT_EQ(d.GetItemText(kIdThickness), u"7");
    TypeInto(d, kIdHeight, u"0");  // 23 becomes 230
    style.Apply();
    // Apply writes the list index as it is, so an empty selection replaces the 5 with -1 even
    // though only Height was edited.
    EXPECT_EQ(iface_->Style(), -1);
    EXPECT_EQ(iface_->Thickness(), 7);
    // 230 was typed; the setter raises an even height to the next odd number.
    EXPECT_EQ(iface_->Height(), 231);
}

TEST_F(ControlPagesTest, ChoosingAStyleMarksThePageAndApplies) {
    auto pages = Pages();
    PropertyPage& style = *pages[1];
    Open(style);
    runtime::Dialog& d = *style.dialog();
    EXPECT_EQ(d.Combo(kIdStyle)->ListIndex(), 0);
    ASSERT_TRUE(d.Item(kIdStyle)->SetFocus().ok());
    // The arrow key moves the selection from entry 0 to entry 1, and that index is the value
    // applied.
    d.form().PressKey(runtime::vbKeyDown);
    EXPECT_TRUE(style.IsPageDirty());
    style.Apply();
    EXPECT_EQ(iface_->Style(), 1);
}

TEST_F(ControlPagesTest, BorderStyleSevenShowsNoSelectionAndAppliesMinusOne) {
    iface_->PutBorderStyle(7);
    auto pages = Pages();
    PropertyPage& border = *pages[3];
    Open(border);
    runtime::Dialog& d = *border.dialog();
    EXPECT_EQ(d.Combo(kIdBorderStyle)->ListIndex(), -1);
    EXPECT_EQ(d.GetItemText(kIdOffsetLeft), u"10");
    // Nothing was edited here. Merely opening and applying the page replaces a border style
    // outside the list with -1, while OffsetLeft goes back as the 10 it was.
    border.Apply();
    EXPECT_EQ(iface_->BorderStyle(), -1);
    EXPECT_EQ(iface_->OffsetLeft(), 10);
}

TEST_F(ControlPagesTest, TheColourPageEditsTheThreeColours) {
    auto pages = Pages();
    PropertyPage& colours = *pages[2];
    Open(colours);
    // The cast is unchecked and relies on the page at position 2 being the standard colour page.
    auto& c = static_cast<runtime::StandardColorPage&>(colours);
    // Colours hold red in the low byte, so 0x0000FF is full red and 0x000080 a dark red.
    EXPECT_EQ(c.ColorOf(u"ActiveColor"), 0x0000FFu);
    EXPECT_EQ(c.ColorOf(u"UnActiveColor"), 0x000080u);
    runtime::Dialog& d = *colours.dialog();
    ASSERT_TRUE(d.List(runtime::StandardColorPage::kPalette)->ClickItem(15).ok());  // White
    // BackColor takes the choice although the test selected no property first. Unlike the other
    // pages, this one writes only what was edited.
    colours.Apply();
    EXPECT_EQ(iface_->BackColor(), 0xFFFFFFu);
    EXPECT_EQ(iface_->ActiveColor(), 0x0000FFu) << "untouched colours are not written";
}

}  // namespace
}  // namespace glowplate
