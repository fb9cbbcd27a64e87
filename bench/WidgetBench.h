#pragma once

// What the benchmarks of widgets share: the median of timed samples, a timed repaint of a view's viewport into a
// frame, and a main that runs the benchmarks offscreen with a widget application.

#include "bench/BenchAims.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <vector>

namespace widgetbench {

inline double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Each iteration times one `run` and counts it as the iteration's time; the median of those times is reported in
// milliseconds.
inline void measureEachRun(benchmark::State& state, const std::function<void()>& run)
{
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        run();
        const double seconds = timer.nsecsElapsed() / 1e9;
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ms"] = median(samples) * 1000.0;
}

// Each iteration repaints the view's viewport into `frame`.
inline void measureViewportPaints(benchmark::State& state, QAbstractScrollArea& view, QImage& frame)
{
    measureEachRun(state, [&view, &frame] {
        QPainter painter(&frame);
        view.viewport()->render(&painter);
    });
}

inline int runWidgetBenchmarks(int argc, char** argv, const std::vector<qvbench::Aim>& aims)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return qvbench::runBenchmarks<QApplication>(argc, argv, aims);
}

} // namespace widgetbench
