// Splitting "Name(Index) rest" list entries into a control's name and index.
#include <gtest/gtest.h>

#include "cuescope/list_item.h"
#include "platform/text.h"

namespace cuescope {
namespace {

struct SplitCase {
    const char16_t* item;
    const char16_t* name;
    int16_t index;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << '"' << platform::Utf16ToUtf8(c.item) << '"';
}

class GetNameAndIndexTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(GetNameAndIndexTest, SplitsTheEntry) {
    std::u16string name = u"unchanged";
    int16_t index = 99;
    ASSERT_TRUE(GetNameAndIndex(GetParam().item, name, index).ok());
    EXPECT_EQ(name, GetParam().name);
    EXPECT_EQ(index, GetParam().index);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Entries, GetNameAndIndexTest, ::testing::Values(
    SplitCase{u"Text1(3)", u"Text1", 3},
    SplitCase{u"Text1(3) TextBox", u"Text1", 3},        // only the part before the blank
    SplitCase{u"Command1 CommandButton", u"Command1", -1},
    SplitCase{u"Command1", u"Command1", -1},
    SplitCase{u"", u"", -1},
    SplitCase{u"Text1()", u"Text1", 0},                 // no digits read as 0
    SplitCase{u"Text1(x)", u"Text1", 0},
    SplitCase{u"Text1(12", u"Text1", 12},               // no closing parenthesis needed
    SplitCase{u"Text1(2.5)", u"Text1", 2},              // rounded half to even
    SplitCase{u"Text1(-4)", u"Text1", -4},
    SplitCase{u"A(1)(2)", u"A", 1},
    SplitCase{u"Text1(1e2)", u"Text1", 100},            // an exponent
    SplitCase{u"Text1(&H10)", u"Text1", 16},            // hexadecimal
    SplitCase{u"Text1(&O17)", u"Text1", 15},            // octal
    SplitCase{u" Text1(3)", u"", -1}));                 // a leading blank leaves nothing
// clang-format on

TEST(GetNameAndIndex, AnIndexBeyondSixteenBitsOverflowsAndChangesNothing) {
    std::u16string name = u"before";
    int16_t index = 7;
    host::Status status = GetNameAndIndex(u"Text1(40000)", name, index);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().number, 6);
    EXPECT_EQ(name, u"before");
    EXPECT_EQ(index, 7);
}

}  // namespace
}  // namespace cuescope
