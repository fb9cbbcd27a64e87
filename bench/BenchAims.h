#pragma once
// A benchmark program's aims: each names a benchmark and the most its figure may be. Every program's main() is
// one call of runBenchmarks, which makes the application, runs the benchmarks the command line picks, prints every
// aim with "met" or "MISSED" at the end and answers the exit status, non-zero when an aim was missed, so that
// scripts/bench.sh fails. An aim whose benchmark was not run (a filter left it out) or failed is printed as such; a
// failed benchmark fails the program too. A program without aims says so.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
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
    // When set, the figure is what this answers (in `unit`; negative when its benchmarks did not run), for aims
    // the program works out from several benchmarks itself; benchmark, figure, scale and baseline are unused.
    std::function<double()> measured;
};

// The most a benchmark's time per iteration may be, in milliseconds.
inline Aim timeAim(std::string benchmark, double atMostMs, std::string text, Aim::Figure figure = Aim::kRealTime)
{
    Aim aim;
    aim.benchmark = std::move(benchmark);
    aim.figure = figure;
    aim.atMost = atMostMs;
    aim.text = std::move(text);
    return aim;
}

// The most one of a benchmark's counters may be, taken as it stands.
inline Aim counterAim(std::string benchmark, std::string counter, double atMost, std::string unit, std::string text)
{
    Aim aim;
    aim.benchmark = std::move(benchmark);
    aim.figure = Aim::kCounter;
    aim.counter = std::move(counter);
    aim.atMost = atMost;
    aim.unit = std::move(unit);
    aim.scale = 1;
    aim.text = std::move(text);
    return aim;
}

// The most a benchmark's figure may be over another's (its baseline) in the same run.
inline Aim ratioAim(std::string benchmark, std::string baseline, double atMost, std::string unit, std::string text,
    Aim::Figure figure = Aim::kRealTime, std::string counter = {})
{
    Aim aim;
    aim.benchmark = std::move(benchmark);
    aim.baseline = std::move(baseline);
    aim.figure = figure;
    aim.counter = std::move(counter);
    aim.atMost = atMost;
    aim.unit = std::move(unit);
    aim.text = std::move(text);
    return aim;
}

// The most a figure the program works out itself may be.
inline Aim measuredAim(std::function<double()> measured, double atMost, std::string unit, std::string text)
{
    Aim aim;
    aim.measured = std::move(measured);
    aim.atMost = atMost;
    aim.unit = std::move(unit);
    aim.text = std::move(text);
    return aim;
}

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

    // The aim's figure in its unit, or -1 when its benchmarks did not run.
    double figureIn(const Aim& aim) const
    {
        if (aim.measured)
            return aim.measured();
        const double own = figureOf(aim, aim.benchmark);
        if (own < 0)
            return -1;
        if (aim.baseline.empty())
            return own * aim.scale;
        const double base = figureOf(aim, aim.baseline);
        return base > 0 ? own / base : -1;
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

// The one-minute load average (/proc/loadavg); -1 when it cannot be read.
inline double loadAverage()
{
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    double load = -1;
    if (file) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1;
        std::fclose(file);
    }
    return load;
}

} // namespace detail

// Runs the benchmarks the command line picks (benchmark::Initialize done), then prints the aims; answers the
// program's exit status. `before` runs ahead of the first benchmark, `after` once the aims are printed.
inline int runWithAims(
    const std::vector<Aim>& aims, const std::function<void()>& before = {}, const std::function<void()>& after = {})
{
    detail::AimsReporter reporter;
    // Taken before the program's own work, so it tells what else the machine was doing.
    const double load = detail::loadAverage();
    if (before)
        before();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int missed = 0;
    if (load >= 1)
        std::printf("\nAims (load average %.2f at the start: a LOADED machine, not a quiet run):\n", load);
    else
        std::printf("\nAims (load average %.2f at the start: quiet):\n", load);
    if (aims.empty())
        std::printf("  none stated: the figures stand beside their baselines only\n");
    for (const Aim& aim : aims) {
        const double figure = reporter.figureIn(aim);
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
    if (after)
        after();
    return missed > 0 || reporter.anyFailed() ? 1 : 0;
}

// The command line with "--benchmark_enable_random_interleaving=true" put in unless it chooses otherwise, for
// programs whose benchmarks run repetitions beside their baseline's: the repetitions of all of them then run in a
// shuffled order, one at a time, so a drift of the machine's load reaches both sides alike. The list ends with a
// null, as argv does; `count` is the number of arguments.
class InterleavedArguments {
public:
    InterleavedArguments(int argc, char** argv)
        : mValues(argv, argv + argc)
    {
        static char interleave[] = "--benchmark_enable_random_interleaving=true";
        const bool chosen = std::any_of(mValues.begin() + 1, mValues.end(),
            [](const char* arg) { return std::strncmp(arg, "--benchmark_enable_random_interleaving", 38) == 0; });
        if (!chosen)
            mValues.insert(mValues.begin() + 1, interleave);
        count = int(mValues.size());
        mValues.push_back(nullptr);
    }
    char** values() { return mValues.data(); }
    int count = 0;

private:
    std::vector<char*> mValues;
};

// A benchmark program's main(): the application (QCoreApplication, or QApplication for widgets), the command
// line, the benchmarks and the aims; `before` runs ahead of the first benchmark (fixtures made outside every
// measurement), `after` once the aims are printed. Answers the exit status.
template <typename Application = QCoreApplication>
int runBenchmarks(int argc, char** argv, const std::vector<Aim>& aims, const std::function<void()>& before = {},
    const std::function<void()>& after = {})
{
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    return runWithAims(aims, before, after);
}

} // namespace qvbench
