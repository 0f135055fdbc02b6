// Pixel tests of the drawing primitives: each picture is the exact result of
// the calls, compared pixel by pixel.
#include <gtest/gtest.h>

#include "platform/gfx/gdi.h"
#include "platform/gfx/tests/canvas.h"

namespace {

using namespace platform;
using gfxtest::Canvas;
using gfxtest::Matches;

// Checks the drawing calls by running them on small canvases and comparing the pixels with
// pictures keyed by kColors. Most shape tests follow one path: make a Canvas, select a pen and
// brush, draw, then call Matches. The partly shown scenes compare canvases with one another
// instead, and the segment tests measure the box around one colour. Further tests check return
// values and handle rules, such as refusing to delete a selected object. System colours are shared
// by the whole process, so the test that changes them also resets them.
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0, kRed = RGB(255, 0, 0),
                   kGreen = RGB(0, 255, 0), kGrey = RGB(128, 128, 128);
// White is also the default canvas background, so '.' usually means untouched. Tests that draw in
// white start from a green canvas to tell the two apart.
const std::map<char, COLORREF> kColors{
    {'.', kWhite}, {'#', kBlack}, {'r', kRed}, {'g', kGreen}, {'x', kGrey}};

// Selects a pen and a brush for the scope of a test and deletes them after.
class Tools {
  public:
    // Takes ownership of both objects, which lets callers create them in the argument list.
    // Declare it after the Canvas: locals are destroyed in reverse order, so the context still
    // exists when the destructor uses it.
    Tools(HDC dc, HPEN pen, HBRUSH brush) : dc_(dc), pen_(pen), brush_(brush) {
        oldPen_ = SelectObject(dc, pen);
        oldBrush_ = SelectObject(dc, brush);
    }
    // The old pen and brush are selected back before the deletions, since DeleteObject fails on an
    // object that is still in use by a context.
    ~Tools() {
        SelectObject(dc_, oldPen_);
        SelectObject(dc_, oldBrush_);
        DeleteObject(pen_);
        DeleteObject(brush_);
    }

  private:
    HDC dc_;
    HPEN pen_, oldPen_;
    HBRUSH brush_, oldBrush_;
};

struct LineCase {
    const char* name;
    // `to` is where the current point must end up, though its own pixel is not lit.
    POINT from, to;
    // Must describe 6 by 5 pixels, the canvas size the test body uses.
    const char* picture;
};

class LineTest : public ::testing::TestWithParam<LineCase> {};

// Draws one line with the context's default pen, compares the picture, then reads back the current
// point.
TEST_P(LineTest, LeavesOutTheLastPixelAndFollowsTheDiamondRule) {
    const LineCase& c = GetParam();
    Canvas canvas(6, 5);
    MoveToEx(canvas.dc(), c.from.x, c.from.y, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc(), c.to.x, c.to.y));
    EXPECT_TRUE(Matches(canvas, c.picture, kColors));
    POINT now;
    // MoveToEx hands out the position it replaces, so this move to (0, 0) serves only to read
    // where LineTo left the current point.
    MoveToEx(canvas.dc(), 0, 0, &now);
    EXPECT_EQ(now, c.to) << "LineTo moves the current point to its end";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(
        LineCase{"Rightward", {0, 1}, {4, 1}, "......\n####..\n......\n......\n......"},
        LineCase{"Leftward", {4, 1}, {0, 1}, "......\n.####.\n......\n......\n......"},
        LineCase{"Down", {2, 0}, {2, 3}, "..#...\n..#...\n..#...\n......\n......"},
        LineCase{"Up", {2, 3}, {2, 0}, "......\n..#...\n..#...\n..#...\n......"},
        LineCase{"Diagonal", {0, 0}, {4, 4}, "#.....\n.#....\n..#...\n...#..\n......"},
        LineCase{"AntiDiagonal", {4, 0}, {0, 4}, "....#.\n...#..\n..#...\n.#....\n......"},
        // Exactly between two rows at x = 2: the upper pixel is lit.
        LineCase{"ShallowTieGoesUp", {0, 0}, {4, 1}, "###...\n...#..\n......\n......\n......"},
        LineCase{
            "ShallowTieGoesUpBackwards", {4, 1}, {0, 0}, ".##...\n...##.\n......\n......\n......"},
        // Exactly between two columns at y = 2: the left pixel is lit.
        LineCase{"SteepTieGoesLeft", {0, 0}, {1, 4}, "#.....\n#.....\n#.....\n.#....\n......"},
        LineCase{"Shallow", {0, 0}, {5, 2}, "##....\n..##..\n....#.\n......\n......"},
        LineCase{"ZeroLength", {2, 2}, {2, 2}, "......\n......\n......\n......\n......"},
        LineCase{"ClippedAtTheEdge", {-2, 2}, {9, 2}, "......\n......\n######\n......\n......"}),
    [](const auto& info) { return std::string(info.param.name); });

// The box 1, 1, 6, 5 covers columns 1 to 5 and rows 1 to 4. The red outline takes the outermost of
// those pixels, which leaves a green interior of 3 by 2.
TEST(ShapeTest, RectangleIsOutlinedInsideItsExclusiveEdges) {
    Canvas canvas(7, 6);
    Tools tools(canvas.dc(), CreatePen(PS_SOLID, 1, kRed), CreateSolidBrush(kGreen));
    ASSERT_TRUE(Rectangle(canvas.dc(), 1, 1, 6, 5));
    EXPECT_TRUE(Matches(canvas,
                        ".......\n"
                        ".rrrrr.\n"
                        ".rgggr.\n"
                        ".rgggr.\n"
                        ".rrrrr.\n"
                        ".......",
                        kColors));
}

// With a pen, the box 1, 1, 5, 4 would cover columns 1 to 4 and rows 1 to 3. Without one, the fill
// gives up the last column and row, so 3 by 2 pixels remain. The stock pen and brush need no
// deletion, hence no Tools here.
TEST(ShapeTest, RectangleWithTheNullPenStopsOnePixelShort) {
    Canvas canvas(6, 5);
    SelectObject(canvas.dc(), static_cast<HPEN>(GetStockObject(NULL_PEN)));
    SelectObject(canvas.dc(), static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    Rectangle(canvas.dc(), 1, 1, 5, 4);
    EXPECT_TRUE(Matches(canvas, "......\n.###..\n.###..\n......\n......", kColors));
}

// The second call passes top 2 and bottom 1, which are swapped to give row 1 alone. A single row
// is all outline, so no green appears. Pen width 0 still draws one pixel wide.
TEST(ShapeTest, RectanglesOfNoHeightDrawNothingAndOfOneRowDrawTheRow) {
    Canvas canvas(6, 3);
    Tools tools(canvas.dc(), CreatePen(PS_SOLID, 0, kRed), CreateSolidBrush(kGreen));
    Rectangle(canvas.dc(), 0, 0, 6, 0);
    Rectangle(canvas.dc(), 1, 2, 5, 1);  // corners in either order
    EXPECT_TRUE(Matches(canvas, "......\n.rrrr.\n......", kColors));
}

TEST(ShapeTest, FillRectCoversLeftAndTopButNotRightAndBottom) {
    Canvas canvas(5, 4);
    HBRUSH brush = CreateSolidBrush(kGrey);
    ASSERT_TRUE(FillRect(canvas.dc(), RECT{1, 1, 3, 3}, brush));
    // Left equals right, so there is no column to fill even though the height is 4.
    FillRect(canvas.dc(), RECT{4, 0, 4, 4}, brush);  // empty
    DeleteObject(brush);
    EXPECT_TRUE(Matches(canvas, ".....\n.xx..\n.xx..\n.....", kColors));
}

// Pen and brush share a colour, so the picture checks only the outer shape: a 3 by 3 box loses its
// four corners.
TEST(ShapeTest, EllipseOfAThreeByThreeBoxIsThePlusSign) {
    Canvas canvas(5, 5);
    Tools tools(canvas.dc(), CreatePen(PS_SOLID, 0, kRed), CreateSolidBrush(kRed));
    ASSERT_TRUE(Ellipse(canvas.dc(), 1, 1, 4, 4));
    EXPECT_TRUE(Matches(canvas, ".....\n..r..\n.rrr.\n..r..\n.....", kColors));
}

TEST(ShapeTest, EllipseIsOutlinedInThePenAndFilledWithTheBrush) {
    Canvas canvas(7, 7);
    Tools tools(canvas.dc(), CreatePen(PS_SOLID, 0, kBlack), CreateSolidBrush(kGreen));
    Ellipse(canvas.dc(), 1, 1, 6, 6);
    EXPECT_TRUE(Matches(canvas,
                        ".......\n"
                        "..###..\n"
                        ".#ggg#.\n"
                        ".#ggg#.\n"
                        ".#ggg#.\n"
                        "..###..\n"
                        ".......",
                        kColors));
}

// The 3 by 3 corner ellipse is the plus sign from the ellipse test above, so each corner of the
// rectangle loses exactly one pixel.
TEST(ShapeTest, RoundRectRoundsItsCorners) {
    Canvas canvas(8, 6);
    Tools tools(canvas.dc(), CreatePen(PS_SOLID, 0, kBlack), CreateSolidBrush(kGreen));
    RoundRect(canvas.dc(), 0, 0, 8, 6, 3, 3);
    EXPECT_TRUE(Matches(canvas,
                        ".######.\n"
                        "#gggggg#\n"
                        "#gggggg#\n"
                        "#gggggg#\n"
                        "#gggggg#\n"
                        ".######.",
                        kColors));
}

// The horizontal segment of the seven-segment display: a hexagon with pointed
// ends, half thickness 1 and length 8, drawn in one colour.
TEST(ShapeTest, SegmentHexagonCoversNinePixelsInItsMiddleRow) {
    Canvas canvas(11, 5);
    Tools tools(canvas.dc(), CreatePen(PS_SOLID, 0, kRed), CreateSolidBrush(kRed));
    SetPolyFillMode(canvas.dc(), WINDING);
    int a = 1, b = 2;
    // The points run from the left tip (1, 2) to the right tip (9, 2). The outline lights both
    // tips, so a length of 8 gives nine pixels, columns 1 to 9. The rows above and below run from
    // column 2 to 8.
    POINT hexagon[] = {{a, b},     {a + 1, b - 1}, {a + 7, b - 1},
                       {a + 8, b}, {a + 7, b + 1}, {a + 1, b + 1}};
    ASSERT_TRUE(Polygon(canvas.dc(), hexagon, 6));
    EXPECT_TRUE(Matches(canvas,
                        "...........\n"
                        "..rrrrrrr..\n"
                        ".rrrrrrrrr.\n"
                        "..rrrrrrr..\n"
                        "...........",
                        kColors));
}

TEST(ShapeTest, PolygonIsFilledAtPixelCentresAndOutlinedThroughEveryPoint) {
    Canvas canvas(7, 7);
    Tools tools(canvas.dc(), CreatePen(PS_SOLID, 0, kBlack), CreateSolidBrush(kGreen));
    // The list is not closed by hand: Polygon joins (1, 5) back to (1, 1), which gives the black
    // left edge. The slanted edge holds the pixels with x + y = 6, such as (4, 2) and (3, 3).
    POINT triangle[] = {{1, 1}, {5, 1}, {1, 5}};
    Polygon(canvas.dc(), triangle, 3);
    EXPECT_TRUE(Matches(canvas,
                        ".......\n"
                        ".#####.\n"
                        ".#gg#..\n"
                        ".#g#...\n"
                        ".##....\n"
                        ".#.....\n"
                        ".......",
                        kColors));
}

TEST(ShapeTest, PolygonWithTheNullPenLeavesOutRightAndBottomEdges) {
    Canvas canvas(6, 6);
    // Without an outline only the fill remains. The square from 1 to 4 fills columns and rows 1 to
    // 3, so two polygons sharing an edge at 4 would not overlap.
    Tools tools(canvas.dc(), CreatePen(PS_NULL, 0, 0), CreateSolidBrush(kGrey));
    POINT square[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
    Polygon(canvas.dc(), square, 4);
    EXPECT_TRUE(Matches(canvas, "......\n.xxx..\n.xxx..\n.xxx..\n......\n......", kColors));
}

// A pentagram's centre is wound twice: filled by the winding rule, left empty
// by the alternate rule.
TEST(ShapeTest, FillModeDecidesTheCentreOfAPentagram) {
    // Consecutive points skip a tip of the star, which makes the edges cross. Going right from
    // (10, 11), two edges are met, near x = 13.5 and x = 14.7, both running downwards: a winding
    // number of 2, but an even count of crossings.
    POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    for (int mode : {WINDING, ALTERNATE}) {
        Canvas canvas(21, 21);
        Tools tools(canvas.dc(), CreatePen(PS_NULL, 0, 0), CreateSolidBrush(kBlack));
        SetPolyFillMode(canvas.dc(), mode);
        Polygon(canvas.dc(), star, 5);
        EXPECT_EQ(canvas.At(10, 11), mode == WINDING ? kBlack : kWhite) << "mode " << mode;
        // The point (10, 3) lies in the top arm, which is wound once, so both modes must fill it.
        EXPECT_EQ(canvas.At(10, 3), kBlack) << "a point of the star, mode " << mode;
    }
}

// The lowered border of the display controls: grey top and left edges, white
// right and bottom edges, two rings, drawn by moves and lines.
TEST(ShapeTest, LoweredBorderFromLines) {
    // The green background shows what the lines leave alone, which white would hide because the
    // border itself draws white. Only (2, 2) and (3, 2) stay green.
    Canvas canvas(6, 5, kGreen);
    HDC dc = canvas.dc();
    HPEN white = CreatePen(PS_SOLID, 0, kWhite), grey = CreatePen(PS_SOLID, 0, kGrey);
    int w = 6, h = 5;
    for (int i = 0; i < 2; ++i) {
        SelectObject(dc, grey);
        // Each ring is one continuous path, every LineTo starting where the last one ended. As the
        // end pixel is left out, the top right corner falls to the white pen. The last line stops
        // short of the bottom left corner, which keeps the grey of the first.
        MoveToEx(dc, i, h - 1 - i, nullptr);
        LineTo(dc, i, i);
        LineTo(dc, w - 1 - i, i);
        SelectObject(dc, white);
        LineTo(dc, w - 1 - i, h - 1 - i);
        LineTo(dc, i, h - 1 - i);
    }
    // The white pen is still selected after the loop and must be replaced before it can be
    // deleted. The grey one was already released when white was selected.
    SelectObject(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
    DeleteObject(white);
    DeleteObject(grey);
    EXPECT_TRUE(Matches(canvas,
                        "xxxxx.\n"
                        "xxxx..\n"
                        "xxgg..\n"
                        "xx....\n"
                        "x.....",
                        kColors));
}

TEST(ShapeTest, ViewportOriginAndClipRectangle) {
    Canvas canvas(6, 4);
    HDC dc = canvas.dc();
    // The origin is set before the clip because IntersectClipRect takes logical coordinates:
    // logical (0, 0) is now bitmap pixel (2, 1).
    SetViewportOrgEx(dc, 2, 1, nullptr);
    IntersectClipRect(dc, 0, 0, 3, 2);  // bitmap pixels (2, 1) to (5, 3)
    HBRUSH brush = CreateSolidBrush(kBlack);
    // The rectangle reaches past the clip on all four sides, so the clip alone decides the filled
    // area.
    FillRect(dc, RECT{-5, -5, 20, 20}, brush);
    DeleteObject(brush);
    EXPECT_TRUE(Matches(canvas, "......\n..###.\n..###.\n......", kColors));
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
    EXPECT_EQ(GetPixel(dc, 3, 0), CLR_INVALID) << "outside the clip";
    // A null region removes the clip. Logical (3, 0), bitmap pixel (5, 1), becomes readable and is
    // still white because the fill never reached it.
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 3, 0), kWhite);
}

TEST(ShapeTest, ClipBoxIsWhatTheBitmapAndTheClipLeaveInLogicalCoordinates) {
    Canvas canvas(6, 4);
    HDC dc = canvas.dc();
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 6, 4}));
    SetViewportOrgEx(dc, 2, 1, nullptr);
    // In bitmap pixels the clip runs from column 1 to 11, and the bitmap ends at 6. Taking off the
    // origin's 2 turns that limit into logical 4.
    IntersectClipRect(dc, -1, 0, 9, 2);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{-1, 0, 4, 2})) << "cut to the bitmap";
    // Clips add up: this one leaves logical columns 5 to 8, all beyond the bitmap's right limit of
    // 4, so nothing can be drawn and the box is empty.
    IntersectClipRect(dc, 5, 0, 9, 2);
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    EXPECT_TRUE(box.Empty());
    EXPECT_EQ(GetClipBox(nullptr, &box), RGN_ERROR);
    EXPECT_EQ(GetClipBox(dc, nullptr), RGN_ERROR);
}

// A scene drawn whole, then through a small bitmap whose origin shows one
// part of it, and through the whole bitmap clipped to that part: each shows
// exactly the whole scene's pixels there, and the clipped one nothing else.
struct PartCase {
    const char* name;
    int penStyle, penWidth;
    // A plain function pointer, so the scene lambdas cannot capture anything. Each must draw in
    // the same fixed scene coordinates, whatever context it is given.
    void (*draw)(HDC dc);
};

class PartlyShownTest : public ::testing::TestWithParam<PartCase> {};

TEST_P(PartlyShownTest, ShowsTheWholeScenesPixelsInThePartShown) {
    const PartCase& c = GetParam();
    constexpr int kWidth = 60, kHeight = 50;
    // Builds and releases the pen and brush on every call, so all three canvases get the same
    // drawing from fresh objects.
    auto paint = [&](HDC dc) {
        Tools tools(dc, CreatePen(c.penStyle, c.penWidth, kRed), CreateSolidBrush(kGrey));
        c.draw(dc);
    };
    Canvas whole(kWidth, kHeight);
    paint(whole.dc());
    // The parts cut the scenes in different ways: a strip along the top, a block inside, the
    // bottom right corner, a column two pixels wide and a single row.
    for (RECT part : {RECT{0, 0, 60, 7}, RECT{10, 20, 30, 26}, RECT{40, 44, 60, 50},
                      RECT{25, 0, 27, 50}, RECT{0, 1, 60, 2}}) {
        SCOPED_TRACE(::testing::Message() << "part " << part.left << ", " << part.top << ", "
                                          << part.right << ", " << part.bottom);
        Canvas window(part.Width(), part.Height());
        // The negative origin shifts the scene so that its pixel (part.left, part.top) lands on
        // (0, 0) of the small bitmap. For the part starting at (10, 20), scene pixel (12, 21) is
        // window pixel (2, 1).
        SetViewportOrgEx(window.dc(), -part.left, -part.top, nullptr);
        paint(window.dc());
        Canvas clipped(kWidth, kHeight);
        IntersectClipRect(clipped.dc(), part.left, part.top, part.right, part.bottom);
        paint(clipped.dc());
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                bool shown = part.Contains(x, y);
                ASSERT_EQ(clipped.At(x, y), shown ? whole.At(x, y) : kWhite) << x << ", " << y;
                // The window holds only the part, so reading it for other scene pixels would run
                // outside its bitmap.
                if (shown) {
                    ASSERT_EQ(window.At(x - part.left, y - part.top), whole.At(x, y))
                        << x << ", " << y;
                }
            }
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Scenes, PartlyShownTest, ::testing::Values(
    PartCase{"Ellipse", PS_SOLID, 1, [](HDC dc) { Ellipse(dc, 5, 4, 55, 47); }},
    PartCase{"EllipseWidePen", PS_SOLID, 3, [](HDC dc) { Ellipse(dc, 5, 4, 55, 47); }},
    PartCase{"EllipseNullPen", PS_NULL, 1, [](HDC dc) { Ellipse(dc, 5, 4, 55, 47); }},
    PartCase{"RoundRect", PS_SOLID, 1, [](HDC dc) { RoundRect(dc, 3, 2, 57, 48, 20, 14); }},
    PartCase{"RoundRectWidePen", PS_SOLID, 4, [](HDC dc) { RoundRect(dc, 3, 2, 57, 48, 20, 15); }},
    PartCase{"Rectangle", PS_SOLID, 2, [](HDC dc) { Rectangle(dc, 2, 1, 58, 49); }},
    PartCase{"EdgesAndFrames", PS_SOLID, 1, [](HDC dc) {
        // DrawEdge with BF_ADJUST shrinks r by the two-pixel border, to 3, 3, 57, 47, so the frame
        // drawn next sits just inside the edge.
        RECT r{1, 1, 59, 49};
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FrameRect(dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, RECT{4, 4, 56, 46}, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        // Inverts what is already there, so it has to come after the fill. The part starting at
        // column 25 also requires the dots to follow the scene: counted from the bitmap's own
        // column 0, they would shift by one.
        DrawFocusRect(dc, RECT{6, 6, 54, 44});
    }},
    PartCase{"FilledRegion", PS_SOLID, 1, [](HDC dc) {
        HRGN region = CreateRoundRectRgn(4, 3, 56, 47, 30, 21);
        // The region is filled with the brush passed in, so the pen and brush that the test
        // selects play no role in this scene.
        FillRgn(dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        DeleteObject(region);
    }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ShapeTest, SaveAndRestoreBringBackObjectsOriginAndClip) {
    Canvas canvas(4, 4);
    HDC dc = canvas.dc();
    HPEN pen = CreatePen(PS_SOLID, 0, kRed);
    int saved = SaveDC(dc);
    SelectObject(dc, pen);
    SetViewportOrgEx(dc, 1, 1, nullptr);
    IntersectClipRect(dc, 0, 0, 1, 1);
    // A refused deletion must leave the pen usable. RestoreDC then puts the black pen back, which
    // releases the red one, and the same call succeeds further down.
    EXPECT_FALSE(DeleteObject(pen)) << "selected";
    ASSERT_TRUE(RestoreDC(dc, saved));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    // With the changed origin this would be bitmap pixel (4, 4), outside the canvas, so reading
    // white shows that the origin came back as well as the clip.
    EXPECT_EQ(GetPixel(dc, 3, 3), kWhite) << "origin and clip restored";
    EXPECT_TRUE(DeleteObject(pen));
    // The value -1 asks for the most recent save, and the only one was used up by the restore
    // above.
    EXPECT_FALSE(RestoreDC(dc, -1)) << "nothing left to restore";
}

TEST(BlitTest, CopiesBetweenContextsAndWithinOneBitmap) {
    Canvas source(4, 3), dest(6, 4);
    SetPixel(source.dc(), 0, 0, kRed);
    SetPixel(source.dc(), 3, 2, kGreen);
    ASSERT_TRUE(BitBlt(dest.dc(), 1, 1, 4, 3, source.dc(), 0, 0, SRCCOPY));
    EXPECT_TRUE(Matches(dest, "......\n.r....\n......\n....g.", kColors));
    // Overlapping copy to the right and down within the same bitmap.
    ASSERT_TRUE(BitBlt(dest.dc(), 2, 2, 4, 2, dest.dc(), 1, 1, SRCCOPY));
    // The red pixel moves from (1, 1) to (2, 2), and white from (3, 2) replaces the green at (4,
    // 3). A plain copy from the top row down would overwrite row 2 before reading it and leave a
    // second red pixel at (3, 3).
    EXPECT_TRUE(Matches(dest, "......\n.r....\n..r...\n......", kColors));
    EXPECT_FALSE(BitBlt(dest.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 0x12345678)) << "unknown rop";
}

TEST(BlitTest, PatternAndConstantOperations) {
    Canvas canvas(4, 2);
    SelectObject(canvas.dc(), static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    // These three operations use only the brush, a constant or the destination, so a null source
    // context is accepted. DSTINVERT turns the white background black.
    BitBlt(canvas.dc(), 0, 0, 2, 1, nullptr, 0, 0, PATCOPY);
    BitBlt(canvas.dc(), 2, 0, 2, 1, nullptr, 0, 0, BLACKNESS);
    BitBlt(canvas.dc(), 0, 1, 2, 1, nullptr, 0, 0, DSTINVERT);
    EXPECT_TRUE(Matches(canvas, "xx##\n##..", kColors));
}

TEST(BlitTest, StretchDoublesPixels) {
    Canvas source(2, 1), dest(4, 2);
    SetPixel(source.dc(), 0, 0, kRed);
    ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 2, source.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_TRUE(Matches(dest, "rr..\nrr..", kColors));
}

TEST(EdgeTest, FocusRectangleInvertsEveryOtherPixelAndUndoesItself) {
    Canvas canvas(5, 4);
    DrawFocusRect(canvas.dc(), RECT{0, 0, 5, 4});
    // On the border, the pixels where x + y is even are inverted, such as (0, 0), (4, 2) and (1,
    // 3). Drawing the same rectangle again inverts the same pixels back.
    EXPECT_TRUE(Matches(canvas,
                        "#.#.#\n....."
                        "\n#...#\n.#.#.",
                        kColors));
    DrawFocusRect(canvas.dc(), RECT{0, 0, 5, 4});
    EXPECT_TRUE(Matches(canvas, ".....\n.....\n.....\n.....", kColors));
}

TEST(EdgeTest, SunkenEdgeOfATextBox) {
    Canvas canvas(5, 5, kGreen);
    RECT r{0, 0, 5, 5};
    ASSERT_TRUE(DrawEdge(canvas.dc(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    // Two rings of one pixel each take 2 from every side, leaving the single pixel (2, 2) as the
    // area for content.
    EXPECT_EQ(r, (RECT{2, 2, 3, 3}));
    // A separate map is needed because the inner ring's lower right uses the 3D light system
    // colour, which kColors does not contain.
    const std::map<char, COLORREF> colors{{'x', kGrey},
                                          {'.', kWhite},
                                          {'#', kBlack},
                                          {'l', GetSysColor(COLOR_3DLIGHT)},
                                          {'g', kGreen}};
    EXPECT_TRUE(Matches(canvas,
                        "xxxx.\n"
                        "x##l.\n"
                        "x#gl.\n"
                        "xlll.\n"
                        ".....",
                        colors));
}

TEST(ObjectTest, HandlesAreCheckedBeforeUse) {
    Canvas canvas(2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen)) << "already deleted";
    EXPECT_EQ(GetObjectType(pen), 0);
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects stay";
    EXPECT_EQ(CreatePen(7, 1, 0), nullptr) << "unsupported style";
    EXPECT_EQ(CreateBitmap32(0, 5), nullptr);
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    // `pen` still holds the value of the deleted object, so the call must detect a stale handle
    // and not merely a null one.
    EXPECT_EQ(SelectObject(canvas.dc(), static_cast<HGDIOBJ>(pen)), nullptr);
}

TEST(ObjectTest, ABitmapIsSelectedIntoOneContextAtATime) {
    Canvas canvas(2, 2);
    HDC other = CreateCompatibleDC(canvas.dc());
    // The canvas has kept its bitmap selected since construction, so the second context is refused
    // and the canvas goes on owning it.
    EXPECT_EQ(SelectObject(other, canvas.bitmap()), nullptr);
    EXPECT_FALSE(DeleteObject(canvas.bitmap())) << "selected";
    DeleteDC(other);
}

TEST(ColorTest, TranslatesSystemColoursToTheirCurrentValue) {
    EXPECT_EQ(*OleTranslateColor(0x00123456), 0x00123456u);
    // A top byte of 0x80 marks the low byte as a system colour index: 0x0F is 15, COLOR_BTNFACE.
    // With a top byte of 0 the value is a plain colour and passes through.
    EXPECT_EQ(*OleTranslateColor(0x8000000F), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    ASSERT_TRUE(SetSysColors({{COLOR_BTNFACE, RGB(1, 2, 3)}}));
    EXPECT_EQ(*OleTranslateColor(0x8000000F), RGB(1, 2, 3));
    Canvas canvas(1, 1);
    FillRect(canvas.dc(), RECT{0, 0, 1, 1}, GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(canvas.At(0, 0), RGB(1, 2, 3)) << "system brushes follow the colour";
    // Puts the defaults back for tests that run later in the same process and read system colours,
    // such as the sunken edge.
    ResetSysColors();
    // 0x63 is index 99, which names no system colour. SetSysColors refuses the same index below.
    EXPECT_FALSE(OleTranslateColor(0x80000063).ok());
    EXPECT_FALSE(OleTranslateColor(0x40000000).ok());
    EXPECT_EQ(OleTranslateColor(0x80000063).error().code, long(0x80070057));
    EXPECT_FALSE(SetSysColors({{99, 0}}));
}

}  // namespace

namespace {

using platform::POINT;

// The box around the pixels of one colour.
platform::RECT BoxOf(const gfxtest::Canvas& c, platform::COLORREF color) {
    // Starts inside out so that the first match sets all four sides. If no pixel has the colour,
    // this box comes back unchanged, with left greater than right.
    platform::RECT box{c.width(), c.height(), -1, -1};
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            if (c.At(x, y) != color) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;  // inclusive
}

// The digit cell of the seven-segment display with its default geometry:
// thickness 3, height 23, half thickness 1, pitch 18, segment length 8
// (rounded) or 11 (rectangular). Each segment is a polygon in one pen and
// brush; the boxes are the ones the display's description states.
TEST(SegmentTest, RoundedDigitAndPointCoverTheirStatedBoxes) {
    const int R = 1, L = 8, H = 23, W = 18, x = 2, y = 2;
    Canvas canvas(24, 28);
    Tools tools(canvas.dc(), CreatePen(PS_SOLID, 0, kRed), CreateSolidBrush(kRed));
    SetPolyFillMode(canvas.dc(), WINDING);
    // (a, b) is the left tip, and the shape reaches R above and below b. In `vertical` it is the
    // top tip, with R to either side of a.
    auto horizontal = [&](int a, int b) {
        POINT p[] = {{a, b},     {a + R, b - R},     {a + L - R, b - R},
                     {a + L, b}, {a + L - R, b + R}, {a + R, b + R}};
        Polygon(canvas.dc(), p, 6);
    };
    auto vertical = [&](int a, int b) {
        POINT p[] = {{a, b},     {a + R, b + R},     {a + R, b + L - R},
                     {a, b + L}, {a - R, b + L - R}, {a - R, b + R}};
        Polygon(canvas.dc(), p, 6);
    };
    // The three bars have their middle rows at y + 1, y + 11 and y + 21, so with R = 1 they span
    // rows y to y + 22. The right-hand verticals are centred on x + 11 and reach x + 12, the right
    // side of the expected box.
    horizontal(x + R + 1, y + R);
    horizontal(x + R + 1, y + H / 2);
    horizontal(x + R + 1, y + H - R - 1);
    vertical(x + R, y + R + 1);
    vertical(x + L + R + 2, y + R + 1);
    vertical(x + R, y + H / 2 + 1);
    vertical(x + L + R + 2, y + H / 2 + 1);
    EXPECT_EQ(BoxOf(canvas, kRed), (platform::RECT{x, y, x + 12, y + 22}));
    // A second colour lets BoxOf measure the point apart from the red segments.
    HBRUSH green = CreateSolidBrush(kGreen);
    HPEN greenPen = CreatePen(PS_SOLID, 0, kGreen);
    HGDIOBJ oldBrush = SelectObject(canvas.dc(), static_cast<HGDIOBJ>(green));
    HGDIOBJ oldPen = SelectObject(canvas.dc(), static_cast<HGDIOBJ>(greenPen));
    // The centre is (x + 15, y + 21). Ellipse leaves out its right and bottom edges, so the extra
    // 1 there gives a full three pixels, x + 14 to x + 16.
    int px = x + W - R - 2, py = y + H - R - 1;
    Ellipse(canvas.dc(), px - R, py - R, px + R + 1, py + R + 1);
    EXPECT_EQ(BoxOf(canvas, kGreen), (platform::RECT{x + 14, y + 20, x + 16, y + 22}));
    EXPECT_EQ(canvas.At(x + 14, y + 20), kWhite) << "the three-pixel circle leaves its corners";
    // The red pen and brush go back in first, which frees the green ones for deletion and leaves
    // the red pair for Tools to release.
    SelectObject(canvas.dc(), oldBrush);
    SelectObject(canvas.dc(), oldPen);
    DeleteObject(green);
    DeleteObject(greenPen);
}

TEST(SegmentTest, RectangularTopSpansElevenPixelsAndRightEdgeIsAtTwelve) {
    // L is (23 + 3) / 2 - 2 = 11. The top edge runs from a to a + 10 and lights both ends, hence
    // eleven pixels from x + 1 to x + 11.
    const int T = 3, H = 23, W = 18, L = (H + T) / 2 - 2, x = 2, y = 2;
    ASSERT_EQ(L, 11);
    Canvas canvas(24, 28);
    Tools tools(canvas.dc(), CreatePen(PS_SOLID, 0, kRed), CreateSolidBrush(kRed));
    int a = x + 1, b = y;
    POINT top[] = {{a, b}, {a + L - 1, b}, {a + L - T, b + T - 1}, {a + T - 1, b + T - 1}};
    Polygon(canvas.dc(), top, 4);
    platform::RECT box = BoxOf(canvas, kRed);
    EXPECT_EQ(box.left, x + 1);
    EXPECT_EQ(box.right, x + 11);
    // The top segment is wiped so that the next box measures the right segment alone.
    canvas.Clear(kWhite);
    // a is x + 18 - 3 - 3 = x + 12, the outer edge. The other two points lie T - 1 = 2 columns
    // further in, so the segment is three pixels thick.
    a = x + W - T - 3;
    b = y + 1;
    POINT right[] = {
        {a, b}, {a - T + 1, b + T - 1}, {a - T + 1, b + H / 2 - T - 1}, {a, b + H / 2 - 2}};
    Polygon(canvas.dc(), right, 4);
    EXPECT_EQ(BoxOf(canvas, kRed).right, x + 12);
}

}  // namespace
