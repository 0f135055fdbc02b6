// Region tests: shapes, the four combinations, point tests and filling.
#include <gtest/gtest.h>

#include "platform/gfx/gdi.h"
#include "platform/gfx/tests/canvas.h"

namespace {

using namespace platform;
using gfxtest::Canvas;

// Deletes the regions of a test when it ends.
struct Regions {
    // Each handle is kept once, when it is created. CombineRgn may later write to it in place, but
    // a second entry would make the destructor delete it twice.
    std::vector<HRGN> all;
    // Hands the region straight back, so that a creation can be wrapped where it is used, even
    // inside an expectation.
    HRGN operator()(HRGN r) {
        all.push_back(r);
        return r;
    }
    // Runs as well when an ASSERT fails, since that returns from the test early.
    ~Regions() {
        for (HRGN r : all) DeleteObject(r);
    }
};

// Rectangles are half-open: with columns 10 to 30 and rows 20 to 40, pixel (29, 39) is the last
// one inside, while x = 30 or y = 40 is already outside.
TEST(RegionTest, RectangleCoversLeftAndTopEdgesOnly) {
    Regions keep;
    HRGN r = keep(CreateRectRgn(10, 20, 30, 40));
    EXPECT_TRUE(PtInRegion(r, 10, 20));
    EXPECT_TRUE(PtInRegion(r, 29, 39));
    EXPECT_FALSE(PtInRegion(r, 30, 39));
    EXPECT_FALSE(PtInRegion(r, 29, 40));
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{10, 20, 30, 40}));
    // Left and right are both 5, so there is no pixel inside despite the height of 4.
    EXPECT_EQ(GetRgnBox(keep(CreateRectRgn(5, 5, 5, 9)), &box), NULLREGION);
}

TEST(RegionTest, EllipseAndRoundedRectangleCoverWhatTheShapesDraw) {
    Regions keep;
    // Pairs a region with the drawing call it must match. The lambdas capture nothing, as a plain
    // function pointer requires, so their numbers repeat those of the region and must change
    // together with them.
    struct Shape {
        HRGN region;
        bool (*draw)(HDC);
    };
    Shape shapes[] = {
        {keep(CreateEllipticRgn(1, 2, 18, 11)), [](HDC dc) { return Ellipse(dc, 1, 2, 18, 11); }},
        {keep(CreateRoundRectRgn(0, 0, 20, 12, 7, 5)),
         [](HDC dc) { return RoundRect(dc, 0, 0, 20, 12, 7, 5); }},
    };
    for (const Shape& s : shapes) {
        // Fresh canvases for each shape keep the previous one from showing through. At 20 x 12
        // they just hold the rounded rectangle.
        Canvas drawn(20, 12), filled(20, 12);
        // With a black interior a covered pixel reads 0, which the point test below relies on; the
        // outline has to come out black too.
        SelectObject(drawn.dc(), static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        s.draw(drawn.dc());
        FillRgn(filled.dc(), s.region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 20; ++x) {
                // ASSERT stops at the first wrong pixel instead of reporting up to 240 of them.
                ASSERT_EQ(drawn.At(x, y), filled.At(x, y)) << "pixel " << x << ", " << y;
                ASSERT_EQ(PtInRegion(s.region, x, y), drawn.At(x, y) == 0) << x << ", " << y;
            }
        }
    }
}

// A shape's region built within a rectangle is the whole region cut to it.
struct WithinCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    RECT within;
};

class WithinTest : public ::testing::TestWithParam<WithinCase> {};

TEST_P(WithinTest, IsTheWholeRegionCutToTheRectangle) {
    const RECT& w = GetParam().within;
    Regions keep;
    // The reference is built the long way: the whole shape is created and then intersected with
    // this region.
    HRGN cut = keep(CreateRectRgn(w.left, w.top, w.right, w.bottom));
    // The boxes are 37 x 29 and 33 x 28 pixels, so both an odd and an even height are tried.
    for (RECT box : {RECT{3, 2, 40, 31}, RECT{4, 1, 37, 29}}) {
        HRGN ellipse = keep(CreateEllipticRgn(box.left, box.top, box.right, box.bottom));
        HRGN rounded = keep(CreateRoundRectRgn(box.left, box.top, box.right, box.bottom, 13, 9));
        // The destination is also a source: from here on the handle holds the cut shape, not the
        // whole one.
        CombineRgn(ellipse, ellipse, cut, RGN_AND);
        CombineRgn(rounded, rounded, cut, RGN_AND);
        // The corners are passed with right and bottom first, so this also requires swapped
        // corners to give the same ellipse.
        EXPECT_TRUE(EqualRgn(
            keep(CreateEllipticRgnWithin(box.right, box.bottom, box.left, box.top, w)), ellipse));
        EXPECT_TRUE(EqualRgn(
            keep(CreateRoundRectRgnWithin(box.left, box.top, box.right, box.bottom, 13, 9, w)),
            rounded));
    }
}

// The boxes span rows 2 to 31 and 1 to 29, so rows 0 to 6 cut off their tops and rows 25 to 40
// their bottoms. "Apart" touches neither box and must give an empty region.
INSTANTIATE_TEST_SUITE_P(Rectangles, WithinTest,
                         ::testing::Values(WithinCase{"Inside", RECT{10, 8, 25, 20}},
                                           WithinCase{"AcrossTheTop", RECT{0, 0, 45, 6}},
                                           WithinCase{"AcrossTheBottom", RECT{-5, 25, 50, 40}},
                                           WithinCase{"OneColumn", RECT{20, 0, 21, 40}},
                                           WithinCase{"AroundAll", RECT{-100, -100, 100, 100}},
                                           WithinCase{"Apart", RECT{60, 60, 70, 70}},
                                           WithinCase{"Empty", RECT{}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegionTest, RoundedRectangleWithoutCornersIsTheRectangle) {
    Regions keep;
    EXPECT_TRUE(EqualRgn(keep(CreateRoundRectRgn(0, 0, 300, 200, 0, 0)),
                         keep(CreateRectRgn(0, 0, 300, 200))));
}

struct CombineCase {
    const char* name;
    int mode;
    // Whether the result holds a point lying in a alone, in both squares, in b alone and in
    // neither.
    bool onlyA, both, onlyB, neither;
    // The region kind that CombineRgn returns: SIMPLEREGION for a single rectangle, COMPLEXREGION
    // for a shape that needs several.
    int kind;
};

class CombineTest : public ::testing::TestWithParam<CombineCase> {};

// Two overlapping squares: a (0..10) and b (5..15).
TEST_P(CombineTest, CombinesByTheMode) {
    const CombineCase& c = GetParam();
    Regions keep;
    HRGN a = keep(CreateRectRgn(0, 0, 10, 10)), b = keep(CreateRectRgn(5, 5, 15, 15));
    // The destination must be an existing region; it starts empty, so what it holds afterwards
    // comes from the combination.
    HRGN dest = keep(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(CombineRgn(dest, a, b, c.mode), c.kind);
    EXPECT_EQ(PtInRegion(dest, 2, 2), c.onlyA);
    EXPECT_EQ(PtInRegion(dest, 7, 7), c.both);
    EXPECT_EQ(PtInRegion(dest, 12, 12), c.onlyB);
    // The point shares its column with a and its row with b. It lies in the bounding box of the
    // two squares, so a result that filled that box would fail here.
    EXPECT_EQ(PtInRegion(dest, 2, 12), c.neither);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CombineTest,
    ::testing::Values(CombineCase{"And", RGN_AND, false, true, false, false, SIMPLEREGION},
                      CombineCase{"Or", RGN_OR, true, true, true, false, COMPLEXREGION},
                      CombineCase{"Xor", RGN_XOR, true, false, true, false, COMPLEXREGION},
                      CombineCase{"Diff", RGN_DIFF, true, false, false, false, COMPLEXREGION},
                      CombineCase{"Copy", RGN_COPY, true, true, false, false, SIMPLEREGION}),
    [](const auto& info) { return std::string(info.param.name); });

// A window with a rectangular hole: the outer rectangle given in twips is far
// larger than the window, the hole is 100 x 100 pixels at (50, 50).
TEST(RegionTest, RectangularHole) {
    Regions keep;
    HRGN whole = keep(CreateRectRgn(0, 0, 4800, 3600));
    HRGN hole = keep(CreateRectRgn(50, 50, 150, 150));
    ASSERT_EQ(CombineRgn(whole, whole, hole, RGN_DIFF), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(whole, 49, 49));
    EXPECT_FALSE(PtInRegion(whole, 50, 50));
    // The hole is half-open as well: (149, 149) is its last pixel, and the points just right of it
    // and just below it belong to the region again.
    EXPECT_FALSE(PtInRegion(whole, 149, 149));
    EXPECT_TRUE(PtInRegion(whole, 150, 149));
    EXPECT_TRUE(PtInRegion(whole, 100, 150));
    auto rows = RegionRows(whole);
    ASSERT_EQ(rows.size(), 3600u);
    // A row is a list of left and right ends, the right one excluded. Row 60 crosses the hole, so
    // columns 50 to 149 are missing from it.
    EXPECT_EQ(rows[60], (std::vector<std::pair<int, int>>{{0, 50}, {150, 4800}}));
}

TEST(RegionTest, CombiningBackToTheOriginalIsEqual) {
    Regions keep;
    HRGN e = keep(CreateEllipticRgn(0, 0, 40, 30));
    HRGN r = keep(CreateRectRgn(10, 10, 20, 20));
    HRGN sum = keep(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(sum, e, r, RGN_OR);
    // The square lies wholly inside the ellipse, so the union adds nothing and this step leaves
    // the ellipse with a square hole. Cutting the square directly from the ellipse must give an
    // equal region, though it was built by other steps.
    CombineRgn(sum, sum, r, RGN_DIFF);
    HRGN expected = keep(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(expected, e, r, RGN_DIFF);
    EXPECT_TRUE(EqualRgn(sum, expected));
    EXPECT_FALSE(EqualRgn(sum, e));
}

TEST(RegionTest, OffsetMovesAndClipRegionLimitsDrawing) {
    Regions keep;
    HRGN r = keep(CreateRectRgn(0, 0, 2, 2));
    // The region now covers columns and rows 1 and 2, so (2, 2) has come in and (0, 0) has dropped
    // out.
    OffsetRgn(r, 1, 1);
    EXPECT_FALSE(PtInRegion(r, 0, 0));
    EXPECT_TRUE(PtInRegion(r, 2, 2));
    Canvas canvas(4, 4);
    SelectClipRgn(canvas.dc(), r);
    // The fill asks for the whole canvas; the selected clip region is what keeps (3, 3) white.
    FillRect(canvas.dc(), RECT{0, 0, 4, 4}, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.At(1, 1), 0u);
    EXPECT_EQ(canvas.At(3, 3), RGB(255, 255, 255));
    // An intersection needs a second source, and 9 is none of the combination modes; both calls
    // must report an error.
    EXPECT_EQ(CombineRgn(r, r, nullptr, RGN_AND), RGN_ERROR);
    EXPECT_EQ(CombineRgn(r, r, r, 9), RGN_ERROR);
}

}  // namespace
