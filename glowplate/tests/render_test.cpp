// The paint of the display: geometry, the pixel statements of the shapes,
// golden pictures of whole controls, and sizes far beyond the bitmap.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "glowplate/segments.h"
#include "runtime/tests/golden.h"

namespace glowplate {
namespace {

using platform::COLORREF;
using platform::RGB;

// A bitmap with its own memory context, painted by PaintPlate.
class Picture {
  public:
    Picture(int32_t width, int32_t height)
        : dc_(platform::CreateCompatibleDC(nullptr)),
          bitmap_(platform::CreateBitmap32(width, height)) {
        old_ = platform::SelectObject(dc_, bitmap_);
    }
    ~Picture() {
        platform::SelectObject(dc_, old_);
        platform::DeleteDC(dc_);
        platform::DeleteObject(bitmap_);
    }
    bool Paint(const Appearance& ap, const DigitModel& model) {
        platform::SIZE size = platform::GetBitmapSize(bitmap_);
        return PaintPlate(
            dc_, platform::RECT{0, 0, size.cx, size.cy}, ap,
            ComputeGeometry(ap.style, ap.thickness, ap.height),
            std::span<const int32_t>(model.Mask().data(), size_t(model.DigitsTotal())));
    }
    platform::HBITMAP bitmap() const { return bitmap_; }
    COLORREF At(int x, int y) const { return platform::GetPixel(dc_, x, y); }
    // The smallest box holding every pixel of `color`, inclusive; left > right
    // when there is none.
    platform::RECT BoxOf(COLORREF color) const {
        platform::SIZE size = platform::GetBitmapSize(bitmap_);
        platform::RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                if (At(x, y) != color) continue;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                       std::max(box.bottom, y)};
            }
        return box;
    }

  private:
    platform::HDC dc_;
    platform::HBITMAP bitmap_;
    platform::HGDIOBJ old_;
};

constexpr COLORREF kRed = RGB(255, 0, 0), kDarkRed = RGB(128, 0, 0), kBlack = RGB(0, 0, 0);

struct GeometryCase {
    int32_t style, thickness, height;
    Geometry want;
};

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, FollowsTheFormulas) {
    const GeometryCase& c = GetParam();
    EXPECT_EQ(ComputeGeometry(c.style, c.thickness, c.height), c.want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, GeometryTest, ::testing::Values(
    GeometryCase{0, 3, 23, {1, 18, 8}},
    GeometryCase{1, 3, 23, {1, 18, 11}},
    GeometryCase{2, 3, 23, {1, 18, 8}},
    GeometryCase{0, 5, 31, {2, 25, 11}},
    GeometryCase{0, -3, 1, {-1, -2, 0}},
    // Sums that overflow 32 bits are exact.
    GeometryCase{0, INT32_MAX, INT32_MAX,
                 {INT32_MAX / 2, int64_t{INT32_MAX} + INT32_MAX + 2, -2}},
    GeometryCase{1, INT32_MAX, INT32_MAX,
                 {INT32_MAX / 2, int64_t{INT32_MAX} + INT32_MAX + 2, int64_t{INT32_MAX} - 2}},
    GeometryCase{0, -INT32_MAX, -INT32_MAX,
                 {-(INT32_MAX / 2), -int64_t{INT32_MAX} - INT32_MAX + 2, -2}}));
// clang-format on

TEST(OddSize, TruncatesTowardZeroThenAddsOne) {
    EXPECT_EQ(OddSize(4), 5);
    EXPECT_EQ(OddSize(0), 1);
    EXPECT_EQ(OddSize(24), 25);
    EXPECT_EQ(OddSize(-4), -3);
    EXPECT_EQ(OddSize(INT32_MAX), INT32_MAX);
    EXPECT_EQ(OddSize(INT32_MIN), INT32_MIN + 1);
}

DigitModel Showing(std::initializer_list<int32_t> cells, int32_t total) {
    DigitModel model;
    model.SetDigitsTotal(total);
    std::vector<int32_t> data(cells);
    model.SetShowMask(data.data(), int32_t(data.size()));
    return model;
}

// With the defaults the first cell's origin is (12, 12): a digit covers x to
// x + 12 and y to y + 22, its point x + 14 to x + 16 and y + 20 to y + 22.
TEST(Shapes, DefaultDigitAndPointCoverTheirBoxes) {
    Appearance ap;
    Picture digit(60, 50), point(60, 50);
    ASSERT_TRUE(digit.Paint(ap, Showing({0x7F}, 1)));
    EXPECT_EQ(digit.BoxOf(kRed), (platform::RECT{12, 12, 24, 34}));
    EXPECT_EQ(digit.BoxOf(kDarkRed), (platform::RECT{26, 32, 28, 34})) << "the unlit point";
    ASSERT_TRUE(point.Paint(ap, Showing({0x80}, 1)));
    EXPECT_EQ(point.BoxOf(kRed), (platform::RECT{26, 32, 28, 34}));
    EXPECT_EQ(point.At(27, 33), kRed) << "a three-pixel circle: its centre";
    EXPECT_EQ(point.At(26, 32), kBlack) << "and not its corners";
}

TEST(Shapes, RectangularTopSpansElevenPixels) {
    Appearance ap;
    ap.style = 1;
    Picture top(60, 50), digit(60, 50);
    ASSERT_TRUE(top.Paint(ap, Showing({0x01}, 1)));
    for (int x = 13; x <= 23; ++x) EXPECT_EQ(top.At(x, 12), kRed) << x;
    EXPECT_EQ(top.At(12, 12), kBlack);
    EXPECT_EQ(top.At(24, 12), kBlack);
    EXPECT_EQ(top.At(12, 13), kDarkRed) << "the upper-left vertical, unlit, from y + 1";
    ASSERT_TRUE(digit.Paint(ap, Showing({0x7F}, 1)));
    EXPECT_EQ(digit.BoxOf(kRed).right, 24) << "the right verticals' outer edge is x + 12";
}

TEST(Shapes, APaintReleasesEveryObjectItMade) {
    Picture picture(200, 50);
    int objects = platform::GetGdiObjectCount();
    ASSERT_TRUE(picture.Paint(Appearance{}, DigitModel{}));
    EXPECT_EQ(platform::GetGdiObjectCount(), objects);
}

// Huge or far sizes and offsets: no overflow, no pixel outside the picture,
// and no more work than the bitmap's size.
TEST(Shapes, HugeSizesAndOffsetsPaintClippedShapes) {
    struct Extreme {
        int32_t thickness, height, left, top;
    };
    for (Extreme e : {Extreme{INT32_MAX, INT32_MAX, 10, 10}, Extreme{3, INT32_MAX, 10, 10},
                      Extreme{INT32_MAX, 23, 10, 10}, Extreme{3, 23, INT32_MAX, INT32_MAX},
                      Extreme{3, 23, INT32_MIN, INT32_MIN}, Extreme{-INT32_MAX, -INT32_MAX, 0, 0},
                      Extreme{101, 23, -50, -40}}) {
        for (int32_t style : {0, 1}) {
            Appearance ap;
            ap.style = style;
            ap.thickness = OddSize(e.thickness);
            ap.height = OddSize(e.height);
            ap.offsetLeft = e.left;
            ap.offsetTop = e.top;
            DigitModel model;
            model.SetDigitsTotal(32);
            model.SetText(u"88888888888888888888888888888888");
            Picture picture(100, 40);
            EXPECT_TRUE(picture.Paint(ap, model)) << e.thickness << " " << e.height;
        }
    }
    // A huge height puts the first cell's upper verticals over the whole
    // content: the lit colour reaches the bottom of the picture.
    Appearance tall;
    tall.height = INT32_MAX;
    DigitModel eight;
    eight.SetText(u"8.");
    eight.SetDigitsTotal(1);
    eight.SetDigitsAfterComma(0);
    Picture picture(40, 40);
    ASSERT_TRUE(picture.Paint(tall, eight));
    EXPECT_EQ(picture.At(12, 37), kRed) << "the upper-left vertical runs off the bottom";
}

// ---- golden pictures of whole controls ----

struct GoldenCase {
    const char* name;
    int32_t width, height;
    std::function<void(Appearance&, DigitModel&)> setUp;
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, MatchesThePicture) {
    const GoldenCase& c = GetParam();
    Appearance ap;
    DigitModel model;
    c.setUp(ap, model);
    Picture picture(c.width, c.height);
    ASSERT_TRUE(picture.Paint(ap, model));
    EXPECT_TRUE(runtimetest::MatchesGolden(picture.bitmap(), std::string("glowplate_") + c.name));
}

auto Text(const char16_t* text) {
    return [text](Appearance&, DigitModel& m) { m.SetText(text); };
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Controls, GoldenTest, ::testing::Values(
    GoldenCase{"zero", 170, 45, Text(u"0")},
    GoldenCase{"negative", 170, 45, Text(u"-12.5")},
    GoldenCase{"pi", 170, 45, Text(u"3.14159")},
    GoldenCase{"rectangular", 170, 45, [](Appearance& a, DigitModel& m) {
        a.style = 1;
        m.SetText(u"-3.14159");
    }},
    GoldenCase{"rectangular_large", 260, 64, [](Appearance& a, DigitModel& m) {
        a.style = 1;
        a.thickness = 5;
        a.height = 41;
        m.SetText(u"9876.5");
    }},
    GoldenCase{"border_none", 170, 45, [](Appearance& a, DigitModel& m) {
        a.borderStyle = 0;
        m.SetText(u"-12.5");
    }},
    GoldenCase{"border_normal", 170, 45, [](Appearance& a, DigitModel& m) {
        a.borderStyle = 1;
        m.SetText(u"-12.5");
    }},
    GoldenCase{"border_raised", 170, 45, [](Appearance& a, DigitModel& m) {
        a.borderStyle = 2;
        m.SetText(u"-12.5");
    }},
    GoldenCase{"style_2", 170, 45, [](Appearance& a, DigitModel& m) {
        a.style = 2;
        m.SetText(u"-12.5");
    }},
    GoldenCase{"digits_total_0", 170, 45, [](Appearance&, DigitModel& m) {
        m.SetDigitsAfterComma(0);
        m.SetDigitsTotal(0);
    }},
    GoldenCase{"high_bits_unlit", 60, 45, [](Appearance&, DigitModel& m) {
        const int32_t mask[] = {0x100, 0x1FF};
        m.SetDigitsTotal(2);
        m.SetShowMask(mask, 2);
    }},
    GoldenCase{"system_colours", 170, 45, [](Appearance& a, DigitModel& m) {
        a.backColor = 0x8000000F;      // button face
        a.activeColor = 0x80000002;    // active caption
        a.unActiveColor = 0x80000010;  // button shadow
        m.SetText(u"-12.5");
    }},
    GoldenCase{"one_pixel_high", 18, 1, [](Appearance&, DigitModel& m) {
        m.SetDigitsAfterComma(0);
        m.SetDigitsTotal(1);
        m.SetText(u"8");
    }}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Shapes, ASystemColourPaintsItsCurrentValue) {
    Appearance ap;
    ap.backColor = 0x80000005;  // window background
    ASSERT_TRUE(platform::SetSysColors({{platform::COLOR_WINDOW, RGB(10, 200, 30)}}));
    Picture picture(40, 40);
    ASSERT_TRUE(picture.Paint(ap, DigitModel{}));
    platform::ResetSysColors();
    EXPECT_EQ(picture.At(2, 2), RGB(10, 200, 30));
}

}  // namespace
}  // namespace glowplate
