// The display control's costs against plain memory work in the same run:
// painting a 32-digit control of 1000 x 100 pixels against filling the same
// bitmap with memset (goal: within 20 times), and laying a text of 32, 1000
// and 10000 characters out into cells against copying the text.
#include <cstring>
#include <string>

#include "glowplate/digits.h"
#include "glowplate/segments.h"
#include "ratio.h"

namespace {

constexpr int kWidth = 1000, kHeight = 100;

struct Target {
    Target()
        : dc(platform::CreateCompatibleDC(nullptr)),
          bitmap(platform::CreateBitmap32(kWidth, kHeight)) {
        old = platform::SelectObject(dc, bitmap);
    }
    ~Target() {
        platform::SelectObject(dc, old);
        platform::DeleteDC(dc);
        platform::DeleteObject(bitmap);
    }
    platform::HDC dc;
    platform::HBITMAP bitmap;
    platform::HGDIOBJ old;
};

void BM_PaintPlate32Digits(benchmark::State& state) {
    Target target;
    glowplate::DigitModel model;
    model.SetDigitsTotal(32);
    model.SetText(u"-1234567890123456789012345678.90");
    glowplate::Appearance ap;  // the defaults: 18-pixel cells, lowered border
    glowplate::Geometry g = glowplate::ComputeGeometry(ap.style, ap.thickness, ap.height);
    for (auto _ : state) {
        glowplate::PaintPlate(target.dc, platform::RECT{0, 0, kWidth, kHeight}, ap, g,
                              std::span<const int32_t>(model.Mask().data(), 32));
        benchmark::DoNotOptimize(platform::BitmapPixels(target.bitmap)[0]);
    }
}
BENCHMARK(BM_PaintPlate32Digits);

void BM_MemsetBitmap(benchmark::State& state) {
    Target target;
    uint32_t* pixels = platform::BitmapPixels(target.bitmap);
    for (auto _ : state) {
        std::memset(pixels, 0x20, size_t(kWidth) * kHeight * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetBitmap);

// A text of n characters: a sign, digits, and a point three from the end.
std::u16string TextOf(int64_t n) {
    std::u16string text(size_t(n), u'7');
    text[0] = u'-';
    text[size_t(n) - 4] = u'.';
    return text;
}

// Laying out grows with the text (it is read up to its point), as a copy does.
void BM_FormatText(benchmark::State& state) {
    glowplate::ShowMask mask{};
    std::u16string text = TextOf(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        glowplate::FormatText(text, 32, 3, 0, mask);
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(BM_FormatText)->Arg(32)->Arg(1000)->Arg(10000);

void BM_CopyText(benchmark::State& state) {
    std::u16string text = TextOf(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        std::u16string copy = text;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyText)->Arg(32)->Arg(1000)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
    std::printf("goal: painting within 20x of memset\n");
    return bench::RunWithRatios(argc, argv,
                                {{"BM_PaintPlate32Digits", "BM_MemsetBitmap", 20},
                                 {"BM_FormatText/32", "BM_CopyText/32"},
                                 {"BM_FormatText/1000", "BM_CopyText/1000"},
                                 {"BM_FormatText/10000", "BM_CopyText/10000"}});
}
