// The slideshow's frames: one transition frame at 1920 x 1080 for each transition (the player redraws up to 60
// times a second, so a frame should take at most 16 ms of wall time; the frame is spread over the cores), beside
// a plain frame copy; and the movie export's speed against the length of the show it writes.
#include "bench/BenchAims.h"

#include "slideshow/QVSlideshowCreator.h"
#include "slideshow/QVTransitionHelper.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

const QSize kFrame(1920, 1080);
const char* const kNames[] = { "ripple", "dissolve", "copy machine", "page curl", "swipe" };

QImage photoFrame(int seed)
{
    QImage image(kFrame, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, kFrame.width(), kFrame.height());
    fill.setColorAt(0, QColor::fromHsv((seed * 97) % 360, 200, 230));
    fill.setColorAt(1, QColor::fromHsv((seed * 97 + 150) % 360, 160, 90));
    painter.fillRect(image.rect(), fill);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect((i * 131 + seed * 17) % kFrame.width(), (i * 71) % kFrame.height(), 90, 60),
            QColor::fromHsv((i * 37 + seed) % 360, 180, 200));
    return image;
}

void BM_TransitionFrame1920x1080(benchmark::State& state)
{
    const int transition = static_cast<int>(state.range(0));
    QVTransitionHelper helper(kFrame);
    helper.startTransition(transition, photoFrame(1), photoFrame(2));
    int k = 0;
    for (auto _ : state) {
        // Times across the whole second, as the player draws them.
        const float t = float(k++ % 60) / 60.0f;
        QImage frame = helper.transitionImageAtTime(t);
        benchmark::DoNotOptimize(frame);
    }
    state.SetLabel(kNames[transition]);
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Baseline: copying a finished frame of the same size, the least any drawing of a new frame costs.
void BM_FrameCopyBaseline1920x1080(benchmark::State& state)
{
    const QImage source = photoFrame(1);
    for (auto _ : state) {
        QImage frame = source.copy();
        benchmark::DoNotOptimize(frame);
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A movie of n photos with a transition between each two: seconds of show written per second of work.
void BM_ExportShow(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    QStringList photos;
    QList<int> transitions;
    for (int i = 0; i < count; ++i) {
        photos << dir.filePath(QStringLiteral("%1.jpg").arg(i));
        photoFrame(i).save(photos.last());
        transitions << i % QVTransitionHelper::kTransitionCount;
    }
    const double showSeconds
        = double(QVSlideshowCreator::totalFrames(count, transitions, QVSlideshowCreator::kDefaultDelay))
        / QVSlideshowCreator::kFramesPerSecond;
    bool ok = true;
    for (auto _ : state) {
        QVSlideshowCreator creator;
        creator.setImages(photos);
        creator.setTransitions(transitions);
        QEventLoop loop;
        QObject::connect(&creator, &QVSlideshowCreator::finished, &loop, [&](bool done, const QString& error) {
            ok = ok && done;
            if (!done)
                state.SkipWithError(error.toUtf8().constData());
            loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        creator.createMovieAt(dir.filePath(QStringLiteral("show.mov")));
        loop.exec();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["show_s"] = showSeconds;
    state.counters["show_s_per_s"]
        = benchmark::Counter(showSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_TransitionFrame1920x1080)
    ->DenseRange(0, QVTransitionHelper::kTransitionCount - 1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCopyBaseline1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportShow)->Arg(3)->Arg(10)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    std::vector<qvbench::Aim> aims;
    aims.reserve(QVTransitionHelper::kTransitionCount);
    for (int transition = 0; transition < QVTransitionHelper::kTransitionCount; ++transition) {
        aims.push_back(qvbench::timeAim("BM_TransitionFrame1920x1080/" + std::to_string(transition) + "/real_time", 16,
            std::string("a ") + kNames[transition] + " frame at 1920x1080 (wall)"));
    }
    return qvbench::runBenchmarks(argc, argv, aims);
}
