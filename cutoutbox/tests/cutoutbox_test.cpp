// The window-shape control on a form: each shape's region checked pixel by
// pixel against the shape's own rule, the form painted only inside it, clicks
// through the hole, the shapes that change nothing, overflow, the designer's
// square, and the hosting contract.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/conformance/conformance.h"
#include "platform/gfx/gdi.h"
#include "runtime/tests/golden.h"
#include "runtime/tests/placed_control.h"

namespace {

using namespace platform;
using host::Variant;

// Which pixels of the window a shape keeps.
using Rule = std::function<bool(int x, int y)>;

// The pixels that Ellipse or RoundRect with these coordinates fill: the
// drawing layer's shapes, which a region of the same coordinates covers.
Rule FilledBy(std::function<void(HDC)> draw, int width, int height) {
    // The shape is drawn in black on a white 32-bit bitmap, and each pixel is then read back into
    // a mask. Pixels outside the shape stay white, so testing for 0 separates the two.
    HBITMAP bitmap = CreateBitmap32(width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    FillRect(dc, RECT{0, 0, width, height}, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // The outline is drawn in black as well, so pixels touched only by the pen count as part of
    // the shape.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    draw(dc);
    // The mask lives on the heap and the returned lambda shares it, because the rule is copied
    // around and called long after this function has returned. It holds one entry per pixel, row
    // by row, so the rule may only be asked about points inside width x height.
    auto mask = std::make_shared<std::vector<bool>>(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) (*mask)[size_t(y) * width + x] = GetPixel(dc, x, y) == 0;
    // The DC goes first: GDI does not delete a bitmap that is still selected into a DC.
    DeleteDC(dc);
    DeleteObject(bitmap);
    return [mask, width](int x, int y) { return (*mask)[size_t(y) * width + x]; };
}

// Places the control on a form and keeps a picture of the form before any shape is applied. Tests
// call Make and then compare the live window with that picture through ShapedBy.
class ShapeTest : public ::testing::Test {
  protected:
    ShapeTest() {
        // As a saved form loads it: hidden at run time.
        EXPECT_TRUE(placed_.hosted().Load(host::MakeObject<host::PropertyBag>().get()).ok());
        // The order matters: the control is loaded, and so hidden, before the form is shown, and
        // plain_ is taken before any test calls Make. A picture taken later would already have the
        // shape in it and could not serve as the reference.
        form().Show();
        plain_ = Snapshot();
    }
    ~ShapeTest() override { DeleteObject(plain_); }

    runtime::Form& form() { return placed_.form(); }
    int WindowWidth() { return runtime::Screen::PixelsX(form().Width()); }
    int WindowHeight() { return runtime::Screen::PixelsY(form().Height()); }

    // Calls the control's Make by name, with as many arguments as the test supplies, and turns a
    // failed call into its error. Arguments are positional, so cornerHeight needs cornerWidth too:
    // given alone it would arrive in the sixth place, as the width.
    host::Status Make(int32_t shape, int32_t left, int32_t top, int32_t width, int32_t height,
                      std::optional<int32_t> cornerWidth = {},
                      std::optional<int32_t> cornerHeight = {}) {
        std::vector<Variant> args{Variant(shape), Variant(left), Variant(top), Variant(width),
                                  Variant(height)};
        if (cornerWidth) args.push_back(Variant(*cornerWidth));
        if (cornerHeight) args.push_back(Variant(*cornerHeight));
        auto done = host::CallMethod(placed_.object(), u"Make", args);
        if (!done) return done.error();
        return {};
    }

    // Returns a separate copy that the caller owns. The copy keeps its pixels when the form paints
    // again, which is what lets plain_ stand for the unshaped form.
    HBITMAP Snapshot() {
        HBITMAP picture = form().Picture();
        SIZE size = GetBitmapSize(picture);
        HBITMAP copy = CreateBitmap32(size.cx, size.cy);
        std::copy_n(BitmapPixels(picture), size.cx * size.cy, BitmapPixels(copy));
        return copy;
    }

    // Every pixel of the window: the region keeps exactly the pixels of the
    // rule; the form paints them as it would unshaped, and the desktop shows
    // around them.
    ::testing::AssertionResult ShapedBy(const Rule& rule) {
        // The picture is fetched here, after Make, while plain_ dates from the constructor. Both
        // are indexed as y * width + x, so both must be exactly as wide as the window in pixels.
        HBITMAP picture = form().Picture();
        const uint32_t* now = BitmapPixels(picture);
        const uint32_t* before = BitmapPixels(plain_);
        const uint32_t desktop = BitmapPixels(DesktopSample())[0];
        const int width = WindowWidth(), height = WindowHeight();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                bool kept = rule(x, y);
                // The region is tested before the paint at each pixel, so a wrong region is
                // reported as such and not as a wrong colour. The scan stops at the first
                // mismatch, in row order.
                if (WindowRegionContains(form().hWnd(), x, y) != kept) {
                    return ::testing::AssertionFailure()
                           << "first wrong pixel of the region (" << x << ", " << y
                           << "): " << (kept ? "left out" : "kept");
                }
                uint32_t want = kept ? before[y * width + x] : desktop;
                if (now[y * width + x] != want) {
                    return ::testing::AssertionFailure()
                           << "first wrong pixel painted (" << x << ", " << y << "): 0x" << std::hex
                           << now[y * width + x] << " instead of 0x" << want;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // One pixel of the desktop's colour, as a shaped window shows it.
    HBITMAP DesktopSample() {
        // Made on the first call and reused afterwards. Filling a real pixel gives the colour in
        // the bitmap's own format, so it compares directly with the form's pixels without any
        // conversion.
        if (!desktop_) {
            desktop_ = CreateBitmap32(1, 1);
            HDC dc = CreateCompatibleDC(nullptr);
            SelectObject(dc, desktop_);
            FillRect(dc, RECT{0, 0, 1, 1}, GetSysColorBrush(COLOR_BACKGROUND));
            DeleteDC(dc);
        }
        return desktop_;
    }

    runtimetest::PlacedControl placed_{"lib/CutoutBoxLib.ocx", u"CutoutBoxLib.cutoutBox",
                                       u"cutoutBox1"};
    HBITMAP plain_ = nullptr, desktop_ = nullptr;
};

// One row of the shape table: the arguments for Make and the rule the result must obey. Width and
// height are sizes, not the right and bottom edges. In the "rounded" row, left 20 with width 250
// and top 10 with height 180 become the edges 270 and 190 in the RoundRect call.
struct ShapeCase {
    const char* name;
    int32_t shape, left, top, width, height;
    std::optional<int32_t> cornerWidth, cornerHeight;
    // The shape's rule, given the window's size in pixels.
    std::function<Rule(int width, int height)> rule;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class ShapesTest : public ShapeTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapesTest, RegionAndPictureFollowTheShapesRule) {
    const ShapeCase& c = GetParam();
    // A corner size that is not set is left out of the call altogether, so the rows without
    // corners also exercise Make with five arguments.
    ASSERT_TRUE(Make(c.shape, c.left, c.top, c.width, c.height, c.cornerWidth, c.cornerHeight));
    // The rule is built only now because it needs the window's size, which is known once the
    // fixture has shown the form.
    EXPECT_TRUE(ShapedBy(c.rule(WindowWidth(), WindowHeight())));
    EXPECT_TRUE(runtimetest::MatchesGolden(form().Picture(), std::string("form_") + c.name));
}

const ShapeCase kShapes[] = {
    {"ellipse",
     0,
     0,
     0,
     200,
     100,
     {},
     {},
     [](int w, int h) { return FilledBy([](HDC dc) { Ellipse(dc, 0, 0, 200, 100); }, w, h); }},
    {"rounded", 1, 20, 10, 250, 180, 60, 40,
     [](int w, int h) {
         return FilledBy([](HDC dc) { RoundRect(dc, 20, 10, 270, 190, 60, 40); }, w, h);
     }},
    // Without corner sizes the rounded rectangle is a plain one.
    {"rounded_without_corners",
     1,
     0,
     0,
     300,
     200,
     {},
     {},
     [](int, int) { return [](int x, int y) { return x < 300 && y < 200; }; }},
    {"hole",
     2,
     50,
     50,
     100,
     100,
     {},
     {},
     [](int, int) {
         return [](int x, int y) { return !(x >= 50 && x < 150 && y >= 50 && y < 150); };
     }},
};

// The name becomes part of the test's name, so each one must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, ShapesTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShapeTest, ClicksPassThroughTheHole) {
    int clicks = 0;
    form().events.Click = [&] { ++clicks; };
    // The hole starts at 50 and is 100 wide, so it covers pixels 50 to 149 in both directions. The
    // clicks below test both ends of that range and the first pixels outside it: 150 is 50 + 100,
    // and 49 is 50 - 1.
    ASSERT_TRUE(Make(2, 50, 50, 100, 100));
    EXPECT_FALSE(form().ClickAt(100, 100)) << "the hole's middle";
    EXPECT_FALSE(form().ClickAt(50, 50)) << "the hole's top-left pixel";
    EXPECT_FALSE(form().ClickAt(149, 149)) << "the hole's bottom-right pixel";
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(form().ClickAt(150, 150)) << "just beyond the hole";
    EXPECT_TRUE(form().ClickAt(49, 100)) << "just left of the hole";
    EXPECT_EQ(clicks, 2);
}

TEST_F(ShapeTest, AnUnknownShapeChangesNothingAndALaterShapeReplaces) {
    // The call succeeds even though the shape is unknown. It is made first on a window without a
    // region and again after the hole, to show that it neither sets a region nor removes one.
    ASSERT_TRUE(Make(3, 0, 0, 200, 100));
    // GetWindowRgn copies into a region that must already exist, hence the empty one. It answers
    // RGN_ERROR when the window has no region.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(form().hWnd(), region), RGN_ERROR) << "shape 3 set a region";
    ASSERT_TRUE(Make(2, 50, 50, 100, 100));
    ASSERT_TRUE(Make(3, 0, 0, 10, 10));
    auto hole = [](int x, int y) { return !(x >= 50 && x < 150 && y >= 50 && y < 150); };
    EXPECT_TRUE(ShapedBy(hole)) << "shape 3 changed the hole";
    ASSERT_TRUE(Make(1, 0, 0, 300, 200));
    EXPECT_TRUE(ShapedBy([](int x, int y) { return x < 300 && y < 200; }));
    DeleteObject(region);
}

TEST_F(ShapeTest, OverflowIsErrorSixAndKeepsTheShape) {
    ASSERT_TRUE(Make(0, 0, 0, 200, 100));
    // Both pairs leave the 32-bit range when added: 2147483000 + 1000 is 2147484000, above the
    // maximum of 2147483647, and -2147483000 - 1000 is -2147484000, below the minimum of
    // -2147483648.
    for (auto [left, width] : {std::pair{2147483000, 1000}, std::pair{-2147483000, -1000}}) {
        host::Status failed = Make(1, left, 0, width, 10);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().number, host::kErrOverflow);
    }
    // The same check on the vertical axis and for the hole shape: 2147483647 + 1 overflows,
    // although the width is 0.
    host::Status failed = Make(2, 0, 2147483647, 0, 1);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().number, host::kErrOverflow);
    // The ellipse set at the start spans x 0 to 200, so its middle is kept and x = 250 lies
    // outside. Both still hold after three failed calls.
    EXPECT_TRUE(WindowRegionContains(form().hWnd(), 100, 50));
    EXPECT_FALSE(WindowRegionContains(form().hWnd(), 250, 50)) << "the ellipse was replaced";
}

TEST(CutoutBoxTest, DesignSquareHiddenWhenLoadedAndNoShapeWithoutAForm) {
    runtimetest::PlacedControl placed("lib/CutoutBoxLib.ocx", u"CutoutBoxLib.cutoutBox",
                                      u"cutoutBox1");
    runtime::HostedControl& hosted = placed.hosted();
    // The control refuses the requested 1000 x 700 and settles on its fixed size of 350 x 350.
    hosted.Move(120, 120, 1000, 700);
    EXPECT_EQ(hosted.Width(), 350);
    EXPECT_EQ(hosted.Height(), 350);
    // Design mode is set before the form is shown, and the picture is taken before the Load below,
    // which hides the control.
    placed.form().SetUserMode(false);
    placed.form().SetClientSize(1000, 600);
    placed.form().SetBorderStyle(0);
    placed.form().Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(placed.form().Picture(), "design_time"));
    auto bag = host::MakeObject<host::PropertyBag>();
    ASSERT_TRUE(hosted.Save(bag.get()).ok());
    EXPECT_EQ(bag->size(), 0u) << "the control keeps no properties";
    ASSERT_TRUE(hosted.Load(bag.get()).ok());
    EXPECT_FALSE(hosted.Visible());

    // Created directly, without a form to host it, the control has no window to shape, so Make
    // must fail with the "object not set" error.
    auto alone = host::CreateObject(u"CutoutBoxLib.cutoutBox");
    ASSERT_TRUE(alone);
    auto made = host::CallMethod(alone->get(), u"Make",
                                 {Variant(0), Variant(0), Variant(0), Variant(10), Variant(10)});
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().number, host::kErrObjectNotSet);
}

host::conformance::ComponentCase CutoutBoxCase() {
    // The dispatch id is pinned along with the name, since clients bound by id call the number and
    // would break if it changed.
    return {"cutoutBox",
            "lib/CutoutBoxLib.ocx",
            u"CutoutBoxLib.cutoutBox",
            host::Guid("{315e68d4-af77-4096-8ca8-57d16a32a503}"),
            {{u"Make", static_cast<host::DISPID>(0x60030002u)}},
            {},
            {},
            {},
            true};
}

using host::conformance::Conformance;
INSTANTIATE_TEST_SUITE_P(CutoutBox, Conformance, ::testing::Values(CutoutBoxCase()),
                         host::conformance::CaseName);

}  // namespace
