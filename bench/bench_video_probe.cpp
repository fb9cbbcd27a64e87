// A downloaded video's play time and its first-frame thumbnail, for 200 short videos of mixed formats (H.264 and
// AAC in MP4, FLV, MPEG-4 in MOV, VP8 and Vorbis in WebM, 50 of each, 0.6 to 3.8 s, three sizes): read in the
// process (`QVVideoFileReader` for the play time, `QVVideoThumbanilCreator` for the thumbnail), beside the outside
// programs as the program asked them before (ffprobe for the play time; ffprobe, ffmpeg and, for a video shorter
// than its sampling time, ffprobe and ffmpeg again for the thumbnail), one video after the other. The third
// benchmark compares what the two ways answered: durations to the millisecond, thumbnails pixel for pixel.
//
// The videos are made at the start of the run with ffmpeg's test sources, in a temporary folder.

#include "core/QVExternalTool.h"
#include "core/QVThumbnailsManager.h"
#include "core/QVVideoFileReader.h"
#include "core/QVVideoThumbanilCreator.h"

#include "bench/BenchAims.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kVideoCount = 200;

struct Answers {
    std::vector<std::optional<double>> durations;
    std::vector<QImage> thumbnails;
    bool complete = false;
};

struct VideoSet {
    QTemporaryDir dir;
    std::vector<QString> paths;
    Answers inProcess, programs;
};

QStringList encodingFor(int index, QString* suffix)
{
    switch (index % 4) {
    case 0:
        *suffix = QStringLiteral("mp4");
        return { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
            QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
            QStringLiteral("aac") };
    case 1:
        *suffix = QStringLiteral("flv");
        return { QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame") };
    case 2:
        *suffix = QStringLiteral("mov");
        return { QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac") };
    default:
        *suffix = QStringLiteral("webm");
        return { QStringLiteral("-c:v"), QStringLiteral("libvpx"), QStringLiteral("-deadline"),
            QStringLiteral("realtime"), QStringLiteral("-c:a"), QStringLiteral("libvorbis") };
    }
}

bool makeVideo(const QString& path, int index, const QStringList& encoding)
{
    static const char* const sources[] = { "testsrc", "testsrc2", "smptebars" };
    static const char* const sizes[] = { "160x120", "320x240", "640x360" };
    static const int rates[] = { 15, 25, 30 };
    const double seconds = index % 9 == 0 ? 0.6 : 1.0 + 0.4 * (index % 8); // some shorter than the sampling time
    const QString source = QStringLiteral("%1=size=%2:rate=%3")
                               .arg(QLatin1String(sources[index % 3]), QLatin1String(sizes[(index / 3) % 3]))
                               .arg(rates[(index / 5) % 3]);
    QStringList args = { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=%1:sample_rate=44100").arg(220 + 10 * index), QStringLiteral("-t"),
        QString::number(seconds, 'f', 3) };
    args += encoding;
    args << path;
    const QVExternalTool::RunResult made = QVExternalTool::run(QVExternalTool::ffmpegPath(), args, 60000);
    if (!made.ok())
        std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(path), qPrintable(made.errorText));
    return made.ok();
}

VideoSet& videos()
{
    static VideoSet* set = [] {
        auto* s = new VideoSet;
        s->paths.resize(kVideoCount);
        std::atomic<int> next { 0 };
        // QThreads, for the program runner's timers.
        std::vector<std::unique_ptr<QThread>> makers;
        for (int w = 0; w < 3; ++w) {
            makers.emplace_back(QThread::create([&] {
                for (int i = next++; i < kVideoCount; i = next++) {
                    QString suffix;
                    const QStringList encoding = encodingFor(i, &suffix);
                    const QString path
                        = s->dir.filePath(QStringLiteral("video-%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(suffix));
                    if (makeVideo(path, i, encoding))
                        s->paths[static_cast<std::size_t>(i)] = path;
                }
            }));
            makers.back()->start();
        }
        for (const auto& t : makers)
            t->wait();
        std::fprintf(stderr, "made %d videos\n", kVideoCount);
        return s;
    }();
    return *set;
}

// The thumbnail as the creator made it through the programs: the length, the frame at its sampling time, the last
// frame for a video shorter than that, scaled as the creator scales.
QImage thumbnailThroughThePrograms(const QString& path)
{
    const std::optional<double> length = QVExternalTool::duration(path);
    QImage frame
        = QVExternalTool::frameAt(path, QVVideoThumbanilCreator::frameTimeForDuration(length.value_or(-1.0), false));
    if (frame.isNull())
        frame = QVExternalTool::lastFrame(path);
    if (frame.isNull())
        return QVThumbnailsManager::notAvailableImage();
    return frame
        .scaled(QVVideoThumbanilCreator::kThumbnailWidth, QVVideoThumbanilCreator::kThumbnailHeight,
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

template <class PlayTime, class Thumbnail>
void runOverVideos(benchmark::State& state, Answers& answers, PlayTime playTime, Thumbnail thumbnail)
{
    VideoSet& set = videos();
    for (const QString& path : set.paths) {
        if (path.isEmpty()) {
            state.SkipWithError("a video could not be made");
            return;
        }
    }
    for (auto _ : state) {
        answers.durations.assign(kVideoCount, std::nullopt);
        answers.thumbnails.assign(kVideoCount, QImage());
        for (int i = 0; i < kVideoCount; ++i) {
            const QString& path = set.paths[static_cast<std::size_t>(i)];
            answers.durations[static_cast<std::size_t>(i)] = playTime(path);
            answers.thumbnails[static_cast<std::size_t>(i)] = thumbnail(path);
        }
    }
    answers.complete = true;
    state.counters["ms_per_video"] = benchmark::Counter(static_cast<double>(state.iterations()) * kVideoCount / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VideoProbe_InProcess(benchmark::State& state)
{
    const QVVideoThumbanilCreator creator;
    runOverVideos(
        state, videos().inProcess, [](const QString& path) { return QVVideoFileReader(path).duration(); },
        [&creator](const QString& path) { return creator.createThumbnailForGivenVideoIsRestricted(path, false); });
}

// Baseline: the outside programs, as the play time and the thumbnail asked them before.
void BM_VideoProbe_ProgramsBaseline(benchmark::State& state)
{
    runOverVideos(
        state, videos().programs, [](const QString& path) { return QVExternalTool::duration(path); },
        thumbnailThroughThePrograms);
}

// What the two ways answered, video by video (nothing timed).
void BM_VideoProbe_SameAnswers(benchmark::State& state)
{
    VideoSet& set = videos();
    if (!set.inProcess.complete || !set.programs.complete) {
        state.SkipWithError("both ways must run first");
        return;
    }
    int durations = 0;
    int thumbnails = 0;
    int unavailable = 0;
    for (auto _ : state) {
        durations = 0;
        thumbnails = 0;
        unavailable = 0;
        for (std::size_t i = 0; i < kVideoCount; ++i) {
            const std::optional<double>& ours = set.inProcess.durations[i];
            const std::optional<double>& theirs = set.programs.durations[i];
            if (ours.has_value() != theirs.has_value() || (ours && std::fabs(*ours - *theirs) >= 0.0005))
                ++durations;
            if (set.inProcess.thumbnails[i] != set.programs.thumbnails[i])
                ++thumbnails;
            if (set.inProcess.thumbnails[i].cacheKey() == QVThumbnailsManager::notAvailableImage().cacheKey())
                ++unavailable;
        }
    }
    state.counters["durations_differing"] = durations;
    state.counters["thumbnails_differing"] = thumbnails;
    state.counters["thumbnails_unavailable"] = unavailable;
}

BENCHMARK(BM_VideoProbe_ProgramsBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_VideoProbe_InProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VideoProbe_SameAnswers)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    using qvbench::Aim;
    return qvbench::runBenchmarks(
        argc, argv,
        { qvbench::ratioAim("BM_VideoProbe_InProcess/iterations:3/real_time",
              "BM_VideoProbe_ProgramsBaseline/iterations:1/real_time", 0.1, "times",
              "200 videos' play times and thumbnails in the process over the outside programs"),
            qvbench::counterAim("BM_VideoProbe_SameAnswers/iterations:1", "durations_differing", 0, "videos",
                "durations differing by a millisecond or more"),
            qvbench::counterAim("BM_VideoProbe_SameAnswers/iterations:1", "thumbnails_differing", 0, "videos",
                "thumbnails differing in any pixel"),
            qvbench::counterAim("BM_VideoProbe_SameAnswers/iterations:1", "thumbnails_unavailable", 0, "videos",
                "videos without a thumbnail") },
        [] { videos(); }, [] { videos().dir.remove(); }); // the videos go once the aims are printed
}
