// Benchmarks measure their baseline in the same run, since these machines
// are shared and noisy; RunWithRatios runs every registered benchmark and
// then prints, for each (measured, baseline) pair, how many times slower
// the measured one is.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class CapturingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                timeNs_[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& Times() const { return timeNs_; }

private:
    std::map<std::string, double> timeNs_;
};

inline int RunWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [measured, baseline] : pairs) {
        auto m = reporter.Times().find(measured), b = reporter.Times().find(baseline);
        if (m == reporter.Times().end() || b == reporter.Times().end() || b->second <= 0) continue;
        std::printf("ratio %s / %s = %.2f\n", measured.c_str(), baseline.c_str(), m->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
