#include "platform/text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct AnsiCase {
    unsigned char byte;
    char16_t unit;
};

class AnsiTable : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiTable, MapsBothWays) {
    const AnsiCase& c = GetParam();
    EXPECT_EQ(AnsiCharToUtf16(c.byte), c.unit);
    EXPECT_EQ(Utf16CharToAnsi(c.unit), c.byte);
    // Within text, between ASCII on both sides.
    std::string bytes = std::string("x") + static_cast<char>(c.byte) + "y";
    std::u16string units = u"x" + std::u16string(1, c.unit) + u"y";
    EXPECT_EQ(AnsiToUtf16(bytes), units);
    EXPECT_EQ(Utf16ToAnsi(units), bytes);
}

INSTANTIATE_TEST_SUITE_P(Windows1252, AnsiTable,
                         ::testing::Values(AnsiCase{'a', u'a'}, AnsiCase{0x80, u'\u20AC'},
                                           AnsiCase{0x9F, u'\u0178'}, AnsiCase{0xE1, u'á'},
                                           AnsiCase{0xF1, u'ñ'}, AnsiCase{0x81, u'\u0081'},
                                           AnsiCase{0xFF, u'ÿ'}, AnsiCase{0x00, u'\0'}));

TEST(Text, AnsiIntoAStringReplacesWhatItHeld) {
    std::u16string out = u"a much longer text than what comes";
    AnsiToUtf16("\x80 ok", out);
    EXPECT_EQ(out, u"\u20AC ok");
}

TEST(Text, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(Utf16ToAnsi(u"a\u4E2Db\u0100"), "a?b?");
}

TEST(Text, Utf8RoundTripKeepsSurrogatePairs) {
    std::u16string s = u"x\U0001F600é";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
    EXPECT_EQ(Utf16ToUtf8(u"é"), "\xC3\xA9");
}

TEST(Text, MalformedUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b\xC3"),
              u"a\uFFFDb\uFFFD");
}

struct Utf8Case {
    const char* bytes;
    std::u16string_view text;
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.bytes));
}

class MalformedUtf8 : public ::testing::TestWithParam<Utf8Case> {};

// A malformed sequence gives replacement characters and never a different
// character, a lone surrogate, or the loss of the text after it.
TEST_P(MalformedUtf8, DecodesToReplacementCharactersAndKeepsWhatFollows) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedUtf8,
    ::testing::Values(Utf8Case{"x\xF0"
                               "ab",
                               u"x\uFFFDab"},                 // cut short, text follows
                      Utf8Case{"\xE2\x82", u"\uFFFD\uFFFD"},  // cut short at the end
                      Utf8Case{"\xF6\x92\x92\x92=", u"\uFFFD\uFFFD\uFFFD\uFFFD="},  // past U+10FFFF
                      Utf8Case{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},    // U+110000
                      Utf8Case{"\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},            // a surrogate
                      Utf8Case{"\xC0\xAF", u"\uFFFD\uFFFD"},                        // overlong "/"
                      Utf8Case{"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},              // overlong "/"
                      Utf8Case{"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},                  // the last one
                      Utf8Case{"\xEF\xBF\xBD", u"\uFFFD"}));

TEST(Text, CaseInsensitiveComparisonFoldsLatin1) {
    EXPECT_TRUE(EqualsNoCase(std::u16string_view(u"ÉcoLE"), std::u16string_view(u"école")));
    EXPECT_FALSE(EqualsNoCase(std::u16string_view(u"a"), std::u16string_view(u"ab")));
}

}  // namespace
}  // namespace platform
