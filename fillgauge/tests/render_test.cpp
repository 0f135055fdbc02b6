// The gauge's paint: the pixel rules of the bar in each style and
// orientation, and golden pictures of whole controls.
#include <gtest/gtest.h>

#include <functional>

#include "fillgauge/gauge.h"
#include "runtime/tests/golden.h"

namespace fillgauge {
namespace {

using platform::COLORREF;
using platform::RGB;

// Paints gauges into memory bitmaps through Picture and reads the pixels back. The bar rules
// compute the expected colour of each row from its distance to the bar's starting edge, the
// orientation tests take an upward gauge as the reference for the other three directions, and the
// golden tests compare whole controls with stored pictures. Paint takes Values by mutable
// reference, so tests that need known input for a further paint reset it first.
constexpr COLORREF kBlack = RGB(0, 0, 0), kGreen = RGB(0, 255, 0), kRed = RGB(255, 0, 0),
                   kDarkCyan = RGB(0, 128, 128), kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0);

// A gauge painted into a bitmap of its own.
class Picture {
  public:
    // Members are initialised in the order they are declared, not the order written here, so dc_
    // and bitmap_ must stay declared before old_, whose initialiser selects one into the other.
    Picture(int32_t width, int32_t height)
        : dc_(platform::CreateCompatibleDC(nullptr)),
          bitmap_(platform::CreateBitmap32(width, height)),
          old_(platform::SelectObject(dc_, bitmap_)) {}
    ~Picture() {
        // A bitmap cannot be deleted properly while it is selected into a device context, so the
        // former object goes back in before either handle is released.
        platform::SelectObject(dc_, old_);
        platform::DeleteDC(dc_);
        platform::DeleteObject(bitmap_);
    }
    void Paint(Values& v, const Appearance& ap, std::u16string_view text = u"",
               platform::HFONT font = nullptr) {
        platform::SIZE size = platform::GetBitmapSize(bitmap_);
        // The rectangle is the whole bitmap, so a picture's size is the control's size. A failed
        // ASSERT returns from Paint only; the calling test carries on, though it is already marked
        // as failed.
        ASSERT_TRUE(PaintGauge(dc_, platform::RECT{0, 0, size.cx, size.cy}, v, ap, text, font));
    }
    COLORREF At(int x, int y) const { return platform::GetPixel(dc_, x, y); }
    platform::HBITMAP bitmap() const { return bitmap_; }

  private:
    platform::HDC dc_;
    platform::HBITMAP bitmap_;
    platform::HGDIOBJ old_;
};

// Distinct colours for the four inks, so every pixel tells its zone.
Appearance Inks(int32_t style, int32_t orientation) {
    Appearance ap;
    ap.barStyle = style;
    ap.orientation = orientation;
    // A request of 3 is kept by style 3 alone; styles 0 and 1 get 2 and style 2 gets 20.
    ap.segmentSize = SegmentSizeFor(style, 3);
    // COLORREF keeps red in the lowest byte and blue in the third, the reverse of the usual RRGGBB
    // notation. The two lit inks keep their defaults, which the tests expect to be green up to the
    // normal limit and red above it.
    ap.unActiveNormal = 0xFF0000;  // blue
    ap.unActiveDanger = 0x00FFFF;  // yellow
    return ap;
}

// A vertical gauge whose bar is 200 pixels high: the lowered border leaves
// (2, 2) to (58, 232), the offsets the bar (12, 12) to (48, 212).
constexpr int kTallW = 60, kTallH = 234, kBarBottom = 212, kBarTop = 12;

TEST(BarRules, SmallSegmentsAreColouredByWhereTheyStart) {
    Picture p(kTallW, kTallH);
    Values v;  // 0, 20, 27, 40: 100 lit, 135 in the normal zone
    p.Paint(v, Inks(1, 0));
    for (int y = kBarTop; y < kBarBottom; ++y) {
        // The bar's bottom edge is exclusive: row 211 has distance 0 and row 12 has distance 199.
        const int fromBottom = kBarBottom - 1 - y;
        // A segment takes one colour from its first row, even if a limit falls inside it. Here the
        // segment starting at 96 is green, those at 100 to 132 are blue, and from 136 on they are
        // yellow.
        const int start = fromBottom / 4 * 4;  // segments of 2, gaps of 2
        COLORREF want = kBlack;
        if (fromBottom % 4 < 2)
            want = start < 135 ? (start < 100 ? kGreen : kBlue) : (start < 100 ? kRed : kYellow);
        ASSERT_EQ(p.At(30, y), want) << "row " << y;
        // Columns 12 and 47 are the first and last of the bar, so together with the checks of 11
        // and 48 below they fix its exact width.
        ASSERT_EQ(p.At(12, y), want) << "row " << y;
        ASSERT_EQ(p.At(47, y), want) << "row " << y;
    }
    EXPECT_EQ(p.At(11, 100), kBlack);
    EXPECT_EQ(p.At(48, 100), kBlack);
}

TEST(BarRules, SolidBlocksAboveTheNormalZone) {
    Picture p(kTallW, kTallH);
    Values v;
    v.current = 30;  // 150 lit, 135 normal
    p.Paint(v, Inks(0, 0));
    for (int y = kBarTop; y < kBarBottom; ++y) {
        const int fromBottom = kBarBottom - 1 - y;
        // The unlit normal colour cannot appear here: the level 150 lies past the normal limit
        // 135, so rows 0 to 134 are green, 135 to 149 red and 150 to 199 yellow.
        COLORREF want = fromBottom < 135 ? kGreen : fromBottom < 150 ? kRed : kYellow;
        ASSERT_EQ(p.At(20, y), want) << "row " << y;
    }
}

TEST(BarRules, SolidBlocksAtTheNormalLimitHaveNoDangerLight) {
    Picture p(kTallW, kTallH);
    Values v;
    // With current equal to the normal limit both lengths are 135. Distance 134 (row 77) is the
    // last green row and distance 135 (row 76) is already yellow, with no red row between them.
    v.current = 27;
    p.Paint(v, Inks(0, 0));
    for (int y = kBarTop; y < kBarBottom; ++y) {
        const int fromBottom = kBarBottom - 1 - y;
        ASSERT_EQ(p.At(20, y), fromBottom < 135 ? kGreen : kYellow) << "row " << y;
    }
}

TEST(BarRules, LargeSegmentsShowOnlyTheLitPartAndCutTheLastAtTheLevel) {
    Picture p(kTallW, kTallH);
    Values v;
    v.current = 30;  // 150 lit
    Appearance ap = Inks(3, 0);
    // Set after Inks, which would otherwise leave the size at 3.
    ap.segmentSize = 7;  // segments of 7, gaps of 2: the 17th segment starts at 144, cut to 6
    p.Paint(v, ap);
    for (int y = kBarTop; y < kBarBottom; ++y) {
        const int fromBottom = kBarBottom - 1 - y;
        // The period is 7 + 2 = 9. The segment starting at 126 is the last green one; those at 135
        // and 144 are red, and the latter shows rows 144 to 149 only.
        const int start = fromBottom / 9 * 9;
        COLORREF want = kBlack;
        // Unlike the small segments, nothing is drawn past the level, so rows from 150 up stay
        // black instead of taking an unlit ink.
        if (fromBottom < 150 && fromBottom % 9 < 7) want = start < 135 ? kGreen : kRed;
        ASSERT_EQ(p.At(20, y), want) << "row " << y;
    }
}

// Offsets up to the largest value leave no bar, as offsets just past the
// content do: the bar's edges saturate instead of wrapping round.
TEST(BarRules, OffsetsAtTheEndOfTheRangeLeaveNoBar) {
    for (int32_t style : {0, 1, 2, 3}) {
        for (int32_t orientation : {0, 1, 2, 3}) {
            // largest copies past before any offset is changed, so the two differ in their offsets
            // alone.
            Appearance past = Inks(style, orientation), largest = past;
            // 1000 is more than either side of the 60 by 234 picture, so it gives the no-bar
            // result without coming near overflow.
            past.offsetLeft = past.offsetTop = past.offsetRight = past.offsetBottom = 1000;
            largest.offsetLeft = largest.offsetTop = largest.offsetRight = largest.offsetBottom =
                INT32_MAX;
            Picture want(kTallW, kTallH), got(kTallW, kTallH);
            Values v;
            want.Paint(v, past);
            got.Paint(v, largest);
            // The whole picture is compared, border included, so a bar that wrapped round to some
            // other place would be noticed.
            for (int y = 0; y < kTallH; ++y) {
                for (int x = 0; x < kTallW; ++x) {
                    ASSERT_EQ(got.At(x, y), want.At(x, y))
                        << "style " << style << ", orientation " << orientation << " at " << x
                        << ", " << y;
                }
            }
        }
    }
}

// Every orientation lays out the same distances from its own edge: the
// colour at distance d along the fill equals the vertical gauge's colour d
// rows above its bar's bottom.
struct TurnCase {
    int32_t style;
    int32_t current;
};

class Orientations : public ::testing::TestWithParam<TurnCase> {};

TEST_P(Orientations, DrawTheSameBarFromTheirOwnEdge) {
    const TurnCase& c = GetParam();
    Values v;
    v.current = c.current;
    Picture up(kTallW, kTallH), down(kTallW, kTallH);
    up.Paint(v, Inks(c.style, 0));
    // A fresh Values keeps anything the previous paint may have changed out of this one.
    v = Values{};
    v.current = c.current;
    down.Paint(v, Inks(c.style, 1));
    // A wide gauge of the same bar length: the bar is (12, 12) to (212, 38).
    Appearance wide = Inks(c.style, 2);
    // The wide gauge is 50 high with its content ending at 48, so an offset of 10 puts the bar's
    // lower edge at 38. The vertical gauge's 20 would end it at 28, and the check of row 37 would
    // miss the bar.
    wide.offsetBottom = 10;
    // A width of 224 less the 2-pixel border and the offset of 10 on each side leaves the same 200
    // pixels of length.
    Picture right(224, 50), left(224, 50);
    v = Values{};
    v.current = c.current;
    right.Paint(v, wide);
    wide.orientation = 3;
    v = Values{};
    v.current = c.current;
    left.Paint(v, wide);
    for (int d = 0; d < 200; ++d) {
        const COLORREF want = up.At(30, kBarBottom - 1 - d);
        ASSERT_EQ(down.At(30, kBarTop + d), want) << "distance " << d;
        ASSERT_EQ(right.At(12 + d, 25), want) << "distance " << d;
        // The right edge 212 is exclusive, so the leftward fill begins at column 211.
        ASSERT_EQ(left.At(211 - d, 25), want) << "distance " << d;
        ASSERT_EQ(right.At(12 + d, 12), want) << "distance " << d;
        ASSERT_EQ(right.At(12 + d, 37), want) << "distance " << d;
    }
    EXPECT_EQ(right.At(100, 11), kBlack);
    EXPECT_EQ(right.At(100, 38), kBlack);
}

// The levels fall on both sides of the normal limit 27, so the lit danger colour is compared as
// well, and style 1 is also tried with a full bar at 40.
INSTANTIATE_TEST_SUITE_P(Gauge, Orientations,
                         ::testing::Values(TurnCase{0, 20}, TurnCase{0, 33}, TurnCase{1, 20},
                                           TurnCase{1, 40}, TurnCase{2, 31}, TurnCase{3, 12}));

// ---- golden pictures ----------------------------------------------------

// The caption's default font: 10-point bold "MS Sans Serif".
class CaptionFont {
  public:
    CaptionFont() {
        platform::LOGFONT lf;
        lf.lfHeight = platform::FontHeightForPoints(10);
        lf.lfWeight = 700;
        lf.lfFaceName = u"MS Sans Serif";
        font_ = platform::CreateFontIndirect(lf);
    }
    ~CaptionFont() { platform::DeleteObject(font_); }
    platform::HFONT get() const { return font_; }

  private:
    platform::HFONT font_;
};

// set receives default values, appearance and caption and changes just what its case is about.
// name serves as both the test's suffix and the end of the golden picture's name.
struct GoldenCase {
    std::string name;
    int32_t width, height;
    std::function<void(Values&, Appearance&, std::u16string&)> set;
};

class Goldens : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Goldens, MatchThePictureCheckedIn) {
    const GoldenCase& c = GetParam();
    Values v;
    Appearance ap;
    std::u16string text = u"Value = @C";
    c.set(v, ap, text);
    // Declared before the picture so that it is destroyed after it: the device context is gone by
    // the time the font is deleted.
    CaptionFont font;
    Picture p(c.width, c.height);
    p.Paint(v, ap, text, font.get());
    EXPECT_TRUE(runtimetest::MatchesGolden(p.bitmap(), "gauge_" + c.name));
}

std::vector<GoldenCase> GoldenCases() {
    std::vector<GoldenCase> cases;
    static const char* kStyles[] = {"solid", "small", "large", "user"};
    static const char* kTurns[] = {"up", "down", "right", "left"};
    for (int style = 0; style < 4; ++style) {
        for (int turn = 0; turn < 4; ++turn) {
            // Turns 2 and 3 fill sideways and get a 200 by 70 control; the vertical ones get 120
            // by 200.
            const bool wide = turn >= 2;
            cases.push_back({std::string(kStyles[style]) + "_" + kTurns[turn], wide ? 200 : 120,
                             wide ? 70 : 200,
                             [style, turn](Values&, Appearance& ap, std::u16string&) {
                                 // style and turn are captured by value because the case runs long
                                 // after these loops have ended. Their numbers are also the
                                 // indexes into the name tables, so the order of the names
                                 // matters.
                                 ap.barStyle = style;
                                 ap.orientation = turn;
                                 ap.segmentSize = SegmentSizeFor(style, 5);
                             }});
        }
    }
    auto tall = [&](const char* name,
                    std::function<void(Values&, Appearance&, std::u16string&)> f) {
        cases.push_back({name, 120, 200, std::move(f)});
    };
    tall("at_normal_limit", [](Values& v, Appearance&, std::u16string&) { v.current = 27; });
    tall("min_equals_normal", [](Values& v, Appearance&, std::u16string& t) {
        // Equal limits need repair, and the caption prints them, so the picture also records which
        // limits the text was made from.
        v.minimal = v.normalZone = 10;
        t = u"@M/@N/@D";
    });
    tall("above_danger", [](Values& v, Appearance&, std::u16string&) { v.current = 500; });
    tall("negative_caption", [](Values& v, Appearance&, std::u16string& t) {
        // The scale runs from -50 to 40, so -5 stands exactly halfway: 45 / 90.
        v.minimal = -50;
        v.current = -5;
        t = u"@M < @C";
    });
    tall("align_center_top", [](Values&, Appearance& ap, std::u16string&) {
        ap.textAlignment = 4;
        ap.offsetTop = 20;
    });
    tall("align_9", [](Values&, Appearance& ap, std::u16string&) { ap.textAlignment = 9; });
    tall("empty_text", [](Values&, Appearance&, std::u16string& t) { t.clear(); });
    tall("no_bottom_offset", [](Values&, Appearance& ap, std::u16string&) { ap.offsetBottom = 0; });
    tall("mnemonic_and_system_colour", [](Values&, Appearance& ap, std::u16string& t) {
        // In Windows caption text a single & marks the next letter as the mnemonic and && stands
        // for one plain ampersand.
        t = u"&Level && @C";
        // The high bit marks a system colour, with its index in the low byte, rather than an RGB
        // value.
        ap.backColor = 0x8000000F;  // the button face
    });
    // A single column is narrower than the border alone, so no room is left for content.
    cases.push_back({"one_pixel_wide", 1, 200, [](Values&, Appearance&, std::u16string&) {}});
    return cases;
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which
// binds new entries in GoldenCases too.
INSTANTIATE_TEST_SUITE_P(Gauge, Goldens, ::testing::ValuesIn(GoldenCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fillgauge
