/*
 * Checks the conversions between Windows-1252, UTF-16 and UTF-8 and the comparison that ignores
 * case. Two tables drive most of it: one pairs bytes with UTF-16 units and is checked in both
 * directions, the other pairs malformed or borderline UTF-8 with the exact units expected. The
 * direct path from ANSI to UTF-8 is checked against the longer one through UTF-16, so the two
 * cannot drift apart.
 */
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
    // Built with a count and not from a literal, so that the case of the zero character stays in
    // the text instead of ending it.
    std::u16string units = u"x" + std::u16string(1, c.unit) + u"y";
    EXPECT_EQ(AnsiToUtf16(bytes), units);
    EXPECT_EQ(Utf16ToAnsi(units), bytes);
    std::string utf8;
    AnsiToUtf8(bytes, utf8);
    EXPECT_EQ(utf8, Utf16ToUtf8(units));
}

// 0x80 and 0x9F are the two ends of the range with its own mapping. 0x81 is undefined in it and
// maps to the control of the same number; the others equal their Latin-1 code.
INSTANTIATE_TEST_SUITE_P(Windows1252, AnsiTable,
                         ::testing::Values(AnsiCase{'a', u'a'}, AnsiCase{0x80, u'\u20AC'},
                                           AnsiCase{0x9F, u'\u0178'}, AnsiCase{0xE1, u'á'},
                                           AnsiCase{0xF1, u'ñ'}, AnsiCase{0x81, u'\u0081'},
                                           AnsiCase{0xFF, u'ÿ'}, AnsiCase{0x00, u'\0'}));

TEST(Text, AnsiIntoAStringReplacesWhatItHeld) {
    std::u16string out = u"a much longer text than what comes";
    // The result is shorter than the old content, so anything left of that would show at the end.
    AnsiToUtf16("\x80 ok", out);
    EXPECT_EQ(out, u"\u20AC ok");
}

TEST(Text, AnsiToUtf8ReplacesWhatItHeldAndAgreesWithUtf16ForEveryByte) {
    std::string every;
    // The counter is an int because an unsigned char could never reach 256. The tail added later
    // puts a run of ASCII after the last high byte.
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    std::string out = "a text longer than nothing";
    AnsiToUtf8(every + "tail", out);
    EXPECT_EQ(out, Utf16ToUtf8(AnsiToUtf16(every + "tail")));
}

TEST(Text, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // U+0100 would become a zero byte if it were merely cut to eight bits; it has to become a
    // question mark.
    EXPECT_EQ(Utf16ToAnsi(u"a\u4E2Db\u0100"), "a?b?");
}

TEST(Text, Utf8RoundTripKeepsSurrogatePairs) {
    // U+1F600 takes the two units D83D DE00 in UTF-16 but a single four-byte sequence in UTF-8.
    std::u16string s = u"x\U0001F600é";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
    EXPECT_EQ(Utf16ToUtf8(u"é"), "\xC3\xA9");
}

TEST(Text, MalformedUtf8BecomesReplacementCharacters) {
    // The literal is split because the b would otherwise be read as another hex digit of \xFF.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b\xC3"),
              u"a\uFFFDb\uFFFD");
}

struct MalformedUtf8 {
    const char* name;
    std::string bytes;
    std::u16string units;
};

class MalformedUtf8Table : public ::testing::TestWithParam<MalformedUtf8> {};

// Every byte of a malformed sequence that is no character of its own becomes
// one U+FFFD; what follows it is read as it stands.
TEST_P(MalformedUtf8Table, BecomesReplacementsAndLosesNothingAfter) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().bytes), GetParam().units);
}

// In the first case E2 announces three bytes, but x cannot continue it: E2 and the stray 82 each
// give one U+FFFD and x is kept. The last two cases are valid and guard the limits against being
// drawn too tightly.
INSTANTIATE_TEST_SUITE_P(
    Sequences, MalformedUtf8Table,
    ::testing::Values(
        MalformedUtf8{"CutBeforeTheEnd", "\xE2\x82x", u"\uFFFD\uFFFDx"},
        MalformedUtf8{"CutByAnAsciiByte", "a\xE2z", u"a\uFFFDz"},
        MalformedUtf8{"CutFourByteAtTheEnd", "\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},
        MalformedUtf8{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        MalformedUtf8{"OverlongThreeByteNul", "\xE0\x80\x80.", u"\uFFFD\uFFFD\uFFFD."},
        MalformedUtf8{"OverlongFourByte", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        MalformedUtf8{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        MalformedUtf8{"BeyondTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        MalformedUtf8{"HighestLeadByte", "\xF7\xBF\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        MalformedUtf8{"LastCodePointStays", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        MalformedUtf8{"LeastOfEachLengthStay", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80",
                      u"\u0080\u0800\U00010000"}),
    [](const ::testing::TestParamInfo<MalformedUtf8>& info) { return info.param.name; });

TEST(Text, CaseInsensitiveComparisonFoldsLatin1) {
    EXPECT_TRUE(EqualsNoCase(std::u16string_view(u"ÉcoLE"), std::u16string_view(u"école")));
    EXPECT_FALSE(EqualsNoCase(std::u16string_view(u"a"), std::u16string_view(u"ab")));
}

}  // namespace
}  // namespace platform
