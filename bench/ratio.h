// Benchmarks measure their baseline in the same run, since these machines
// are shared and noisy; RunWithRatios runs every registered benchmark and
// then prints, for each (measured, baseline) pair, how many times slower
// the measured one is. With repetitions (--benchmark_repetitions) the
// ratio is of the medians, which one disturbed repetition does not move.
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
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration)
                timeNs_[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.aggregate_name == "median")
                medianNs_[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of a benchmark's repetitions, or its one time; 0 if it did
    // not run.
    double TimeNs(const std::string& name) const {
        if (auto m = medianNs_.find(name); m != medianNs_.end()) return m->second;
        auto t = timeNs_.find(name);
        return t == timeNs_.end() ? 0 : t->second;
    }

  private:
    std::map<std::string, double> timeNs_;  // the last repetition
    std::map<std::string, double> medianNs_;
};

inline int RunWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [measured, baseline] : pairs) {
        double m = reporter.TimeNs(measured), b = reporter.TimeNs(baseline);
        if (m <= 0 || b <= 0) continue;
        std::printf("ratio %s / %s = %.2f\n", measured.c_str(), baseline.c_str(), m / b);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
