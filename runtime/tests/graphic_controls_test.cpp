// The shape, line and scroll bar controls: their ranges and errors, the
// scroll bars' keys and Change, the line's box, and golden pictures of
// forms that show each kind in its styles.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "runtime/controls/line.h"
#include "runtime/controls/scroll_bar.h"
#include "runtime/controls/shape.h"
#include "runtime/form.h"
#include "runtime/screen.h"
#include "runtime/tests/golden.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

// Reports a refused setter as a failed expectation with the error's own description, and lets the
// test run on, so one bad call doesn't hide the ones after it. The conditional keeps error() from
// being read on a status that holds none.
void Ok(const host::Status& status) {
    EXPECT_TRUE(status.ok()) << (status.ok() ? ""
                                             : platform::Utf16ToUtf8(status.error().description));
}

TEST(ShapeTest, EveryKindWithItsFillsAndBorders) {
    Form f(u"Shapes");
    f.SetClientSize(6000, 3000);
    for (int16_t kind = 0; kind < 6; ++kind) {
        // The six shapes form a control array under one name, with the kind as index. At 855 twips
        // wide and 960 apart they leave gaps of 105, and the last ends at 5775, inside the form's
        // 6000.
        auto& s = Must(f.Add<Shape>(u"shp", kind));
        s.Move(120 + kind * 960, 120, 855, 1215);
        Ok(s.SetShapeKind(kind));
        Ok(s.SetFillStyle(int16_t(kind + 2)));  // each hatch, and the solid fill below
        s.SetFillColor(0x00800000);
        Ok(s.SetBorderStyle(int16_t(kind % 5 + 1)));  // solid, dash, dot, dash-dot, dash-dot-dot
    }
    // The loop gave shape 5 fill style 5 + 2 = 7; this replaces it before the form is painted, so
    // the picture holds a solid fill too.
    Ok(f.Get<Shape>(u"shp", 5)->SetFillStyle(Shape::vbFSSolid));
    auto& opaque = Must(f.Add<Shape>(u"shpOpaque"));
    opaque.Move(120, 1560, 1815, 1215);
    Ok(opaque.SetShapeKind(Shape::vbShapeRoundedRectangle));
    Ok(opaque.SetBackStyle(1));
    opaque.SetBackColor(0x0000FFFF);
    Ok(opaque.SetBorderWidth(5));
    Ok(opaque.SetBorderStyle(vbBSInsideSolid));
    opaque.SetBorderColor(0x000000FF);
    auto& borderless = Must(f.Add<Shape>(u"shpBorderless"));
    borderless.Move(2160, 1560, 1815, 1215);
    Ok(borderless.SetShapeKind(Shape::vbShapeOval));
    // Without a border the fill alone has to draw the oval's outline.
    Ok(borderless.SetBorderStyle(vbTransparent));
    Ok(borderless.SetFillStyle(Shape::vbFSSolid));
    f.Show();
    EXPECT_TRUE(MatchesGolden(f.Picture(), "shapes_form"));
}

// One row of the table below. The label becomes the test's name, so it must be unique and a valid
// identifier. The function gets all three controls, uses the one it needs and returns the status
// of the setter under test.
struct RangeCase {
    const char* label;
    std::function<host::Status(Shape&, Line&, ScrollBar&)> set;
};

class GraphicRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(GraphicRangeTest, RefusesAValueOutsideItsRangeWithError380) {
    // Each case builds its own form, so a Max or Min set by one row can't reach another.
    Form f;
    auto& shape = Must(f.Add<Shape>(u"Shape1"));
    auto& line = Must(f.Add<Line>(u"Line1"));
    auto& bar = Must(f.Add<HScrollBar>(u"HScroll1"));
    auto status = GetParam().set(shape, line, bar);
    // ASSERT, because the next line reads an error that an ok status wouldn't have.
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().number, 380);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, GraphicRangeTest, ::testing::Values(
    RangeCase{"ShapeKind", [](Shape& s, Line&, ScrollBar&) { return s.SetShapeKind(6); }},
    RangeCase{"ShapeNegative", [](Shape& s, Line&, ScrollBar&) { return s.SetShapeKind(-1); }},
    RangeCase{"BackStyle", [](Shape& s, Line&, ScrollBar&) { return s.SetBackStyle(2); }},
    RangeCase{"ShapeBorderStyle", [](Shape& s, Line&, ScrollBar&) { return s.SetBorderStyle(7); }},
    RangeCase{"ShapeBorderWidth", [](Shape& s, Line&, ScrollBar&) { return s.SetBorderWidth(0); }},
    RangeCase{"FillStyle", [](Shape& s, Line&, ScrollBar&) { return s.SetFillStyle(8); }},
    RangeCase{"LineBorderStyle", [](Shape&, Line& l, ScrollBar&) { return l.SetBorderStyle(-1); }},
    RangeCase{"LineBorderWidth", [](Shape&, Line& l, ScrollBar&) { return l.SetBorderWidth(8193); }},
    RangeCase{"ValueAboveMax", [](Shape&, Line&, ScrollBar& b) { b.SetMax(10); return b.SetValue(11); }},
    RangeCase{"ValueBelowMin", [](Shape&, Line&, ScrollBar& b) { b.SetMin(5); return b.SetValue(4); }},
    RangeCase{"SmallChange", [](Shape&, Line&, ScrollBar& b) { return b.SetSmallChange(0); }},
    RangeCase{"LargeChange", [](Shape&, Line&, ScrollBar& b) { return b.SetLargeChange(-3); }}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

TEST(LineTest, TheBoxFollowsTheEndsAndMovingMovesBoth) {
    Form f;
    auto& line = Must(f.Add<Line>(u"Line1"));
    // The first end is the lower right one, so the box has to be sorted out of the ends: left is
    // the lesser of 1500 and 300, top the lesser of 900 and 150.
    line.SetEnds(1500, 900, 300, 150);
    EXPECT_EQ(line.Left(), 300);
    EXPECT_EQ(line.Top(), 150);
    EXPECT_EQ(line.Width(), 1215) << "1200 twips and the last pixel";
    // 900 - 150 = 750 twips, and 15 more for the last pixel.
    EXPECT_EQ(line.Height(), 765);
    // The box's left goes from 300 to 400, so both X ends shift by 100 and keep their order: 1500
    // becomes 1600 and 300 becomes 400. The Y ends stay.
    line.SetLeft(400);
    EXPECT_EQ(line.X1(), 1600);
    EXPECT_EQ(line.X2(), 400);
    EXPECT_EQ(line.Y1(), 900);
    Ok(line.SetBorderWidth(4));
    EXPECT_EQ(line.Left(), 400 - 2 * 15) << "the box takes in half the border";
}

// Ends at the far ends of the range give a box that saturates there, and a
// move that would carry an end past the range stops it at the end.
TEST(LineTest, EndsAtTheEndsOfTheRangeSaturateTheBox) {
    Form f;
    auto& line = Must(f.Add<Line>(u"Line1"));
    Ok(line.SetBorderWidth(4));
    // The ends lie 4294967295 twips apart, more than an int32_t holds, and half the border would
    // push the left edge below INT32_MIN. Both results have to stop at the limit instead of
    // wrapping.
    line.SetEnds(INT32_MIN, 0, INT32_MAX, 0);
    EXPECT_EQ(line.Left(), INT32_MIN);
    EXPECT_EQ(line.Width(), INT32_MAX);
    // The shift is 2147483648 twips, itself one more than an int32_t holds. It brings X1 from
    // INT32_MIN to exactly 0, while X2 is already at the top and stays there.
    line.SetLeft(0);
    EXPECT_EQ(line.X1(), 0);
    EXPECT_EQ(line.X2(), INT32_MAX);
    // Stretches the line over the whole range again, so that painting has to cope with it. Only
    // the existence of a picture is checked, not its pixels.
    line.SetX1(INT32_MIN);
    f.Show();
    EXPECT_TRUE(f.Picture());
}

TEST(LineTest, EveryBorderStyleAndAWideLine) {
    Form f(u"Lines");
    f.SetClientSize(4500, 2400);
    for (int16_t style = 1; style <= 6; ++style) {
        auto& l = Must(f.Add<Line>(u"lin", style));
        int32_t y = 120 + (style - 1) * 240;
        // Odd styles slope down by 120 twips and even ones are level, so the golden picture covers
        // dash patterns on both sorts of line.
        l.SetEnds(120, y, 2520, y + (style % 2) * 120);
        Ok(l.SetBorderStyle(style));
    }
    auto& wide = Must(f.Add<Line>(u"linWide"));
    wide.SetEnds(2880, 120, 3360, 2040);
    Ok(wide.SetBorderWidth(3));
    wide.SetBorderColor(0x000000C0);
    auto& dot = Must(f.Add<Line>(u"linSteep"));
    // Drawn from the lower right end up to the upper left one, the reverse of the wide line's
    // direction.
    dot.SetEnds(4380, 2160, 3600, 240);
    Ok(dot.SetBorderStyle(vbBSDot));
    f.Show();
    EXPECT_TRUE(MatchesGolden(f.Picture(), "lines_form"));
}

class ScrollBarTest : public ::testing::Test {
  protected:
    ScrollBarTest() {
        bar_ = &Must(f_.Add<HScrollBar>(u"HScroll1"));
        bar_->SetMax(20);
        Ok(bar_->SetSmallChange(2));
        Ok(bar_->SetLargeChange(5));
        // Set after the range and the steps, so the log starts empty. The handler reads Value
        // during the event, which also shows that the new value is in place before Change is
        // raised.
        bar_->events.Change = [this] { log_.push_back(bar_->Value()); };
        // Showing the form gives the bar the focus, which the key presses in the tests depend on.
        f_.Show();
    }
    Form f_;
    HScrollBar* bar_;
    std::vector<int> log_;
};

// From 0, with steps of 2 and 5: Right 2, Down 4, Page Down 9, Left 7, End 20, Page Down nothing,
// Page Up 15, Home 0, Up nothing. Nine keys therefore leave seven entries.
TEST_F(ScrollBarTest, KeysMoveTheValueAndEachChangeIsRaised) {
    EXPECT_EQ(f_.ActiveControl(), bar_) << "scroll bars take the focus";
    f_.PressKey(vbKeyRight);
    f_.PressKey(vbKeyDown);
    f_.PressKey(vbKeyPageDown);
    f_.PressKey(vbKeyLeft);
    f_.PressKey(vbKeyEnd);
    f_.PressKey(vbKeyPageDown);
    f_.PressKey(vbKeyPageUp);
    f_.PressKey(vbKeyHome);
    f_.PressKey(vbKeyUp);
    EXPECT_EQ(log_, (std::vector<int>{2, 4, 9, 7, 20, 15, 0})) << "no Change at either end";
}

TEST_F(ScrollBarTest, AReversedRangeAndANewRangeMoveTheValue) {
    // Setting the value from code raises Change as a key does, so 12 is the first entry in the
    // log.
    Ok(bar_->SetValue(12));
    bar_->SetMax(10);
    EXPECT_EQ(bar_->Value(), 10) << "kept inside the new range";
    bar_->SetMin(30);
    EXPECT_EQ(bar_->Value(), 10) << "Min above Max: 10 to 30";
    f_.PressKey(vbKeyRight);
    EXPECT_EQ(bar_->Value(), 10) << "toward Max, which is the lower end";
    f_.PressKey(vbKeyLeft);
    EXPECT_EQ(bar_->Value(), 12);
    // Only real changes are logged: 12 from code, 10 from the smaller Max, 12 from the Left key.
    // The new Min and the Right key left the value alone.
    EXPECT_EQ(log_, (std::vector<int>{12, 10, 12}));
}

TEST(ScrollBarPictureTest, BothDirectionsAtTheEndsAndBetween) {
    Form f(u"Scroll");
    f.SetClientSize(3600, 2400);
    const int16_t values[] = {0, 50, 100};
    for (int16_t i = 0; i < 3; ++i) {
        auto& h = Must(f.Add<HScrollBar>(u"hsb", i));
        h.Move(120, 120 + i * 360, 2400, 255);
        h.SetMax(100);
        Ok(h.SetValue(values[i]));
        auto& v = Must(f.Add<VScrollBar>(u"vsb", i));
        // The three vertical bars stand edge to edge, 255 wide and 255 apart, the last ending at
        // 3525 of the form's 3600 twips.
        v.Move(2760 + i * 255, 120, 255, 2040);
        v.SetMax(100);
        Ok(v.SetValue(values[i]));
    }
    auto& off = Must(f.Add<HScrollBar>(u"hsbOff"));
    off.Move(120, 1320, 2400, 255);
    off.SetEnabled(false);
    f.Show();
    EXPECT_TRUE(MatchesGolden(f.Picture(), "scroll_bars_form"));
}

}  // namespace
