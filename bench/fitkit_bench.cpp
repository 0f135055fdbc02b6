// One proportional resize of a form of fifty controls (each with all four
// ratios: 200 properties read and written late-bound), against setting the
// same 200 properties late-bound by name without reading them.
#include <vector>

#include "fitkit/resizable_controls.h"
#include "ratio.h"
#include "runtime/controls.h"
#include "runtime/form.h"

namespace {

constexpr int kControls = 50;

// The form is declared before the object pointers, so they are released first, while the form
// still exists.
struct FiftyControls {
    runtime::Form form;
    std::vector<host::ComPtr<host::IDispatch>> objects;
    FiftyControls() {
        form.Move(0, 0, 9000, 7000);
        for (int i = 0; i < kControls; ++i) {
            runtime::CommandButton* b = *form.Add<runtime::CommandButton>(u"Button", int16_t(i));
            // Each control gets its own place and size: number 49 lies at 1813, 2597 and measures
            // 939 x 643.
            b->Move(37 * i, 53 * i, 400 + 11 * i, 300 + 7 * i);
            objects.emplace_back(b->Object());
        }
    }
};

void BM_ResizeFiftyControls(benchmark::State& state) {
    FiftyControls f;
    fitkit::ResizableControls layout;
    layout.SetReference(f.form.Object());
    // The two varying ratios repeat together only after 20 controls; control 7, for example, gets
    // 0.2 and 0.16.
    for (size_t i = 0; i < f.objects.size(); ++i)
        layout.Add(f.objects[i], 0.1f * (i % 5), 0.2f, 0.05f * (i % 4) + 0.01f, 0.3f);
    bool wide = false;
    for (auto _ : state) {
        // The first pass widens the form from 9000 to 9600 and the next one narrows it again, so
        // every pass brings a new width while the height stays at 7000.
        wide = !wide;
        benchmark::DoNotOptimize(layout.Resize(true, wide ? 9600.0f : 9000.0f, 7000.0f).ok());
    }
}
BENCHMARK(BM_ResizeFiftyControls);

void BM_SetTwoHundredProperties(benchmark::State& state) {
    FiftyControls f;
    int32_t v = 0;
    for (auto _ : state) {
        // The mask keeps v in 0 to 255, so the values written run from 100 to 355 and differ from
        // those of the pass before.
        v = (v + 1) & 255;
        for (const auto& o : f.objects) {
            for (const char16_t* name : {u"Width", u"Height", u"Left", u"Top"}) {
                benchmark::DoNotOptimize(
                    host::PutProperty(o.get(), name, host::Variant(float(v + 100))).ok());
            }
        }
    }
}
BENCHMARK(BM_SetTwoHundredProperties);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_ResizeFiftyControls", "BM_SetTwoHundredProperties"}});
}
