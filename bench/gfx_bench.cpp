// Drawing speed: a 1000 x 200 off-screen bitmap painted with 2,000 small
// filled and outlined polygons and copied to a window-sized bitmap, against
// filling the same bytes with memset; and a full-bitmap brush fill against
// wmemset. Prints each ratio after the runs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <cwchar>
#include <random>
#include <vector>

#include "platform/gfx/gdi.h"
#include "ratio.h"

namespace {

using namespace platform;

constexpr int kWidth = 1000, kHeight = 200, kPolygons = 2000;

// The hexagons of the seven-segment display, scattered over the bitmap.
std::vector<std::vector<POINT>> Shapes() {
    // The fixed seed gives every call the same shapes, so that runs can be compared.
    std::mt19937 random(42);
    // Both bounds are inclusive and reach past the bitmap's edges, so some hexagons are partly or
    // wholly outside and the clipping is timed too.
    std::uniform_int_distribution<int> x(-4, kWidth), y(-4, kHeight);
    std::vector<std::vector<POINT>> shapes;
    for (int i = 0; i < kPolygons; ++i) {
        int a = x(random), b = y(random);
        // Odd shapes lie flat and even ones stand upright, 1000 of each. With a = 10 and b = 20
        // the flat one spans x 10 to 18 and y 19 to 21, the upright one x 9 to 11 and y 20 to 28.
        if (i % 2) {
            shapes.push_back({{a, b},
                              {a + 1, b - 1},
                              {a + 7, b - 1},
                              {a + 8, b},
                              {a + 7, b + 1},
                              {a + 1, b + 1}});
        } else {
            shapes.push_back({{a, b},
                              {a + 1, b + 1},
                              {a + 1, b + 7},
                              {a, b + 8},
                              {a - 1, b + 7},
                              {a - 1, b + 1}});
        }
    }
    return shapes;
}

struct Surfaces {
    HDC window = CreateCompatibleDC(nullptr);
    HBITMAP windowBitmap = CreateBitmap32(kWidth, kHeight);
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP memoryBitmap = CreateBitmap32(kWidth, kHeight);
    Surfaces() {
        SelectObject(window, windowBitmap);
        SelectObject(memory, memoryBitmap);
    }
    // The contexts go first, so that neither bitmap is still selected when it is deleted.
    ~Surfaces() {
        DeleteDC(window);
        DeleteDC(memory);
        DeleteObject(windowBitmap);
        DeleteObject(memoryBitmap);
    }
};

void BM_PaintPolygonsAndCopy(benchmark::State& state) {
    Surfaces s;
    auto shapes = Shapes();
    // In GDI a pen of width 0 draws a line one pixel wide.
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH back = CreateSolidBrush(RGB(0, 0, 0));
    SelectObject(s.memory, pen);
    SelectObject(s.memory, brush);
    SetPolyFillMode(s.memory, WINDING);
    for (auto _ : state) {
        // Clearing is part of the timed work; it makes every pass start from the same black bitmap
        // instead of the last pass's picture.
        FillRect(s.memory, RECT{0, 0, kWidth, kHeight}, back);
        for (const auto& shape : shapes) Polygon(s.memory, shape.data(), int(shape.size()));
        BitBlt(s.window, 0, 0, kWidth, kHeight, s.memory, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(BitmapPixels(s.windowBitmap));
    }
    // The stock pen and brush take the place of the two made here, which must not be selected when
    // they are deleted. The back brush was only handed to FillRect, so it needs no such step.
    SelectObject(s.memory, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
    SelectObject(s.memory, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(back);
}
BENCHMARK(BM_PaintPolygonsAndCopy);

// The physical floor: writing the window bitmap's bytes once.
void BM_MemsetBaseline(benchmark::State& state) {
    // 200,000 pixels of four bytes make 800,000 bytes, the size of one bitmap.
    std::vector<uint32_t> bytes(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        std::memset(bytes.data(), 0x5A, bytes.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(bytes.data());
        // The compiler must assume that the memory is read here, so it cannot drop the memset as a
        // write without a reader.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetBaseline);

void BM_FillRectSpans(benchmark::State& state) {
    Surfaces s;
    HBRUSH brush = CreateSolidBrush(RGB(12, 34, 56));
    for (auto _ : state) {
        FillRect(s.memory, RECT{0, 0, kWidth, kHeight}, brush);
        benchmark::DoNotOptimize(BitmapPixels(s.memoryBitmap));
    }
    DeleteObject(brush);
}
BENCHMARK(BM_FillRectSpans);

void BM_WmemsetBaseline(benchmark::State& state) {
    std::vector<wchar_t> pixels(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        // The value is RGB(12, 34, 56) as a COLORREF, with red in the low byte: 56 is 0x38, 34 is
        // 0x22 and 12 is 0x0C. The count is in wchar_t units, so it matches the bitmap's bytes
        // where these are four bytes wide.
        std::wmemset(pixels.data(), wchar_t(0x38220C), pixels.size());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WmemsetBaseline);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_PaintPolygonsAndCopy", "BM_MemsetBaseline"},
                                 {"BM_FillRectSpans", "BM_WmemsetBaseline"}});
}
