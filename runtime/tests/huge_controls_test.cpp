// Controls far larger than their form, as a form file may size them: a paint
// costs what the form shows, not what the sizes say. The tests run with the
// process's address space limited to what it uses when they start plus a
// margin, so that a paint building the whole of such a control runs out of
// memory; a binary of its own, so that the limit reaches no other test.
//
// Where the visible part of a huge control is the same as that of an
// ordinary one larger than the form, the two pictures must match exactly.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "runtime/controls/scroll_bar.h"
#include "runtime/controls/shape.h"
#include "runtime/controls/text_box.h"
#include "runtime/form.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;
using platform::HBITMAP;

constexpr int32_t kHuge = 2147483647;  // twips: about 143 million pixels
constexpr uint32_t kFill = 0x00008000;

class HugeControlTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The sanitizers reserve address space of their own: there the tests
        // run without the limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        ASSERT_GT(pages, 0);
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_AS, &limit), 0);
        const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (512 << 20);
        limit.rlim_cur = std::min(room, limit.rlim_max);
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
#endif
    }

    // A 320 x 240 pixel form with one control placed by `place`.
    static std::unique_ptr<Form> FormWith(const std::function<void(Form&)>& place) {
        auto form = std::make_unique<Form>(u"Huge");
        form->SetClientSize(4800, 3600);
        place(*form);
        form->Show();
        return form;
    }
};

::testing::AssertionResult SamePictures(HBITMAP a, HBITMAP b) {
    platform::SIZE size = platform::GetBitmapSize(a);
    if (size != platform::GetBitmapSize(b)) return ::testing::AssertionFailure() << "sizes differ";
    const uint32_t *pa = platform::BitmapPixels(a), *pb = platform::BitmapPixels(b);
    for (int i = 0; i < size.cx * size.cy; ++i) {
        if (pa[i] != pb[i]) {
            return ::testing::AssertionFailure()
                   << "pixel " << i % size.cx << ", " << i / size.cx << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

// A control placed huge and at an ordinary size that still runs past the
// form's edges, with the same part of it in view.
struct SameViewCase {
    const char* name;
    std::function<void(Form&, int32_t width, int32_t height)> place;
    int32_t ordinaryWidth, ordinaryHeight;
    bool hugeWidth, hugeHeight;
};

class HugeSameViewTest : public HugeControlTest,
                         public ::testing::WithParamInterface<SameViewCase> {};

TEST_P(HugeSameViewTest, ShowsWhatAnOrdinaryControlPastTheEdgesShows) {
    const SameViewCase& c = GetParam();
    auto huge = FormWith([&](Form& f) {
        c.place(f, c.hugeWidth ? kHuge : c.ordinaryWidth, c.hugeHeight ? kHuge : c.ordinaryHeight);
    });
    auto ordinary = FormWith([&](Form& f) { c.place(f, c.ordinaryWidth, c.ordinaryHeight); });
    EXPECT_TRUE(SamePictures(huge->Picture(), ordinary->Picture()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Controls, HugeSameViewTest, ::testing::Values(
    SameViewCase{"HorizontalScrollBar", [](Form& f, int32_t w, int32_t h) {
        Must(f.Add<HScrollBar>(u"HScroll1")).Move(120, 600, w, h);
    }, 9600, 255, true, false},
    SameViewCase{"VerticalScrollBar", [](Form& f, int32_t w, int32_t h) {
        Must(f.Add<VScrollBar>(u"VScroll1")).Move(600, 120, w, h);
    }, 255, 7200, false, true},
    SameViewCase{"HatchedRectangle", [](Form& f, int32_t w, int32_t h) {
        auto& s = Must(f.Add<Shape>(u"Shape1"));
        s.Move(120, 120, w, h);
        EXPECT_TRUE(s.SetFillStyle(Shape::vbCross).ok());
        EXPECT_TRUE(s.SetBorderWidth(3).ok());
        s.SetFillColor(kFill);
    }, 9600, 7200, true, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A huge control whose paint must end within the limit, and a colour the
// form shows of it: at (x, y) of its picture or, for a hatch (whose lines
// are 8 pixels apart), within the 8 pixels from there along the row.
struct PaintsCase {
    const char* name;
    std::function<void(Form&)> place;
    int x, y;
    uint32_t color;
};

class HugePaintsTest : public HugeControlTest, public ::testing::WithParamInterface<PaintsCase> {};

TEST_P(HugePaintsTest, PaintsWhatTheFormShows) {
    const PaintsCase& c = GetParam();
    auto form = FormWith(c.place);
    HBITMAP picture = form->Picture();
    ASSERT_NE(picture, nullptr);
    platform::SIZE size = platform::GetBitmapSize(picture);
    const uint32_t* row = platform::BitmapPixels(picture) + size_t(c.y) * size.cx;
    EXPECT_NE(std::find(row + c.x, row + c.x + 8, platform::PixelFromColor(c.color)),
              row + c.x + 8);
}

// The oval's box spans the form from far above to far below: the form shows
// its left end, the border at the form's left and the fill beside it.
void PlaceOval(Form& f, int16_t kind, int16_t fillStyle, int16_t borderStyle) {
    auto& s = Must(f.Add<Shape>(u"Shape1"));
    s.Move(0, -kHuge / 2, kHuge, kHuge);
    EXPECT_TRUE(s.SetShapeKind(kind).ok());
    EXPECT_TRUE(s.SetFillStyle(fillStyle).ok());
    EXPECT_TRUE(s.SetBorderStyle(borderStyle).ok());
    s.SetFillColor(kFill);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Controls, HugePaintsTest, ::testing::Values(
    PaintsCase{"FilledOval", [](Form& f) {
        PlaceOval(f, Shape::vbShapeOval, Shape::vbFSSolid, vbBSSolid);
    }, 100, 100, kFill},
    PaintsCase{"HatchedOvalWithDashes", [](Form& f) {
        PlaceOval(f, Shape::vbShapeOval, Shape::vbCross, vbBSDash);
    }, 100, 100, kFill},
    PaintsCase{"FilledRoundedRectangle", [](Form& f) {
        PlaceOval(f, Shape::vbShapeRoundedRectangle, Shape::vbFSSolid, vbBSDot);
    }, 100, 100, kFill},
    PaintsCase{"FilledCircle", [](Form& f) {
        auto& s = Must(f.Add<Shape>(u"Shape1"));
        s.Move(-kHuge / 2, -kHuge / 2, kHuge, kHuge);
        EXPECT_TRUE(s.SetShapeKind(Shape::vbShapeCircle).ok());
        EXPECT_TRUE(s.SetFillStyle(Shape::vbFSSolid).ok());
        s.SetFillColor(kFill);
    }, 100, 100, kFill},
    PaintsCase{"MultiLineTextBox", [](Form& f) {
        auto& t = Must(f.Add<TextBox>(u"Text1"));
        t.Move(0, 0, kHuge, kHuge);
        t.SetMultiLine(true);
        t.SetScrollBars(3);
        t.SetBackColor(kFill);
        t.SetText(std::u16string(5000, u'w'));
    }, 100, 100, kFill}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
