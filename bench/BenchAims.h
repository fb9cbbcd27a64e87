#pragma once
// A benchmark program's aims: each names a benchmark and the most its figure may be. The program runs its
// benchmarks through runWithAims, which prints every aim with "met" or "MISSED" at the end and answers the exit
// status, non-zero when an aim was missed, so that scripts/bench.sh fails. An aim whose benchmark was not run (a
// filter left it out) or failed is printed as such; a failed benchmark fails the program too.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace qvbench {

struct Aim {
    enum Figure { kRealTime, kCpuTime, kCounter };
    std::string benchmark; // the benchmark's full name, as printed ("BM_X/3")
    Figure figure = kRealTime; // per iteration, in seconds, for the two times
    double atMost = 0; // in `unit`, after `scale`
    std::string unit = "ms";
    double scale = 1e3; // figure * scale is compared with atMost (seconds to milliseconds by default)
    std::string counter; // for kCounter
    std::string baseline; // when set: the figure is divided by the baseline benchmark's (a ratio; scale ignored)
    std::string text; // what the aim is, as a person reads it
};

namespace detail {

struct Figures {
    std::vector<double> real, cpu; // seconds per iteration of each run
    std::map<std::string, std::vector<double>> counters;
    bool failed = false;
    // A run's own repetitions give their median as an aggregate; that one wins when present.
    double medianReal = -1, medianCpu = -1;
    std::map<std::string, double> medianCounters;
};

inline double middle(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class AimsReporter : public benchmark::ConsoleReporter {
public:
    AimsReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            Figures& figures = seen[run.run_name.str()];
            if (run.error_occurred) {
                figures.failed = true;
                continue;
            }
            const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median")
                    continue;
                figures.medianReal = run.GetAdjustedRealTime() / perSecond;
                figures.medianCpu = run.GetAdjustedCPUTime() / perSecond;
                for (const auto& [name, counter] : run.counters)
                    figures.medianCounters[name] = counter.value;
                continue;
            }
            figures.real.push_back(run.GetAdjustedRealTime() / perSecond);
            figures.cpu.push_back(run.GetAdjustedCPUTime() / perSecond);
            for (const auto& [name, counter] : run.counters)
                figures.counters[name].push_back(counter.value);
        }
    }

    // The figure of one benchmark, or -1 when it did not run.
    double figureOf(const Aim& aim, const std::string& name) const
    {
        const auto found = seen.find(name);
        if (found == seen.end() || found->second.failed)
            return -1;
        const Figures& figures = found->second;
        switch (aim.figure) {
        case Aim::kRealTime:
            return figures.medianReal >= 0 ? figures.medianReal : middle(figures.real);
        case Aim::kCpuTime:
            return figures.medianCpu >= 0 ? figures.medianCpu : middle(figures.cpu);
        case Aim::kCounter: {
            if (const auto median = figures.medianCounters.find(aim.counter); median != figures.medianCounters.end())
                return median->second;
            const auto values = figures.counters.find(aim.counter);
            return values == figures.counters.end() ? -1 : middle(values->second);
        }
        }
        return -1;
    }

    bool anyFailed() const
    {
        for (const auto& entry : seen) {
            if (entry.second.failed)
                return true;
        }
        return false;
    }

private:
    std::map<std::string, Figures> seen;
};

} // namespace detail

// Runs the benchmarks the command line picks (benchmark::Initialize done), then prints the aims; answers the
// program's exit status.
inline int runWithAims(const std::vector<Aim>& aims)
{
    detail::AimsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int missed = 0;
    std::printf("\nAims:\n");
    for (const Aim& aim : aims) {
        double figure = reporter.figureOf(aim, aim.benchmark);
        if (figure >= 0 && !aim.baseline.empty()) {
            const double base = reporter.figureOf(aim, aim.baseline);
            figure = base > 0 ? figure / base : -1;
        } else if (figure >= 0) {
            figure *= aim.scale;
        }
        if (figure < 0) {
            std::printf("  %s: not run\n", aim.text.c_str());
            continue;
        }
        const bool met = figure <= aim.atMost;
        if (!met)
            ++missed;
        std::printf("  %s: %.4g %s, aim at most %.4g %s: %s\n", aim.text.c_str(), figure, aim.unit.c_str(), aim.atMost,
            aim.unit.c_str(), met ? "met" : "MISSED");
    }
    if (reporter.anyFailed())
        std::printf("  a benchmark failed\n");
    std::fflush(stdout);
    return missed > 0 || reporter.anyFailed() ? 1 : 0;
}

} // namespace qvbench
