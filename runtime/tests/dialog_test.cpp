// Dialogs from descriptions: positions in dialog units, item access, the
// number rule of edit boxes and the notifications.
#include <gtest/gtest.h>

#include "runtime/dialog.h"
#include "runtime/screen.h"

namespace {

using namespace runtime;

// The general page of the seven-segment display control.
DialogTemplate GeneralPage() {
    DialogTemplate t;
    t.cx = 253;
    t.cy = 121;
    using K = DialogItemKind;
    // A row gives id, kind, text, then left, top, width and height in dialog units. The labels
    // share the id -1, so an id does not tell them apart. The 46 of the combo box is not its
    // closed height, which the first test expects to be one text line plus 8 pixels.
    t.items = {{-1, K::Label, u"Digits Total", 28, 18, 36, 8},
               {202, K::Edit, u"", 68, 16, 40, 12},
               {-1, K::Label, u"Digits After Comma", 126, 19, 60, 8},
               {203, K::Edit, u"", 190, 17, 40, 12},
               {-1, K::Label, u"Value", 64, 55, 19, 8},
               {204, K::Edit, u"", 87, 53, 80, 12},
               {201, K::CheckBox, u"Show Leading Zeros", 87, 71, 81, 10},
               {208, K::DropDownCombo, u"", 51, 90, 98, 46, true}};
    return t;
}

TEST(DialogTest, ItemsStandWhereTheirDialogUnitsSay) {
    Dialog d(GeneralPage());
    platform::POINT base = d.BaseUnits();
    EXPECT_GT(base.x, 3);
    EXPECT_GT(base.y, 10);
    // A horizontal unit is a quarter of base.x and a vertical one an eighth of base.y; the added 2
    // and 4 round to the nearest pixel. With a base.x of 6, 253 units are (1518 + 2) / 4 = 380
    // pixels.
    EXPECT_EQ(d.PixelSize().cx, (253 * base.x + 2) / 4);
    platform::RECT r = d.MapDialogRect(68, 16, 40, 12);
    EXPECT_EQ(r.left, (68 * base.x + 2) / 4);
    EXPECT_EQ(r.top, (16 * base.y + 4) / 8);
    EXPECT_EQ(d.Item(202)->PixelRect(), r);
    EXPECT_EQ(d.Item(999), nullptr);
    EXPECT_EQ(d.Item(201)->TypeName(), std::string("CheckBox"));
    EXPECT_EQ(d.Combo(208)->PixelRect().Height(), base.y + 8) << "a closed combo is one line";
}

TEST(DialogTest, UserChangesNotifyAndCodeChangesDoNot) {
    Dialog d(GeneralPage());
    std::vector<std::pair<int, int>> seen;
    d.Command = [&](int id, int code) { seen.push_back({id, code}); };
    d.SetItemInt(202, 8);
    d.Check(201, true);
    d.FillCombo(208, {u"1 - Rectangular", u"0 - Rounded"});
    // The index counts in the sorted list, so 1 picks the text that was handed over first.
    d.SelectComboItem(208, 1);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(*d.Combo(208)->List(0), u"0 - Rounded") << "sorted";
    EXPECT_EQ(d.Combo(208)->Text(), u"1 - Rectangular");
    d.SelectComboItem(208, 7);
    EXPECT_EQ(d.Combo(208)->ListIndex(), -1) << "no selection outside the list";
    Form& f = d.form();
    f.Show();
    // Typed keys go to the control with the focus, so the empty edit box 203 needs it first; one
    // character then gives one EN_CHANGE.
    ASSERT_TRUE(d.Item(203)->SetFocus().ok());
    f.Type(u"2");
    // Code has checked this box above, so the click unchecks it.
    f.Click(*d.Item(201));
    f.Click(*d.Item(208));
    f.PressKey(vbKeyDown);
    using P = std::pair<int, int>;
    EXPECT_EQ(seen, (std::vector<P>{{203, EN_CHANGE}, {201, BN_CLICKED}, {208, CBN_SELENDOK}}));
    EXPECT_FALSE(d.IsChecked(201));
    EXPECT_EQ(d.GetItemInt(203), 2);
}

struct NumberCase {
    const char* name;
    std::u16string text;
    int32_t value;
    bool translated;
};

class ItemIntTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ItemIntTest, ReadsSignedNumbersAndZeroForAnythingElse) {
    Dialog d(GeneralPage());
    d.SetItemText(204, GetParam().text);
    // Starts as the opposite of the expected flag, so a call that leaves it unwritten fails.
    bool translated = !GetParam().translated;
    EXPECT_EQ(d.GetItemInt(204, &translated), GetParam().value);
    EXPECT_EQ(translated, GetParam().translated);
}

// Zero is also the value for unreadable text, so the flag is what tells the two apart. The whole
// text must be a number: 12abc does not count as 12.
INSTANTIATE_TEST_SUITE_P(Numbers, ItemIntTest,
                         ::testing::Values(NumberCase{"Plain", u"12", 12, true},
                                           NumberCase{"Blanks", u"  -7 ", -7, true},
                                           NumberCase{"Letters", u"abc", 0, false},
                                           NumberCase{"TrailingLetters", u"12abc", 0, false},
                                           NumberCase{"Empty", u"", 0, false},
                                           NumberCase{"SignOnly", u"-", 0, false},
                                           NumberCase{"TooLarge", u"99999999999", 0, false},
                                           NumberCase{"Smallest", u"-2147483648", INT32_MIN, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
