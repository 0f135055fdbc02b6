// The list box: items, selection, TopIndex, sorting and clicks.
#include <gtest/gtest.h>

#include "host/errors.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

// Takes one list box through filling, selection, scrolling, input, clearing and sorting; each step
// builds on the items, selection and click count left by the one before.
TEST(ListBoxTest, ItemsSelectionTopIndexAndClick) {
    Form f;
    auto& list = Must(f.Add<ListBox>(u"List1"));
    // At 15 twips per pixel this is six rows of 13 pixels plus 4 pixels.
    list.Move(0, 0, 1500, 6 * 13 * 15 + 60);  // six rows
    int clicks = 0;
    list.events.Click = [&] { ++clicks; };
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(list.AddItem(u"Item " + std::u16string(1, u'0' + i)).ok());
    EXPECT_EQ(list.ListCount(), 10);
    EXPECT_EQ(list.VisibleRows(), 6);
    EXPECT_EQ(list.AddItem(u"x", 12).error().number, host::kErrInvalidCall);
    EXPECT_EQ(list.List(10).error().number, host::kErrInvalidPropertyArrayIndex);
    EXPECT_EQ(list.SetListIndex(10).error().number, host::kErrInvalidPropertyValue);
    ASSERT_TRUE(list.SetListIndex(8).ok());
    EXPECT_EQ(clicks, 1);
    // With six rows visible, item 8 becomes the bottom row: 8 - 6 + 1 = 3.
    EXPECT_EQ(list.TopIndex(), 3) << "the selection is scrolled into view";
    list.SetTopIndex(list.ListCount() - 1);
    // The last item may be the top row, even though five rows below it stay empty.
    EXPECT_EQ(list.TopIndex(), 9);
    ASSERT_TRUE(list.AddItem(u"First", 0).ok());
    EXPECT_EQ(list.ListIndex(), 9) << "the selection follows its item";
    EXPECT_EQ(list.NewIndex(), 0);
    f.Show();
    f.Click(list);
    f.PressKey(vbKeyDown);
    EXPECT_EQ(list.ListIndex(), 10);
    // One from SetListIndex, two more from the mouse click and the Down key.
    EXPECT_EQ(clicks, 3);
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.ListIndex(), -1);
    list.SetSorted(true);
    for (const char16_t* s : {u"pear", u"Apple", u"banana"}) ASSERT_TRUE(list.AddItem(s).ok());
    EXPECT_EQ(*list.List(0), u"Apple");
    EXPECT_EQ(*list.List(2), u"pear");
}

}  // namespace
