// What a paint costs as the content grows. Word wrap: a multi-line text box
// of 1, 4 and 25 KB of words painted into a 300 x 200 bitmap, each run over
// 100 KB of text in all (a hundred, twenty-five or four paints), so that
// the times compare as costs per character; each also prints its time per
// character. Huge controls: a scroll bar and an oval 2,147,483,647 twips
// long painted into a 320 x 240 bitmap, against the same control as long as
// the bitmap. Prints each ratio after the runs.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/gfx/gdi.h"
#include "ratio.h"
#include "runtime/controls/scroll_bar.h"
#include "runtime/controls/shape.h"
#include "runtime/controls/text_box.h"
#include "runtime/form.h"

namespace {

using namespace platform;

constexpr int kTextPerRun = 100 * 1024;
constexpr int kHugePixels = 143165577;  // 2,147,483,647 twips at 15 to the pixel

// Words of one to nine letters and single blanks, with no line break: every
// line of the box comes from the word wrap.
std::u16string Words(size_t size) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(1, 9), letter(0, 25);
    std::u16string text;
    while (text.size() < size) {
        for (int i = length(random); i > 0; --i) text += char16_t(u'a' + letter(random));
        text += u' ';
    }
    text.resize(size);
    return text;
}

// A memory context over a bitmap of the given size.
struct Surface {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    Surface(int width, int height) : bitmap(CreateBitmap32(width, height)) {
        SelectObject(dc, bitmap);
    }
    ~Surface() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

void BM_WordWrap(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    const int paints = kTextPerRun / int(size);
    runtime::Form form(u"Wrap");
    auto& box = **form.Add<runtime::TextBox>(u"Text1");
    box.SetMultiLine(true);
    box.SetText(Words(size));
    Surface surface(300, 200);
    for (auto _ : state) {
        for (int i = 0; i < paints; ++i) box.Paint(surface.dc, 300, 200);
        benchmark::DoNotOptimize(BitmapPixels(surface.bitmap));
    }
    state.counters["per_char"] =
        benchmark::Counter(double(size) * paints, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_WordWrap)->Arg(1024)->Arg(4 * 1024)->Arg(25 * 1024)->Unit(benchmark::kMillisecond);

void BM_ScrollBar(benchmark::State& state) {
    const int length = int(state.range(0));
    runtime::Form form(u"Long");
    auto& bar = **form.Add<runtime::HScrollBar>(u"HScroll1");
    Surface surface(320, 240);
    for (auto _ : state) {
        bar.Paint(surface.dc, length, 17);
        benchmark::DoNotOptimize(BitmapPixels(surface.bitmap));
    }
}
BENCHMARK(BM_ScrollBar)->Arg(320)->Arg(kHugePixels);

void BM_Oval(benchmark::State& state) {
    const int length = int(state.range(0));
    runtime::Form form(u"Long");
    auto& shape = **form.Add<runtime::Shape>(u"Shape1");
    (void)shape.SetShapeKind(runtime::Shape::vbShapeOval);
    (void)shape.SetFillStyle(runtime::Shape::vbFSSolid);
    Surface surface(320, 240);
    // The huge oval is placed as the form would show its left end.
    int top = length > 320 ? -(length / 2) : 0;
    SetViewportOrgEx(surface.dc, 0, top, nullptr);
    for (auto _ : state) {
        shape.Paint(surface.dc, length, length);
        benchmark::DoNotOptimize(BitmapPixels(surface.bitmap));
    }
}
BENCHMARK(BM_Oval)->Arg(320)->Arg(kHugePixels);

}  // namespace

int main(int argc, char** argv) {
    const std::string huge = "/" + std::to_string(kHugePixels);
    return bench::RunWithRatios(argc, argv,
                                {{"BM_WordWrap/4096", "BM_WordWrap/1024", 2},
                                 {"BM_WordWrap/25600", "BM_WordWrap/1024", 2},
                                 {"BM_ScrollBar" + huge, "BM_ScrollBar/320", 2},
                                 {"BM_Oval" + huge, "BM_Oval/320", 2}});
}
