// The digit model: the character table, the layout of texts into cells (the
// worked examples and their edge cases as one table), and the show mask.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "glowplate/digits.h"

namespace glowplate {
namespace {

// The segment codes as the display defines them, independent of the code.
int32_t Code(char c) {
    // One bit per segment: 8 is 0x7F with all seven set, and 0 is 0x77, the same without the 0x08
    // bar that alone makes the minus. The point, 0x80, is not a character here; Cells adds it to
    // whichever digit carries it.
    switch (c) {
        case '0': return 0x77;
        case '1': return 0x24;
        case '2': return 0x5D;
        case '3': return 0x6D;
        case '4': return 0x2E;
        case '5': return 0x6B;
        case '6': return 0x7B;
        case '7': return 0x25;
        case '8': return 0x7F;
        case '9': return 0x6F;
        case '-': return 0x08;
        default: return 0;
    }
}

TEST(CharToSegments, MapsDigitsMinusAndPointAndBlanksTheRest) {
    for (char c : std::string("0123456789-")) EXPECT_EQ(CharToSegments(c), Code(c)) << c;
    EXPECT_EQ(CharToSegments('.'), 0x80);
    // The explicit length 8 keeps the final NUL in the string, which would otherwise end it and go
    // untested. Where char is signed, 0x80 and 0xFF arrive as negative values, so a table lookup
    // must not index with them directly. A failure prints the number, as most of these characters
    // are unreadable.
    for (char c : std::string(" +,aZ\x80\xff\0", 8)) EXPECT_EQ(CharToSegments(c), 0) << int(c);
}

// Cells written as in the worked examples: "_" blank, a digit or "-", a
// trailing "." for the cell's point, "." alone for a point on its own.
std::vector<int32_t> Cells(const std::string& picture) {
    std::vector<int32_t> cells;
    std::istringstream in(picture);
    for (std::string token; in >> token;) {
        // The first character picks the segments and the last one the point, so "0." gives 0x77 |
        // 0x80 = 0xF7. A lone "." is first and last at once: blank segments plus the point, 0x80.
        int32_t code = token[0] == '_' || token[0] == '.' ? 0 : Code(token[0]);
        if (token.back() == '.') code |= 0x80;
        cells.push_back(code);
    }
    return cells;
}

// One layout example: the text, the three digit settings, and the expected picture in the notation
// of Cells. The picture needs exactly as many tokens as total, blanks included.
struct FormatCase {
    const char* name;
    std::u16string text;
    int32_t total, afterComma, zeros;
    std::string cells;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of FormatCase;
// failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatTextTest : public ::testing::TestWithParam<FormatCase> {};

// The examples fill the cells from the right. "-12.5" in 8 cells with 2 decimals puts 5 0 last,
// the point on the cell of the 2, and the minus just before the 1. With leading zeros the minus
// moves to cell 0 and zeros fill the gap. Integer digits that do not fit are lost on the left,
// extra decimals on the right.
TEST_P(FormatTextTest, LaysTheTextOutIntoTheCells) {
    const FormatCase& c = GetParam();
    // Has bits above the low byte, which no expected cell code has, so a cell that was written
    // cannot be mistaken for one left alone.
    constexpr int32_t kUntouched = 0x5A5A0000;
    ShowMask mask;
    mask.fill(kUntouched);
    FormatText(c.text, c.total, c.afterComma, c.zeros, mask);
    std::vector<int32_t> want = Cells(c.cells);
    // Must stop the test on a mismatch, because the loop below indexes want up to total.
    ASSERT_EQ(want.size(), size_t(c.total)) << "the case lists every shown cell";
    for (int32_t j = 0; j < c.total; ++j) EXPECT_EQ(mask[j], want[j]) << "cell " << j;
    for (int32_t j = c.total; j < kCellCount; ++j)
        EXPECT_EQ(mask[j], kUntouched) << "cell " << j << " beyond DigitsTotal";
}

// One digit short of the 32 cells, so with no decimals a single blank is left in front. In 8 cells
// with 2 decimals only the last six digits, 6 7 8 9 0 1, remain, and the 1 takes the point.
const std::u16string k31Digits = u"1234567890123456789012345678901";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Examples, FormatTextTest, ::testing::Values(
    FormatCase{"Zero", u"0", 8, 2, 0, "_ _ _ _ _ 0. 0 0"},
    FormatCase{"Negative", u"-12.5", 8, 2, 0, "_ _ _ - 1 2. 5 0"},
    FormatCase{"FractionTruncated", u"3.14159", 8, 2, 0, "_ _ _ _ _ 3. 1 4"},
    FormatCase{"IntegerTooLong", u"123456789", 8, 2, 0, "4 5 6 7 8 9. 0 0"},
    FormatCase{"PointFirst", u".5", 8, 2, 0, "_ _ _ _ _ 0. 5 0"},
    FormatCase{"CommaIsBlank", u"1,5", 8, 2, 0, "_ _ _ 1 _ 5. 0 0"},
    FormatCase{"NoDigits", u"abc", 8, 2, 0, "_ _ _ _ _ 0. 0 0"},
    FormatCase{"LeadingZeros", u"-12.5", 8, 2, 1, "- 0 0 0 1 2. 5 0"},
    FormatCase{"NoCells", u"123.45", 0, 0, 0, ""},
    FormatCase{"NoCellsNegative", u"-5", 0, 0, 0, ""},
    FormatCase{"AllFraction", u"0.123", 3, 3, 0, ". 1 2"},
    FormatCase{"FractionBeyondTotal", u"1.25", 2, 4, 0, ". 2"},
    FormatCase{"FractionBeyondTotalNegative", u"-1.25", 2, 4, 0, "- 2"},
    FormatCase{"NoFraction", u"12.7", 8, 0, 0, "_ _ _ _ _ _ 1 2"},
    FormatCase{"SecondMinusShows", u"--5", 8, 2, 0, "_ _ _ - - 5. 0 0"},
    FormatCase{"MinusReplacesFirstDigit", u"-123456.78", 8, 2, 0, "- 2 3 4 5 6. 7 8"},
    FormatCase{"Empty", u"", 8, 2, 0, "_ _ _ _ _ 0. 0 0"},
    FormatCase{"EmptyNoFraction", u"", 8, 0, 0, "_ _ _ _ _ _ _ _"},
    FormatCase{"LettersNoFraction", u"abc", 8, 0, 0, "_ _ _ _ _ _ _ _"},
    FormatCase{"MinusAloneGoesLast", u"-abc", 8, 0, 0, "_ _ _ _ _ _ _ -"},
    FormatCase{"MinusBeforeZeroPoint", u"-", 8, 2, 0, "_ _ _ _ - 0. 0 0"},
    FormatCase{"OneCellMinus", u"-5", 1, 0, 0, "-"},
    FormatCase{"SecondPoint", u"1.2.3", 8, 2, 0, "_ _ _ _ _ 1. 2. _"},
    FormatCase{"ThirtyOneDigitsGainAPoint", k31Digits, 8, 2, 0, "6 7 8 9 0 1. 0 0"},
    FormatCase{"ThirtyOneDigitsAllCells", k31Digits, 32, 0, 0,
               "_ 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1"},
    FormatCase{"LongText", std::u16string(1000, u'9') + u".5" + std::u16string(1000, u'1'),
               8, 2, 0, "9 9 9 9 9 9. 5 1"},
    FormatCase{"LongNegativeFraction", u"-." + std::u16string(5000, u'7'), 4, 4, 0, "- 7 7 7"},
    FormatCase{"ZerosFillThirtyTwo", u"7", 32, 0, 1,
               "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 7"},
    FormatCase{"UnencodableIsBlank", u"1\u4e002", 8, 0, 0, "_ _ _ _ _ 1 _ 2"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(DigitModel, StartsWithTheDefaultsFormatted) {
    DigitModel model;
    EXPECT_EQ(model.DigitsTotal(), 8);
    EXPECT_EQ(model.DigitsAfterComma(), 2);
    EXPECT_EQ(model.ShowLeadingZeros(), 0);
    EXPECT_EQ(model.Text(), u"0");
    std::vector<int32_t> want = Cells("_ _ _ _ _ 0. 0 0");
    // The picture covers the 8 shown cells; the other 24 must start as 0, so the whole mask can be
    // compared.
    want.resize(kCellCount, 0);
    EXPECT_EQ(std::vector<int32_t>(model.Mask().begin(), model.Mask().end()), want);
}

TEST(DigitModel, ShowMaskCopiesAtMostThirtyTwoAndClearsTheRest) {
    DigitModel model;
    std::vector<int32_t> forty(40);
    // Values from 0x100 up are no segment codes, which shows that the mask stores entries as
    // given, without checking or trimming them.
    for (int i = 0; i < 40; ++i) forty[i] = 0x100 + i;
    ASSERT_TRUE(model.SetShowMask(forty.data(), 40));
    for (int i = 0; i < kCellCount; ++i) EXPECT_EQ(model.Mask()[i], 0x100 + i);

    const int32_t three[] = {1, 2, 3};
    ASSERT_TRUE(model.SetShowMask(three, 3));
    // Four spare entries behind the 32 act as a guard: the call below claims room for 100, and
    // back[32] must still hold -7 afterwards.
    int32_t back[kCellCount + 4];
    std::fill(std::begin(back), std::end(back), -7);
    ASSERT_TRUE(model.GetShowMask(back, 100));
    EXPECT_EQ(back[2], 3);
    for (int i = 3; i < kCellCount; ++i) EXPECT_EQ(back[i], 0) << i;
    EXPECT_EQ(back[kCellCount], -7) << "no more than 32 entries are written";

    ASSERT_TRUE(model.SetShowMask(three, -1));
    EXPECT_EQ(model.Mask()[0], 0) << "a count of 0 or below clears and copies nothing";
    // The mask was cleared just above, so the 1 still in back[0] can only come from the earlier
    // read. Success with nothing copied is the expected result for size 0.
    ASSERT_TRUE(model.GetShowMask(back, 0));
    EXPECT_EQ(back[0], 1) << "a size of 0 copies nothing";
}

TEST(DigitModel, NullBuffersWithACountTouchNothing) {
    DigitModel model;
    ShowMask before = model.Mask();
    EXPECT_FALSE(model.SetShowMask(nullptr, 5));
    EXPECT_EQ(model.Mask(), before);
    EXPECT_FALSE(model.GetShowMask(nullptr, 5));
    // Null is refused only when there are entries to read; with a count of 0 it is a valid call.
    EXPECT_TRUE(model.SetShowMask(nullptr, 0));
}

TEST(DigitModel, APatternStaysUntilADigitPropertyIsSet) {
    DigitModel model;
    const int32_t pattern[] = {0x7F, 0x7F};
    model.SetShowMask(pattern, 2);
    EXPECT_EQ(model.Mask()[0], 0x7F);
    // With the default 8 cells and 2 decimals, "1" lands in cell 5, so cell 0 turns blank and the
    // pattern is gone.
    model.SetText(u"1");
    EXPECT_EQ(model.Mask()[0], 0) << "setting Text formats again";
}

TEST(DigitModel, CellsBeyondDigitsTotalKeepWhatTheyHeld) {
    DigitModel model;
    model.SetText(u"88888888");
    // Takes the point off cell 5. With 2 decimals that cell would hold 0xFF, an 8 with its point,
    // and not the 0x7F checked below.
    ASSERT_TRUE(model.SetDigitsAfterComma(0));
    // Formats again, but writes cells 0 to 3 only; cells 4 to 7 keep the eights of the previous
    // layout.
    ASSERT_TRUE(model.SetDigitsTotal(4));
    EXPECT_EQ(model.Mask()[5], 0x7F) << "cell 5 was formatted with 8 cells and is kept";
}

}  // namespace
}  // namespace glowplate
