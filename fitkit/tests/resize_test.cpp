// Proportional layout on run-time controls reached late-bound, and the
// size limits of a form's window.
#include <gtest/gtest.h>

#include <cmath>

#include "fitkit/resizable_controls.h"
#include "fitkit/track_size.h"
#include "platform/window.h"
#include "runtime/controls.h"
#include "runtime/form.h"

namespace fitkit {
namespace {

using host::Variant;
using runtime::CommandButton;
using runtime::Form;

// Checks the layout arithmetic and the window size limits directly on the C++ classes, without
// registration. The Resizing fixture ties one button and a form to a layout object; its tests
// resize with explicit or omitted sizes and compare the button's whole box. A long run over fifty
// controls repeats the arithmetic in the test itself to catch drift. The Limits fixture loads a
// form so that it has a window, then either moves the form or sends the size query by hand.
struct Box {
    int32_t left, top, width, height;
    friend bool operator==(const Box&, const Box&) = default;
};
// Lets a failed comparison print the four coordinates in place of raw bytes.
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}";
}

Box BoxOf(const runtime::Control& c) {
    return Box{c.Left(), c.Top(), c.Width(), c.Height()};
}

// A form of 6000 x 4000 twips with one button at (100, 200), 1000 x 500.
class Resizing : public ::testing::Test {
  protected:
    void SetUp() override {
        form_.Move(0, 0, 6000, 4000);
        auto added = form_.Add<CommandButton>(u"Command1");
        ASSERT_TRUE(added.ok());
        button_ = *added;
        button_->Move(100, 200, 1000, 500);
        // Must follow the form's Move, because the reference size is read at this moment.
        layout_.SetReference(form_.Object());
    }
    void Add(float l, float t, float w, float h) { layout_.Add(button_->Object(), l, t, w, h); }
    host::Status Resize(float w, float h) { return layout_.Resize(true, w, h); }

    Form form_;
    CommandButton* button_ = nullptr;
    ResizableControls layout_;
};

TEST_F(Resizing, TheReferenceSizeIsTakenWhenTheReferenceIsSet) {
    EXPECT_EQ(layout_.RefWidth(), 6000);
    EXPECT_EQ(layout_.RefHeight(), 4000);
}

// One row of ratios, a new reference size and the box the button must end with, starting from the
// fixture's 6000 x 4000 form.
struct RatioCase {
    const char* name;
    float l, t, w, h;
    float width, height;  // the reference's new size
    Box want;
};

class Ratios : public Resizing, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(Ratios, ApplyTheirShareOfTheChange) {
    const RatioCase& c = GetParam();
    Add(c.l, c.t, c.w, c.h);
    ASSERT_TRUE(Resize(c.width, c.height).ok());
    EXPECT_EQ(BoxOf(*button_), c.want);
    EXPECT_EQ(layout_.RefWidth(), c.width);
    EXPECT_EQ(layout_.RefHeight(), c.height);
}

// In AllFourRatios the form grows by 400 and 100: left 100 + 200 = 300, top 200 + 25 = 225, width
// 1000 + 40 = 1040, height 500 + 200 = 700. In the shrinking case the width would be 1000 - 2000
// and is held at 0, while positions have no such floor: 100 - 1000 gives a left of -900.
INSTANTIATE_TEST_SUITE_P(
    Resizing, Ratios,
    ::testing::Values(
        RatioCase{"WidthGrowsWithTheReference", 0, 0, 1, 0, 7000, 4500, {100, 200, 2000, 500}},
        RatioCase{"HalfTheGrowthMovesRight", 0.5f, 0, 0, 0, 7000, 4000, {600, 200, 1000, 500}},
        RatioCase{"AllFourRatios", 0.5f, 0.25f, 0.1f, 2, 6400, 4100, {300, 225, 1040, 700}},
        RatioCase{"NegativeRatiosDoNothing", -1, -1, -1, -1, 9000, 9000, {100, 200, 1000, 500}},
        RatioCase{"ShrinkingClampsTheSizeAtZero", 0, 0, 1, 1, 4000, 3000, {100, 200, 0, 0}},
        RatioCase{"PositionsMayGoNegative", 1, 1, 0, 0, 5000, 3000, {-900, -800, 1000, 500}}),
    [](const auto& info) { return std::string(info.param.name); });

// Shrinking by 2000 would give -1000 and is held at 0; growing back adds the full 2000 to that 0.
// The button ends at 2000, not at its first width of 1000, because the layout remembers no
// original sizes.
TEST_F(Resizing, GrowingBackAddsOnlyTheGrowthSinceTheClamp) {
    Add(0, 0, 1, 0);
    ASSERT_TRUE(Resize(4000, 4000).ok());
    EXPECT_EQ(button_->Width(), 0);
    ASSERT_TRUE(Resize(6000, 4000).ok());
    EXPECT_EQ(button_->Width(), 2000);
}

TEST_F(Resizing, NothingHappensWhenNotAskedOrWithoutAReferenceSize) {
    Add(1, 1, 1, 1);
    ASSERT_TRUE(layout_.Resize(false, 9000, 9000).ok());
    EXPECT_EQ(BoxOf(*button_), (Box{100, 200, 1000, 500}));
    // A call that is switched off must not store the size either, or the change would be lost for
    // the next real call.
    EXPECT_EQ(layout_.RefWidth(), 6000);

    // Without a reference both stored sizes stay 0, which stops Resize before it touches a control
    // or stores anything.
    ResizableControls unset;
    unset.Add(button_->Object(), 1, 1, 1, 1);
    ASSERT_TRUE(unset.Resize(true, 9000, 9000).ok());
    EXPECT_EQ(BoxOf(*button_), (Box{100, 200, 1000, 500}));
    EXPECT_EQ(unset.RefWidth(), 0);
}

// Negative sizes stand for omitted ones. The form has grown by 500 and 300 since SetReference, so
// the button goes from 1000 x 500 to 1500 x 800.
TEST_F(Resizing, OmittedSizesAreReadFromTheReference) {
    Add(0, 0, 1, 1);
    form_.Move(0, 0, 6500, 4300);
    ASSERT_TRUE(layout_.Resize(true, -1, -1).ok());
    EXPECT_EQ(BoxOf(*button_), (Box{100, 200, 1500, 800}));
    EXPECT_EQ(layout_.RefWidth(), 6500);
    EXPECT_EQ(layout_.RefHeight(), 4300);
}

TEST_F(Resizing, AReferenceThatCannotReportItsSizeFailsTheCall) {
    ResizableControls layout;
    // Stored sizes above 0 are needed to get past the first check in Resize; only then does the
    // negative width force a read from the null reference.
    layout.SetRefWidth(100);
    layout.SetRefHeight(100);
    host::Status status = layout.Resize(true, -1, 50);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().number, host::kErrObjectNotSet);
    // The stored width is untouched because the call fails before the new sizes are saved.
    EXPECT_EQ(layout.RefWidth(), 100);
}

TEST_F(Resizing, AControlThatFailsIsSkippedPropertyByProperty) {
    // The object of a removed control answers every property with an error.
    auto second = form_.Add<CommandButton>(u"Command2", 0);
    ASSERT_TRUE(second.ok());
    // Holds a reference of its own, so the object outlives the removal of its control.
    host::ComPtr<host::IDispatch> gone((*second)->Object());
    ASSERT_TRUE(form_.Remove(u"Command2", 0).ok());
    // Added ahead of the working button: its failures must neither end the loop nor fail the call.
    layout_.Add(gone, 1, 1, 1, 1);
    Add(0, 0, 1, 0);
    ASSERT_TRUE(Resize(7000, 4000).ok());
    EXPECT_EQ(button_->Width(), 2000);
}

// Fifty controls with mixed ratios, resized back and forth a thousand
// times, end exactly where applying each step in single precision to the
// sizes the controls hold (whole twips, halves to even) puts them.
TEST(ResizingAtScale, ManyStepsEndWhereTheStepByStepRulePutsThem) {
    Form form;
    form.Move(0, 0, 9000, 7000);
    ResizableControls layout;
    layout.SetReference(form.Object());
    // The four ratios and the box the test computes for itself, kept beside the real control.
    struct Expected {
        float l, t, w, h;
        Box box;
    };
    std::vector<std::pair<CommandButton*, Expected>> controls;
    for (int i = 0; i < 50; ++i) {
        auto added = form.Add<CommandButton>(u"Button", int16_t(i));
        ASSERT_TRUE(added.ok());
        Box start{37 * i, 53 * i, 400 + 11 * i, 300 + 7 * i};
        (*added)->Move(start.left, start.top, start.width, start.height);
        // The remainders give a mix that includes zeros, so some coordinates of some controls are
        // never shifted. For i = 7 the ratios are 0.26, 0.29, 0.51 and 0.
        Expected e{(i % 5) * 0.13f, (i % 3) * 0.29f, (i % 4) * 0.17f, (i % 7) * 0.09f, start};
        layout.Add((*added)->Object(), e.l, e.t, e.w, e.h);
        controls.emplace_back(*added, e);
    }
    // Follows the same steps as the layout: skip a ratio not above 0, add in single precision,
    // clamp sizes only. It then rounds to whole twips as the control does, so the rounding of each
    // step feeds the next one.
    auto step = [](int32_t now, float delta, float ratio, bool clamp) {
        if (!(ratio > 0)) return now;
        float next = float(now) + delta * ratio;
        if (clamp && next < 0) next = 0;
        return int32_t(std::nearbyint(next));
    };
    float refW = 9000, refH = 7000;
    for (int i = 0; i < 1000; ++i) {
        // Odd steps return to 9000 x 7000, and even ones go to a size that varies with i, starting
        // at 8200 x 7300.
        float w = i % 2 ? 9000.0f : 9000.0f + 17.3f * (i % 97) - 800;
        float h = i % 2 ? 7000.0f : 7000.0f - 9.1f * (i % 89) + 300;
        ASSERT_TRUE(layout.Resize(true, w, h).ok());
        float dw = w - refW, dh = h - refH;
        for (auto& [button, e] : controls) {
            e.box.width = step(e.box.width, dw, e.w, true);
            e.box.height = step(e.box.height, dh, e.h, true);
            e.box.left = step(e.box.left, dw, e.l, false);
            e.box.top = step(e.box.top, dh, e.t, false);
        }
        refW = w;
        refH = h;
    }
    for (auto& [button, e] : controls) EXPECT_EQ(BoxOf(*button), e.box) << button->Index();
}

// ---- size limits ---------------------------------------------------------

class Limits : public ::testing::Test {
  protected:
    // The window must exist before a handle can be captured, hence Load and the check.
    void SetUp() override {
        form_.Move(0, 0, 6000, 4500);
        form_.Load();
        ASSERT_NE(form_.hWnd(), nullptr);
    }
    int32_t Handle(const Form& f) const { return int32_t(reinterpret_cast<intptr_t>(f.hWnd())); }
    // Fills the four tested fields with different small values first, so a field the hook leaves
    // alone can be told from one it answers.
    platform::MINMAXINFO Query() const {
        platform::MINMAXINFO info;
        info.ptMinTrackSize = {1, 2};
        info.ptMaxTrackSize = {3, 4};
        platform::SendMessage(form_.hWnd(), platform::WM_GETMINMAXINFO, 0,
                              reinterpret_cast<platform::LPARAM>(&info));
        return info;
    }
    Form form_;
};

// The move to 1500 is stopped at the minimum of 3000, while 4000 lies above it and passes
// unchanged.
TEST_F(Limits, TheFormCannotBeSizedNarrowerThanItsMinimum) {
    TrackSizeObject limits;
    limits.SetMinWidth(3000);
    limits.Capture(Handle(form_));
    form_.Move(0, 0, 1500, 4500);
    EXPECT_EQ(form_.Width(), 3000);
    form_.Move(0, 0, 4000, 4500);
    EXPECT_EQ(form_.Width(), 4000);
}

// Limits in twips and the expected answers in pixels.
struct LimitCase {
    float minWidth, minHeight, maxWidth, maxHeight;
    platform::POINT wantMin, wantMax;
};

class LimitAnswers : public Limits, public ::testing::WithParamInterface<LimitCase> {};

// 15 twips per pixel: whole twips (halves to even), then the fraction of a
// pixel cut off; a limit of 0 or below leaves the system's value.
TEST_P(LimitAnswers, AnswerTheQueryInWholePixels) {
    const LimitCase& c = GetParam();
    TrackSizeObject limits;
    limits.SetMinWidth(c.minWidth);
    limits.SetMinHeight(c.minHeight);
    limits.SetMaxWidth(c.maxWidth);
    limits.SetMaxHeight(c.maxHeight);
    limits.Capture(Handle(form_));
    limits.SetMinWidth(c.minWidth);  // Capture switched them off
    limits.SetMinHeight(c.minHeight);
    limits.SetMaxWidth(c.maxWidth);
    limits.SetMaxHeight(c.maxHeight);
    platform::MINMAXINFO info = Query();
    EXPECT_EQ(info.ptMinTrackSize, c.wantMin);
    EXPECT_EQ(info.ptMaxTrackSize, c.wantMax);
}

// In the second row 3007 / 15 is cut to 200, 14.9 rounds to 15 and gives 1, 29.5 rounds to 30 and
// gives 2, and 44.5 rounds to the even 44, which also gives 2. The third row keeps the values
// Query filled in, and the last holds a huge limit at the largest 32-bit number before dividing.
INSTANTIATE_TEST_SUITE_P(
    Limits, LimitAnswers,
    ::testing::Values(LimitCase{3000, 1500, 9000, 6000, {200, 100}, {600, 400}},
                      LimitCase{3007, 14.9f, 29.5f, 44.5f, {200, 1}, {2, 2}},
                      LimitCase{0, -5, 0, 0, {1, 2}, {3, 4}},
                      LimitCase{1e12f, 15, 0, 0, {INT32_MAX / 15, 1}, {3, 4}}));

TEST_F(Limits, TwoObjectsOfAThreadShareTheirLimits) {
    TrackSizeObject a, b;
    a.SetMaxWidth(4500);
    EXPECT_EQ(b.MaxWidth(), 4500);
    b.Capture(Handle(form_));
    // Put through the object that did not capture; the window still answers 4500 / 15 = 300
    // pixels.
    a.SetMaxWidth(4500);
    EXPECT_EQ(Query().ptMaxTrackSize.x, 300);
}

TEST_F(Limits, ACaptureReleasesTheFormerWindowAndSwitchesTheLimitsOff) {
    Form other(u"Form2");
    other.Load();
    const intptr_t ownA = platform::GetWindowLongPtr(form_.hWnd(), platform::GWLP_WNDPROC);
    TrackSizeObject limits;
    limits.SetMinWidth(3000);
    limits.Capture(Handle(form_));
    EXPECT_NE(platform::GetWindowLongPtr(form_.hWnd(), platform::GWLP_WNDPROC), ownA);
    // Moving the hook to the second form gives the first its own procedure back and turns the
    // minimum off, so the second form can shrink to 1500.
    limits.Capture(Handle(other));
    EXPECT_EQ(platform::GetWindowLongPtr(form_.hWnd(), platform::GWLP_WNDPROC), ownA);
    EXPECT_EQ(limits.MinWidth(), 3000);  // the value stays, inactive
    other.Move(0, 0, 1500, 4500);
    EXPECT_EQ(other.Width(), 1500);
}

TEST_F(Limits, ReleasingTheObjectRestoresTheProcedureAndTheFormSizesFreely) {
    const intptr_t own = platform::GetWindowLongPtr(form_.hWnd(), platform::GWLP_WNDPROC);
    {
        // The inner scope ends the object's life while the form is still there, so its destructor
        // can be seen at work.
        TrackSizeObject limits;
        limits.SetMinWidth(3000);
        limits.Capture(Handle(form_));
    }
    EXPECT_EQ(platform::GetWindowLongPtr(form_.hWnd(), platform::GWLP_WNDPROC), own);
    form_.Move(0, 0, 1500, 4500);
    EXPECT_EQ(form_.Width(), 1500);
}

TEST_F(Limits, AHandleThatIsNoWindowIsTakenSilently) {
    TrackSizeObject limits;
    // The handle is remembered although it names no window, so the next Capture goes through a
    // full release of it.
    limits.Capture(123456);
    limits.Capture(Handle(form_));  // releases the bad handle without harm
    // Has to come after the second Capture, whose release would switch the limit off again.
    limits.SetMinHeight(1500);
    EXPECT_EQ(Query().ptMinTrackSize.y, 100);
}

}  // namespace
}  // namespace fitkit
