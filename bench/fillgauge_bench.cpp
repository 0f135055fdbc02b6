// Painting a 200 x 1000 gauge in each bar style (off-screen bitmap, border,
// caption, bar, one block copy) against filling the same bitmap with one
// colour, in the same run.
#include <cwchar>

#include "fillgauge/gauge.h"
#include "ratio.h"

namespace {

constexpr int kWidth = 200, kHeight = 1000;

// Members initialise in declaration order, so both the context and the bitmap exist when old is
// set. The destructor puts the earlier bitmap back first, because GDI does not delete a bitmap
// that is still selected into a context.
struct Target {
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    platform::HBITMAP bitmap = platform::CreateBitmap32(kWidth, kHeight);
    platform::HGDIOBJ old = platform::SelectObject(dc, bitmap);
    ~Target() {
        platform::SelectObject(dc, old);
        platform::DeleteObject(bitmap);
        platform::DeleteDC(dc);
    }
};

void BM_PaintGauge(benchmark::State& state) {
    Target t;
    fillgauge::Appearance ap;
    ap.barStyle = int32_t(state.range(0));
    ap.segmentSize = fillgauge::SegmentSizeFor(ap.barStyle, 5);
    int32_t value = 0;
    for (auto _ : state) {
        fillgauge::Values v;
        // Since 7 and 41 share no factor, the value runs through all of 0 to 40 before it repeats
        // (7, 14, 21, 28, 35, 1, 8...), and no two paints in a row show the same level.
        v.current = value = (value + 7) % 41;
        benchmark::DoNotOptimize(fillgauge::PaintGauge(t.dc, platform::RECT{0, 0, kWidth, kHeight},
                                                       v, ap, u"Value = @C", nullptr));
    }
}
BENCHMARK(BM_PaintGauge)->DenseRange(0, 3);

void BM_FillBitmap(benchmark::State& state) {
    Target t;
    uint32_t* pixels = platform::BitmapPixels(t.bitmap);
    wchar_t colour = 0;
    // wmemset writes wchar_t units, so the build stops where these are two bytes wide, as on
    // Windows; there the fill would cover half the bitmap.
    static_assert(sizeof(wchar_t) == sizeof(uint32_t), "pixels are filled as wide characters");
    for (auto _ : state) {
        std::wmemset(reinterpret_cast<wchar_t*>(pixels), ++colour, size_t(kWidth) * kHeight);
        benchmark::DoNotOptimize(pixels);
    }
}
BENCHMARK(BM_FillBitmap);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_PaintGauge/0", "BM_FillBitmap"},
                                 {"BM_PaintGauge/1", "BM_FillBitmap"},
                                 {"BM_PaintGauge/2", "BM_FillBitmap"},
                                 {"BM_PaintGauge/3", "BM_FillBitmap"}});
}
