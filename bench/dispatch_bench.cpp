// The cost of a late-bound call through the dispatch layer (name already
// resolved to an identifier, arguments converted, result boxed), against
// the same work called through a function pointer that the compiler cannot
// see through, so that the baseline is a real indirect call.

#include "host/classes.h"
#include "host/dispatch.h"
#include "own_root.h"
#include "ratio.h"

namespace {

using namespace host;

[[gnu::noinline]] int32_t Add(int32_t a, int32_t b) {
    return a + b;
}

void BM_IndirectCall(benchmark::State& state) {
    int32_t (*add)(int32_t, int32_t) = &Add;
    int32_t total = 0;
    for (auto _ : state) {
        // Hidden from the optimiser on every call: it can neither inline nor
        // hoist the call.
        benchmark::DoNotOptimize(add);
        total += add(total & 7, 10);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_IndirectCall);

// The test component, registered in a platform root of its own that is
// removed at exit.
ComPtr<IDispatch> MakeProbe() {
    if (!bench::RegisterInOwnRoot("../lib/probe.dll")) return nullptr;
    Result<ComPtr<IDispatch>> probe = CreateObject(u"ProbeLib.Probe");
    return probe ? *probe : nullptr;
}

void BM_InvokeById(benchmark::State& state) {
    static ComPtr<IDispatch> probe = MakeProbe();
    if (!probe) {
        state.SkipWithError("cannot create the test component");
        return;
    }
    DISPID add = *GetDispId(probe.get(), u"Add");
    int32_t total = 0;
    for (auto _ : state) {
        Variant args[2] = {Variant(10), Variant(total & 7)};  // last argument first
        DISPPARAMS dp{args, nullptr, 2, 0};
        Variant result;
        probe->Invoke(add, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr);
        total += result.I4();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_InvokeById);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, {{"BM_InvokeById", "BM_IndirectCall", 15}});
}
