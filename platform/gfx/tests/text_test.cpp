// Text tests: font resolution and substitution, metrics, alignment, vertical
// centring, access-key underlines, line breaking and clipping. Glyph shapes
// come from the installed fonts, so these tests look at where the ink lands
// rather than at each pixel.
#include <gtest/gtest.h>

#include "platform/gfx/gdi.h"
#include "platform/gfx/tests/canvas.h"

namespace {

using namespace platform;
using gfxtest::Canvas;

// The ground that ink is told from: InkBox counts every other colour, including a filled text
// background.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The box around every pixel that is not white.
RECT InkBox(const Canvas& c) {
    // Starts inside out so that the first inked pixel sets all four sides. A blank 120 x 40 canvas
    // returns it unchanged, as {120, 40, 0, 0}.
    RECT box{c.width(), c.height(), 0, 0};
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            if (c.At(x, y) == kWhite) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            // One past the pixel, so the box is half-open like the rectangles it is compared with.
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

class TextTest : public ::testing::Test {
  protected:
    TextTest() : canvas_(120, 40) {
        LOGFONT lf;
        // Gives -11; a negative height sets the character height, not the cell height.
        lf.lfHeight = FontHeightForPoints(8);
        lf.lfFaceName = u"MS Sans Serif";
        font_ = CreateFontIndirect(lf);
        old_ = SelectObject(canvas_.dc(), font_);
        // In OPAQUE mode the text's cell is filled with the background colour, and InkBox would
        // measure that fill instead of the letters.
        SetBkMode(canvas_.dc(), TRANSPARENT);
    }
    ~TextTest() override {
        // The old font goes back first, so that the device context does not still hold the font
        // being deleted. The canvas is a member and outlives this body.
        SelectObject(canvas_.dc(), old_);
        DeleteObject(font_);
    }
    // Clears the canvas first, so the box shows this call's ink alone. The rectangle is a copy, so
    // the caller's stays as it was. With DT_CALCRECT nothing would be drawn.
    RECT Draw(std::u16string_view text, RECT rect, unsigned format) {
        canvas_.Clear(kWhite);
        DrawText(canvas_.dc(), text, &rect, format);
        return InkBox(canvas_);
    }
    // Measures the text as it stands, so an "&" counts like any other character. Tests of access
    // keys therefore pass the text without its marks.
    int Width(std::u16string_view text) {
        SIZE s;
        GetTextExtentPoint32(canvas_.dc(), text, &s);
        return s.cx;
    }
    Canvas canvas_;
    HFONT font_, old_;
};

// The file is matched by face, weight and slant, so no height is set. The test needs the
// Liberation Sans files installed.
TEST_F(TextTest, ClassicFaceIsSubstitutedAndWeightsPickTheirFiles) {
    LOGFONT lf;
    lf.lfFaceName = u"MS Sans Serif";
    auto regular = FontFileFor(lf);
    ASSERT_TRUE(regular.ok()) << regular.error().message;
    EXPECT_NE(regular->find("LiberationSans-Regular"), std::string::npos) << *regular;
    lf.lfWeight = FW_BOLD;
    EXPECT_NE(FontFileFor(lf)->find("LiberationSans-Bold"), std::string::npos);
    // At 96 pixels to the inch, 8 points are 10.67 pixels and 10 points are 13.33, rounded here to
    // 11 and 13.
    EXPECT_EQ(FontHeightForPoints(8), -11);
    EXPECT_EQ(FontHeightForPoints(10), -13);
}

TEST_F(TextTest, MetricsOfTheDialogFont) {
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(canvas_.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The cell height comes from the font file's own ascent and descent, so a range is checked
    // rather than one value.
    EXPECT_GE(tm.tmHeight, 11);
    EXPECT_LE(tm.tmHeight, 14);
    EXPECT_GT(tm.tmAveCharWidth, 3);
    EXPECT_GT(Width(u"WWW"), Width(u"iii"));
    EXPECT_EQ(Width(u""), 0);
}

TEST_F(TextTest, TextOutDrawsInsideItsCellAndOpaqueFillsIt) {
    SIZE size;
    GetTextExtentPoint32(canvas_.dc(), u"Hello", &size);
    TextOut(canvas_.dc(), 10, 5, u"Hello");
    RECT ink = InkBox(canvas_);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + size.cx);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 5 + size.cy);
    SetBkMode(canvas_.dc(), OPAQUE);
    SetBkColor(canvas_.dc(), RGB(0, 0, 255));
    // Removes the first "Hello", which would otherwise count towards the new box.
    canvas_.Clear(kWhite);
    TextOut(canvas_.dc(), 10, 5, u"Hello");
    // The background covers the cell exactly, from the pen position over the text's width and the
    // font's height, so the box is now exact and no longer just a bound.
    EXPECT_EQ(InkBox(canvas_), (RECT{10, 5, 10 + size.cx, 5 + size.cy}));
    EXPECT_EQ(canvas_.At(10, 5), RGB(0, 0, 255));
}

struct AlignCase {
    const char* name;
    unsigned format;
    int expectLeft;  // -1: left edge, 0: centred, 1: right edge
};

class AlignTest : public TextTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AlignTest, PlacesTheLineInTheRectangle) {
    const AlignCase& c = GetParam();
    // The rectangle starts at 10 rather than 0, so a position computed without its left edge would
    // show.
    RECT rect{10, 0, 110, 40};
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    RECT ink = Draw(u"Mid", rect, c.format | DT_SINGLELINE | DT_VCENTER);
    int width = Width(u"Mid");
    // The expected pen position. For a width of 20 it is 10 at the left, 50 centred and 90 at the
    // right.
    int x = c.expectLeft < 0 ? 10 : c.expectLeft > 0 ? 110 - width : 10 + (100 - width) / 2;
    // Letters may leave a little blank space at either side of their advance, so the ink may begin
    // or end up to two pixels inside the measured width.
    EXPECT_GE(ink.left, x);
    EXPECT_LE(ink.left, x + 2);
    EXPECT_LE(ink.right, x + width);
    EXPECT_GE(ink.right, x + width - 2);
    TEXTMETRIC tm;
    GetTextMetrics(canvas_.dc(), &tm);
    int top = (40 - tm.tmHeight) / 2;
    EXPECT_GE(ink.top, top);
    EXPECT_LE(ink.bottom, top + tm.tmHeight);
}

INSTANTIATE_TEST_SUITE_P(Alignments, AlignTest,
                         ::testing::Values(AlignCase{"Left", DT_LEFT, -1},
                                           AlignCase{"Centre", DT_CENTER, 0},
                                           AlignCase{"Right", DT_RIGHT, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextTest, AmpersandMarksTheAccessKey) {
    RECT measured{0, 0, 0, 0};
    DrawText(canvas_.dc(), u"&Save", &measured, DT_SINGLELINE | DT_CALCRECT);
    // The left edge is 0, so the right edge is the measured width, and the mark must add nothing
    // to it.
    EXPECT_EQ(measured.right, Width(u"Save"));
    RECT plain = Draw(u"Save", RECT{0, 0, 120, 40}, DT_SINGLELINE);
    RECT marked = Draw(u"&Save", RECT{0, 0, 120, 40}, DT_SINGLELINE);
    EXPECT_GT(marked.bottom, plain.bottom) << "the underline lies below the letters";
    // Hiding the prefix drops the underline but still removes the "&", so the ink matches the
    // plain word.
    EXPECT_EQ(Draw(u"&Save", RECT{0, 0, 120, 40}, DT_SINGLELINE | DT_HIDEPREFIX), plain);
    RECT shown = Draw(u"a&&b", RECT{0, 0, 120, 40}, DT_SINGLELINE);
    EXPECT_EQ(shown, Draw(u"a&b", RECT{0, 0, 120, 40}, DT_SINGLELINE | DT_NOPREFIX));
    EXPECT_EQ(MnemonicOf(u"&File"), u'F');
    // A doubled mark is skipped as a pair; otherwise its second "&" would be taken as marking the
    // blank after it.
    EXPECT_EQ(MnemonicOf(u"Save && &Exit"), u'E');
    EXPECT_EQ(MnemonicOf(u"No key&&"), 0);
}

TEST_F(TextTest, LinesBreakAtLineEndsAndWithWordBreakAtBlanks) {
    TEXTMETRIC tm;
    GetTextMetrics(canvas_.dc(), &tm);
    RECT r{0, 0, 120, 0};
    // CR LF counts as one break, and the break at the end does not open a third line.
    EXPECT_EQ(DrawText(canvas_.dc(), u"one\r\ntwo\r\n", &r, DT_CALCRECT), 2 * tm.tmHeight);
    // DT_CALCRECT wrote the measured size into the rectangle, so it is set again before the next
    // call.
    r = RECT{0, 0, 120, 0};
    EXPECT_EQ(DrawText(canvas_.dc(), u"one\r\ntwo", &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    // One pixel too narrow for the whole text, which forces the break at the blank.
    int narrow = Width(u"alpha beta") - 1;
    r = RECT{0, 0, narrow, 0};
    EXPECT_EQ(DrawText(canvas_.dc(), u"alpha beta", &r, DT_CALCRECT | DT_WORDBREAK),
              2 * tm.tmHeight);
    // The width shrinks to the widest line; the blank at the break belongs to neither line.
    EXPECT_EQ(r.right, Width(u"alpha"));
}

// Word wrap: the text, the width as a piece of text it just holds (less
// `narrower` pixels), the format, and the lines expected.
struct WrapCase {
    const char* name;
    std::u16string text;
    // Measured at run time, so the table does not depend on the pixel widths of the installed
    // font.
    std::u16string fits;
    // With 0 the piece fits exactly, which still counts as fitting; with 1 it no longer does.
    int narrower;
    unsigned format;
    // The lines as shown, with access-key marks already removed, because Width would count them.
    std::vector<std::u16string> lines;
};

class WrapTest : public TextTest, public ::testing::WithParamInterface<WrapCase> {};

// In "abc abc abc" at the width of "abc abc", seven characters fit and the blank at index 7 is the
// cut, giving two lines. One pixel less lets six fit, so the cut falls back to index 3 and three
// lines result.
TEST_P(WrapTest, BreaksAtTheLastBlankThatFits) {
    const WrapCase& c = GetParam();
    TEXTMETRIC tm;
    GetTextMetrics(canvas_.dc(), &tm);
    RECT r{0, 0, Width(c.fits) - c.narrower, 0};
    int height = DrawText(canvas_.dc(), c.text, &r, c.format | DT_WORDBREAK | DT_CALCRECT);
    // The height proves the number of lines, and the widest line below helps to show where the
    // breaks fell.
    EXPECT_EQ(height, int(c.lines.size()) * tm.tmHeight);
    int widest = 0;
    for (const std::u16string& line : c.lines) widest = std::max(widest, Width(line));
    EXPECT_EQ(r.right, widest);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, WrapTest, ::testing::Values(
    WrapCase{"ExactFit", u"abc abc abc", u"abc abc", 0, DT_NOPREFIX, {u"abc abc", u"abc"}},
    WrapCase{"OnePixelShort", u"abc abc abc", u"abc abc", 1, DT_NOPREFIX, {u"abc", u"abc", u"abc"}},
    WrapCase{"LongWordFirst", u"abcdefghij abc", u"abc", 0, DT_NOPREFIX, {u"abcdefghij abc"}},
    WrapCase{"LongWordLater", u"abc abcdefghij abc", u"abc ab", 0, DT_NOPREFIX,
             {u"abc", u"abcdefghij abc"}},
    WrapCase{"BlanksBetween", u"abc   abc", u"abc", 0, DT_NOPREFIX, {u"abc", u"abc"}},
    WrapCase{"ParagraphsWrapApart", u"abc abc\r\nabc abc abc", u"abc abc", 0, DT_NOPREFIX,
             {u"abc abc", u"abc abc", u"abc"}},
    WrapCase{"MarksTakeNoRoom", u"&abc &abc", u"abc abc", 0, 0, {u"abc abc"}},
    WrapCase{"MarksShownTakeRoom", u"&abc &abc", u"abc abc", 0, DT_NOPREFIX, {u"&abc", u"&abc"}},
    WrapCase{"DoubledMarkIsOne", u"a&&b a&&b", u"a&b a&b", 0, 0, {u"a&b a&b"}},
    WrapCase{"DoubledMarkOneShort", u"a&&b a&&b", u"a&b a&b", 1, 0, {u"a&b", u"a&b"}},
    WrapCase{"LoneMarkAtTheEnd", u"abc abc&", u"abc abc", 0, 0, {u"abc abc"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(TextTest, TextIsClippedToItsRectangleUnlessNoClip) {
    // The rectangle is 15 pixels wide, far too narrow for eight letters, so the clip must hold the
    // ink between columns 5 and 20.
    RECT clipped = Draw(u"WWWWWWWW", RECT{5, 5, 20, 30}, DT_SINGLELINE);
    EXPECT_GE(clipped.left, 5);
    EXPECT_LE(clipped.right, 20);
    RECT free = Draw(u"WWWWWWWW", RECT{5, 5, 20, 30}, DT_SINGLELINE | DT_NOCLIP);
    // Drawn with the same rectangle, the text now runs past its right edge, which shows that the
    // clip was what stopped it before.
    EXPECT_GT(free.right, 20);
}

}  // namespace
