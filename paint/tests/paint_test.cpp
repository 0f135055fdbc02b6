// The paint helpers: the border styles pixel by pixel, the off-screen paint
// and clipped shapes.
#include <gtest/gtest.h>

#include <vector>

#include "paint/paint.h"
#include "platform/gfx/tests/canvas.h"

namespace paint {
namespace {

using gfxtest::Canvas;
using gfxtest::Matches;
using platform::RGB;

// The dot is the fill colour the tests give their canvases, RGB(1, 2, 3), which none of the border
// colours equals. A pixel that was never touched can therefore be told from one drawn in black.
const std::map<char, platform::COLORREF> kColors = {
    {'.', RGB(1, 2, 3)}, {'W', RGB(255, 255, 255)}, {'G', RGB(128, 128, 128)}, {'K', RGB(0, 0, 0)}};

// One border style with what it must give on a 6 x 5 control. The picture has five rows parted by
// line breaks, in the letters of kColors.
struct BorderCase {
    int32_t style;
    platform::RECT content;
    const char* picture;  // 6 x 5
};

class BorderTest : public ::testing::TestWithParam<BorderCase> {};

// The content rectangle is checked twice, as DrawBorder returns it and as ContentRect computes it,
// because callers may lay out by one and paint by the other. For style 2 both give (2, 2, 4, 3),
// an area of 2 x 1 pixels, which are the two dots in the middle row of the picture.
TEST_P(BorderTest, DrawsTheRingsAndReturnsTheContent) {
    const BorderCase& c = GetParam();
    Canvas canvas(6, 5, RGB(1, 2, 3));
    EXPECT_EQ(DrawBorder(canvas.dc(), c.style, 6, 5), c.content);
    EXPECT_EQ(ContentRect(c.style, 6, 5), c.content);
    EXPECT_TRUE(Matches(canvas, c.picture, kColors));
}

// Each line leaves out its last pixel, so a ring's corners where the colour
// changes belong to the line that starts there.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Styles, BorderTest, ::testing::Values(
    BorderCase{0, {0, 0, 6, 5}, "......\n......\n......\n......\n......"},
    BorderCase{7, {0, 0, 6, 5}, "......\n......\n......\n......\n......"},
    BorderCase{-1, {0, 0, 6, 5}, "......\n......\n......\n......\n......"},
    BorderCase{1, {1, 1, 5, 4}, "KKKKKK\nK....K\nK....K\nK....K\nKKKKKK"},
    BorderCase{2, {2, 2, 4, 3}, "WWWWWG\nWWWWGG\nWW..GG\nWWGGGG\nWGGGGG"},
    BorderCase{3, {2, 2, 4, 3}, "GGGGGW\nGGGGWW\nGG..WW\nGGWWWW\nGWWWWW"}));
// clang-format on

TEST(Border, ReleasesItsPensAndKeepsTheContextsPenAndPoint) {
    Canvas canvas(8, 8);
    platform::HPEN before =
        static_cast<platform::HPEN>(platform::GetCurrentObject(canvas.dc(), platform::OBJ_PEN));
    // A current point other than (0, 0), so that a border which merely went back to the origin
    // would fail.
    platform::MoveToEx(canvas.dc(), 3, 4, nullptr);
    // Counted after the canvas exists, so that a difference can come only from DrawBorder.
    int objects = platform::GetGdiObjectCount();
    DrawBorder(canvas.dc(), kBorderLowered, 8, 8);
    EXPECT_EQ(platform::GetGdiObjectCount(), objects);
    EXPECT_EQ(platform::GetCurrentObject(canvas.dc(), platform::OBJ_PEN), before);
    platform::POINT at;
    // MoveToEx hands back the point it replaces. The move to (0, 0) is made just to read that
    // point, which must still be (3, 4).
    platform::MoveToEx(canvas.dc(), 0, 0, &at);
    EXPECT_EQ(at, (platform::POINT{3, 4}));
}

TEST(Border, TinyControlsGetAnEmptyContentRectangle) {
    // By the header's formula a 3 x 1 control with a two-pixel border has right = 3 - 2 = 1, which
    // is left of its left side 2.
    EXPECT_TRUE(ContentRect(kBorderLowered, 3, 1).Empty());
    // Here the sides meet exactly: left is 1 and right is 2 - 1 = 1, the limit at which the
    // content becomes empty.
    EXPECT_TRUE(ContentRect(kBorderNormal, 2, 2).Empty());
    Canvas canvas(1, 1, RGB(1, 2, 3));
    DrawBorder(canvas.dc(), kBorderRaised, 1, 1);
    EXPECT_TRUE(Matches(canvas, ".", kColors))
        << "every line of the rings has length 0 or lies outside";
}

TEST(Offscreen, CopiesThePictureOnceAtTheBoundsAndReleasesEverything) {
    Canvas target(10, 6, RGB(1, 2, 3));
    // Taken before the paint, as the base for two checks: two objects more while the picture is
    // drawn, and none more afterwards.
    int objects = platform::GetGdiObjectCount();
    int calls = 0;
    // The bounds run from (3, 2) to (7, 5) with right and bottom exclusive, so the picture is 7 -
    // 3 = 4 wide and 5 - 2 = 3 high.
    bool painted = PaintOffscreen(target.dc(), platform::RECT{3, 2, 7, 5},
                                  [&](platform::HDC dc, int32_t width, int32_t height) {
                                      ++calls;
                                      EXPECT_NE(dc, target.dc());
                                      EXPECT_EQ(width, 4);
                                      EXPECT_EQ(height, 3);
                                      EXPECT_EQ(platform::GetGdiObjectCount(), objects + 2)
                                          << "one memory context and one bitmap";
                                      // Drawn at the bitmap's own origin, this pixel must arrive
                                      // at (3, 2) of the target. That proves the offset is applied
                                      // by the copy and not left to the drawing code.
                                      platform::SetPixel(dc, 0, 0, RGB(255, 255, 255));
                                  });
    EXPECT_TRUE(painted);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(platform::GetGdiObjectCount(), objects);
    EXPECT_TRUE(Matches(target,
                        "..........\n"
                        "..........\n"
                        "...WKKK...\n"
                        "...KKKK...\n"
                        "...KKKK...\n"
                        "..........",
                        kColors))
        << "the whole bitmap is copied, black where nothing was drawn";
}

TEST(Offscreen, EmptyBoundsDrawNothing) {
    Canvas target(4, 4);
    bool called = false;
    auto draw = [&](platform::HDC, int32_t, int32_t) { called = true; };
    EXPECT_FALSE(PaintOffscreen(target.dc(), platform::RECT{2, 2, 2, 5}, draw));
    // Both sides are negative here, 1 - 3 = -2, so their product is positive. The bounds count as
    // empty only if the sides are tested one by one.
    EXPECT_FALSE(PaintOffscreen(target.dc(), platform::RECT{3, 3, 1, 1}, draw));
    EXPECT_FALSE(called);
}

// A polygon reaching far outside is drawn as the unclipped one would be.
TEST(ClippedShapes, MatchTheUnclippedShapeInsideTheBitmap) {
    // A diamond of diagonal and straight edges, much larger than the canvas.
    const std::vector<Point64> shape = {{-30, 5}, {-5, -20}, {12, -20},
                                        {37, 5},  {12, 30},  {-5, 30}};
    // The same points in 32 bits for the direct call; they are small enough to lose nothing.
    std::vector<platform::POINT> narrow;
    for (const Point64& p : shape)
        narrow.push_back({static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)});
    Canvas clipped(9, 7), direct(9, 7);
    for (Canvas* c : {&clipped, &direct}) {
        platform::SelectObject(c->dc(), platform::GetStockObject(platform::BLACK_BRUSH));
        // The canvas lies wholly inside the shape, so its pixels are fill. With a white pen on a
        // black brush, an outline pixel that clipping wrongly put inside the bitmap would stand
        // out.
        platform::SelectObject(c->dc(), platform::GetStockObject(platform::WHITE_PEN));
    }
    // The shape's points lie beyond the bitmap widened by two pixels, so this call has to clip.
    // Its slanted edges move 25 pixels both ways, for example from (-30, 5) to (-5, -20), which
    // makes them true diagonals, as the exact match demands.
    ClippedPolygon(clipped.dc(), 9, 7, shape);
    platform::Polygon(direct.dc(), narrow.data(), int(narrow.size()));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(clipped.At(x, y), direct.At(x, y)) << x << "," << y;
}

TEST(ClippedShapes, FarAwayAndHugeShapesCostNothingAndOverflowNothing) {
    Canvas canvas(5, 5, RGB(1, 2, 3));
    platform::SelectObject(canvas.dc(), platform::GetStockObject(platform::BLACK_BRUSH));
    platform::SelectObject(canvas.dc(), platform::GetStockObject(platform::BLACK_PEN));
    // 2 to the power 40 does not fit in 32 bits, so a coordinate narrowed before clipping would
    // come out wrong.
    constexpr int64_t kFar = int64_t{1} << 40;
    ClippedPolygon(canvas.dc(), 5, 5,
                   std::vector<Point64>{{kFar, kFar}, {kFar + 10, kFar}, {kFar, kFar + 10}});
    // This box covers the canvas, but its side of 2 to the power 41 is above kMaxEllipseSide, so
    // nothing may be drawn.
    ClippedEllipse(canvas.dc(), 5, 5, {-kFar, -kFar}, {kFar, kFar});
    EXPECT_TRUE(Matches(canvas, ".....\n.....\n.....\n.....\n.....", kColors));
    // A square covering the canvas many times over fills it.
    ClippedPolygon(
        canvas.dc(), 5, 5,
        std::vector<Point64>{{-kFar, -kFar}, {kFar, -kFar}, {kFar, kFar}, {-kFar, kFar}});
    EXPECT_TRUE(Matches(canvas, "KKKKK\nKKKKK\nKKKKK\nKKKKK\nKKKKK", kColors));
}

TEST(ClippedShapes, AnEllipseInsideIsTheEllipse) {
    Canvas canvas(5, 5, RGB(1, 2, 3));
    platform::SelectObject(canvas.dc(), platform::GetStockObject(platform::WHITE_BRUSH));
    platform::SelectObject(canvas.dc(), platform::GetStockObject(platform::WHITE_PEN));
    // The box is exclusive at the right and bottom, so it takes pixels 1 to 3 both ways. An
    // ellipse 3 pixels across comes out as a plus sign.
    ClippedEllipse(canvas.dc(), 5, 5, {1, 1}, {4, 4});
    EXPECT_TRUE(Matches(canvas, ".....\n..W..\n.WWW.\n..W..\n.....", kColors));
}

}  // namespace
}  // namespace paint
