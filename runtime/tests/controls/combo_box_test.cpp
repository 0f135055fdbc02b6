// The combo box: the search by prefix and what a drop-down list takes.
#include <gtest/gtest.h>

#include "host/errors.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

// Checks a combo box on a fresh form for each test. The parameterized test fills it with five
// items and compares the index FindString returns with the one each case expects, -1 meaning no
// match. The other test drives one box through style 2 and then style 0, so its steps depend on
// their order.
struct FindCase {
    const char* name;
    std::u16string prefix;
    int32_t start;
    int32_t found;
};

class FindStringTest : public ::testing::TestWithParam<FindCase> {};

// Items: "0 - None", "1 - Normal", "2 -  Raised", "3 -  Lowered", "1 - Again".
TEST_P(FindStringTest, FindsThePrefixFromAfterTheStartWrappingAround) {
    const FindCase& c = GetParam();
    Form f;
    auto& combo = Must(f.Add<ComboBox>(u"Combo1"));
    for (const char16_t* s :
         {u"0 - None", u"1 - Normal", u"2 -  Raised", u"3 -  Lowered", u"1 - Again"}) {
        ASSERT_TRUE(combo.AddItem(s).ok());
    }
    EXPECT_EQ(combo.FindString(c.prefix, c.start), c.found);
}

// The search begins after start and tries start itself last: for "1", start 1 gives 4, and start 4
// wraps to 1. An empty prefix matches nothing. The case names become test name suffixes, so they
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Prefixes, FindStringTest,
                         ::testing::Values(FindCase{"FromTheTop", u"1", -1, 1},
                                           FindCase{"AfterTheStart", u"1", 1, 4},
                                           FindCase{"WrapsAround", u"1", 4, 1},
                                           FindCase{"IgnoresCase", u"3 -  low", -1, 3},
                                           FindCase{"WholeItem", u"0 - None", -1, 0},
                                           FindCase{"NotFound", u"9", -1, -1},
                                           FindCase{"LongerThanItems", u"0 - None at all", -1, -1},
                                           FindCase{"EmptyPrefix", u"", -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComboBoxTest, DropDownListTakesOnlyItsItems) {
    Form f;
    auto& combo = Must(f.Add<ComboBox>(u"Combo1"));
    combo.SetStyle(2);
    for (const char16_t* s : {u"0 - Solid", u"1 - Small Segmented"})
        ASSERT_TRUE(combo.AddItem(s).ok());
    EXPECT_EQ(combo.SetText(u"nothing").error().number, host::kErrTextReadOnly);
    // In style 2 text is accepted when it equals an item, ignoring case, and selects that item.
    ASSERT_TRUE(combo.SetText(u"1 - small segmented").ok());
    EXPECT_EQ(combo.ListIndex(), 1);
    ASSERT_TRUE(combo.SetListIndex(-1).ok());
    EXPECT_EQ(combo.Text(), u"");
    combo.SetStyle(0);
    int changes = 0;
    // Attached only now, so the count covers the one assignment below.
    combo.events.Change = [&] { ++changes; };
    ASSERT_TRUE(combo.SetText(u"free text").ok());
    EXPECT_EQ(changes, 1);
}

}  // namespace
