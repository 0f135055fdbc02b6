// Benchmarks measure their baseline in the same run, since these machines
// are shared and noisy; RunWithRatios runs every registered benchmark and
// then prints, for each (measured, baseline) pair, how many times slower
// the measured one is in wall time and in the CPU time it took, next to the
// goal, the largest ratio the pair should show. With repetitions
// (--benchmark_repetitions) the ratios are of the medians, which one
// disturbed repetition does not move. Benchmarks whose work runs on other
// threads than the benchmark's own should MeasureProcessCPUTime(), so that
// the CPU time is the whole process's.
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
            Times t{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            if (r.run_type == Run::RT_Iteration)
                last_[r.run_name.str()] = t;
            else if (r.aggregate_name == "median")
                median_[r.run_name.str()] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Times {
        double wallNs = 0;
        double cpuNs = 0;
    };
    // The median of a benchmark's repetitions, or its one time; zeros if it
    // did not run.
    Times TimesOf(const std::string& name) const {
        if (auto m = median_.find(name); m != median_.end()) return m->second;
        auto t = last_.find(name);
        return t == last_.end() ? Times{} : t->second;
    }

  private:
    std::map<std::string, Times> last_;  // the last repetition
    std::map<std::string, Times> median_;
};

// A measured benchmark, its baseline and the largest wall-time ratio
// between them that meets the goal (0: the pair has none, it is shown for
// information).
struct Ratio {
    std::string measured;
    std::string baseline;
    double goal = 0;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Ratio& r : ratios) {
        CapturingReporter::Times m = reporter.TimesOf(r.measured);
        CapturingReporter::Times b = reporter.TimesOf(r.baseline);
        if (m.wallNs <= 0 || b.wallNs <= 0) continue;
        double wall = m.wallNs / b.wallNs;
        double cpu = b.cpuNs > 0 ? m.cpuNs / b.cpuNs : 0;
        std::printf("ratio %s / %s = %.2f (cpu %.2f)", r.measured.c_str(), r.baseline.c_str(), wall,
                    cpu);
        if (r.goal > 0)
            std::printf(", goal <= %g: %s\n", r.goal, wall <= r.goal ? "met" : "MISSED");
        else
            std::printf(", no goal\n");
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
