// The text helpers on server replies, header fields, addresses and packed
// counts.
#include "postdesk/store/functions.h"

#include <gtest/gtest.h>

namespace postdesk {
namespace {

// The name becomes the end of the generated test's name, so it must be unique among the cases and
// made of letters and digits. An empty value stands for a field that GetHeader does not find,
// which is a success and not an error.
struct HeaderCase {
    const char* name;
    std::u16string text;
    std::u16string label;
    std::u16string value;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HeaderCase; without it a failing case would be printed as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class GetHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(GetHeaderTest, FindsTheField) {
    host::Result<std::u16string> value = GetHeader(GetParam().text, GetParam().label);
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, GetParam().value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fields, GetHeaderTest, ::testing::Values(
    HeaderCase{"Plain", u"From: a@b\r\nSubject: Hi\r\n\r\nbody", u"Subject", u"Hi"},
    HeaderCase{"ContinuedWithBlank", u"Subject: a\r\n b\r\n\r\n", u"Subject", u"a b"},
    HeaderCase{"ContinuedWithTab", u"Subject: a\r\n\tb\r\nTo: x\r\n\r\n", u"Subject", u"a\tb"},
    HeaderCase{"FirstOccurrence", u"To: one\r\nTo: two\r\n\r\n", u"To", u"one"},
    HeaderCase{"NameComparedExactly", u"FROM: a@b\r\n\r\n", u"From", u""},
    HeaderCase{"NoEmptyLineNoFinalBreak", u"To: x\r\nSubject: last", u"Subject", u"last"},
    HeaderCase{"FieldInBodyNotFound", u"To: x\r\n\r\nSubject: body", u"Subject", u""},
    HeaderCase{"BlanksTrimmed", u"Subject :   spaced   \r\n\r\n", u"Subject", u"spaced"},
    HeaderCase{"EmptyText", u"", u"Subject", u""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ResAcc, TestsTheReplyCode) {
    EXPECT_TRUE(ResAcc(u"+OK 2 320", u"+OK"));
    EXPECT_FALSE(ResAcc(u"-ERR no such message", u"+OK"));
    EXPECT_TRUE(ResAcc(u"250-mail.example greets you", u"250"));
    // An empty code matches whatever the reply is; a reply shorter than the code does not match,
    // and letter case counts.
    EXPECT_TRUE(ResAcc(u"anything", u""));
    EXPECT_FALSE(ResAcc(u"+O", u"+OK"));
    EXPECT_FALSE(ResAcc(u"+ok", u"+OK"));
}

TEST(Addresses, FriendlyAndUnFriendly) {
    EXPECT_EQ(Friendly(u"Ann Lee <ann@x.org>"), u"ann@x.org");
    EXPECT_EQ(Friendly(u"ann@x.org"), u"ann@x.org");
    // With nothing between the brackets the text comes back whole, not as an empty address.
    EXPECT_EQ(Friendly(u"<>"), u"<>");
    EXPECT_EQ(Friendly(u""), u"");
    EXPECT_EQ(UnFriendly(u"Ann Lee <ann@x.org>"), u"Ann Lee ");
    EXPECT_EQ(UnFriendly(u"ann@x.org"), u"ann@x.org");
}

TEST(HeaderLines, LabelValueAndBlank) {
    EXPECT_EQ(HeaderValue(u"Subject:"), u"");
    EXPECT_EQ(HeaderLabel(u"no colon"), u"");
    EXPECT_EQ(HeaderValue(u"no colon"), u"");
    // The first colon splits the line, so the value keeps its own colon; blanks around both parts
    // go.
    EXPECT_EQ(HeaderLabel(u" To : a:b"), u"To");
    EXPECT_EQ(HeaderValue(u" To : a:b"), u"a:b");
    EXPECT_TRUE(SpaceBegin(u"\tx"));
    EXPECT_FALSE(SpaceBegin(u""));
}

TEST(HeaderLines, GetLinePastTheListFailsWithItsPrefix) {
    // GetHeader leaves the cursor in front of the empty line.
    ASSERT_TRUE(GetHeader(u"A: 1\r\n\r\nbody", u"A"));
    // NextLine only looks: GetLine after it returns the same empty line. The GetLine after that
    // fails although the text goes on with a body, as the list of lines ends at the empty line.
    EXPECT_EQ(NextLine(), u"");
    EXPECT_EQ(*GetLine(), u"");
    host::Result<std::u16string> past = GetLine();
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().number, 2);
    EXPECT_EQ(past.error().description, u"Function GetLine failed: Subscript out of range");
}

TEST(HeaderLines, MoreLinesThanTheCursorCountsFail) {
    std::u16string text;
    // One line more than 32767, the most a signed 16-bit count holds. No line is named Y, so the
    // search cannot stop before the count runs over.
    for (int i = 0; i < 32768; ++i) text += u"X: 1\r\n";
    host::Result<std::u16string> value = GetHeader(text, u"Y");
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().description,
              u"Function GetHeader failed: Function GetLine failed: Overflow");
}

TEST(Counts, MkiAndCviRoundTrip) {
    // The low byte comes first: 1 + 2 * 256 = 513.
    EXPECT_EQ(*Cvi(std::u16string{u'\x01', u'\x02'}), 513);
    EXPECT_EQ(*Mki(513), (std::u16string{u'\x01', u'\x02'}));
    // Every byte value, the code page's unassigned ones (0x81, 0x8D) included.
    for (int32_t n = 0; n <= 32767; ++n) ASSERT_EQ(*Cvi(*Mki(n)), n) << n;
    // Cvi reads the two bytes as unsigned and so goes beyond what Mki accepts, which ends at
    // 32767.
    EXPECT_EQ(*Cvi(std::u16string{u'\xFF', u'\xFF'}), 65535);
}

TEST(Counts, FailuresCarryTheFunctionPrefix) {
    host::Result<std::u16string> negative = Mki(-1);
    ASSERT_FALSE(negative);
    EXPECT_EQ(negative.error().number, 2);
    EXPECT_EQ(negative.error().description,
              u"Function Mki failed: Invalid procedure call or argument");
    EXPECT_EQ(Mki(32768).error().description, u"Function Mki failed: Overflow");
    EXPECT_EQ(Cvi(u"x").error().description,
              u"Function Cvi failed: Invalid procedure call or argument");
}

}  // namespace
}  // namespace postdesk
