// Downloads at line rate: one 1 GiB video, then twenty 50 MiB videos at once, from the loopback simulator, through
// the program's own path (a Clipwell video item's download: the download pool as the plug-in manager makes it, the
// kit's download delegate and helper, the hidden part file renamed into place, the conversion pool's look at the
// finished file, its play time read), beside curl fetching the same files into the same folder (one curl for the
// single file, one curl with twenty parallel transfers for the twenty). Each body is a real one-second MP4 whose
// media data box runs to the end of the file: the simulator sends that video's bytes, then makes the rest while it
// sends it (byte i depends only on the file's seed and i), in this process on a thread of its own. The program
// therefore reads each download's play time in the process, as it does for a real video.
//
// Figures per side: the wall time (throughput), the CPU per MiB (ours: this process without the simulator's thread;
// curl: its own process), and for ours the peak resident memory over the start of the download. The pool is
// rebalanced as the program's idle timer does it, every ten seconds. Each file is checked for its length and
// removed after the run.

#include "bench/BenchAims.h"
#include "bench/BenchMemory.h"
#include "core/QVExternalTool.h"
#include "core/QVMediaItem.h"
#include "core/QVPluginManager.h"
#include "core/QVVideoItem.h"
#include "platform/UserDefaults.h"
#include "tools/sitesim/SiteSimulator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kSingleSize = qint64(1) << 30;
constexpr qint64 kManySize = 50 * kMiB;
constexpr int kManyCount = 20;
const QString kSite = QStringLiteral("http://www.clipwell.example");

double secondsOf(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
}

// The CPU the simulator's thread has used: its time in /proc, found by the thread's name.
double simulatorCpuSeconds()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "sitesim")
            continue;
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray line = stat.readAll();
        // After the name in parentheses: state is field 3, utime 14, stime 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return 0;
        return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(ticks);
    }
    return 0;
}

// Whether a program this process started still runs.
bool childrenRunning()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty())
            return true;
    }
    return false;
}

void spinUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(600))
{
    // Sleeps between looks (a busy loop here would be CPU charged to the download).
    QTimer tick;
    tick.start(2);
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < std::chrono::milliseconds(limit).count())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A one-second MP4 with its index first, made by ffmpeg; empty when it could not be made.
QByteArray smallVideo(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("head.mp4"));
    const QVExternalTool::RunResult made = QVExternalTool::run(QVExternalTool::ffmpegPath(),
        { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=160x120:rate=10:duration=1"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            QStringLiteral("-movflags"), QStringLiteral("+faststart"), path },
        60000);
    QFile file(path);
    if (!made.ok() || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot make the video the bodies start with: %s\n", qPrintable(made.errorText));
        return {};
    }
    QByteArray bytes = file.readAll();
    file.remove();
    return bytes;
}

// The video's bytes with its last box, the media data, grown to end at `size`.
QByteArray headFor(const QByteArray& video, qint64 size)
{
    qint64 at = 0;
    while (at + 8 <= video.size()) {
        const qint64 boxSize = qFromBigEndian<quint32>(video.constData() + at);
        if (video.mid(at + 4, 4) == "mdat" && boxSize >= 8) {
            QByteArray head = video;
            qToBigEndian<quint32>(quint32(size - at), head.data() + at);
            return head;
        }
        if (boxSize < 8)
            break;
        at += boxSize;
    }
    return {};
}

struct Environment {
    qvsim::SiteSimulator simulator;
    QVPluginManager manager; // the application's own plug-ins folder, next to the program
    QTemporaryDir location;
    QTimer housekeeping; // the idle timer's tenth tick
    int round = 0;
    bool ready = false;

    Environment()
    {
        // "/files/<bytes>/<name>.mp4": a video of that many bytes, the rest of it made from the name.
        const QByteArray video = smallVideo(location.path());
        simulator.addPrefixRoute(QStringLiteral("/files/"), [video](const qvsim::Request& request) {
            const QStringList parts = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            const qint64 size = parts.value(1).toLongLong();
            return qvsim::Response::generatedAfter(headFor(video, size), size, qHash(parts.value(2)), "video/mp4");
        });
        if (!simulator.start())
            std::fprintf(stderr, "the simulator did not start\n");
        if (!manager.getSiteList().contains(kSite))
            std::fprintf(stderr, "Clipwell.plugin was not found in %s\n", qPrintable(manager.pluginsDir()));
        // Preferences of the benchmark's own, never the user's.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(
            location.filePath(QStringLiteral("defaults.ini")));
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("DownloadLocation"), location.path());
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(&manager, [](QVRequestRouter*) {}));
        QObject::connect(&housekeeping, &QTimer::timeout, &housekeeping, [this] { manager.onIdleEvent(); });
        housekeeping.start(10000);
        ready = simulator.isRunning() && manager.getSiteList().contains(kSite) && !headFor(video, kMiB).isEmpty();
    }
    ~Environment()
    {
        QVMediaItem::setRequestRouter(nullptr);
        manager.shutdown();
    }

    QString url(qint64 size, const QString& name) const
    {
        return simulator.url(QStringLiteral("/files/%1/%2.mp4").arg(size).arg(name)).toString();
    }
    QString folder() const { return QDir(location.path()).filePath(QStringLiteral("curl")); }
};

Environment& environment()
{
    static Environment* env = new Environment(); // lives until the process ends, like the program's manager
    return *env;
}

struct Figures {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakGrowthMiB = 0;
    bool ok = true;
};

void report(benchmark::State& state, const std::vector<Figures>& runs, qint64 bytes)
{
    double cpu = 0;
    double peak = 0;
    for (const Figures& run : runs) {
        cpu += run.cpuSeconds;
        peak = std::max(peak, run.peakGrowthMiB);
        if (!run.ok)
            state.SkipWithError("a download failed or came out at the wrong length");
    }
    const double mib = double(bytes) / double(kMiB) * double(runs.size());
    state.counters["MiB_per_s"] = benchmark::Counter(mib, benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_MiB"] = cpu * 1000.0 / mib;
    if (peak > 0)
        state.counters["peak_rss_growth_MiB"] = peak;
}

// The program's path: video items of the Clipwell site download the files, all at once.
Figures downloadThroughItems(benchmark::State& state, qint64 size, int count)
{
    Environment& env = environment();
    const int round = ++env.round;
    std::vector<std::shared_ptr<QVMediaItem>> items;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<QVVideoItem>();
        const QString name = QStringLiteral("ours-%1-%2").arg(round).arg(i);
        item->setItemID(name);
        item->setTitle(name);
        item->setSiteKey(kSite);
        item->setItemType(QVMediaItem::kVideoItem);
        item->setDownloadURL(env.url(size, name));
        items.push_back(std::move(item));
    }
    Figures figures;
    qvbench::resetPeakMemory();
    const long startKiB = qvbench::statusKiB("VmRSS");
    const double cpuBefore = processCpuSeconds() - simulatorCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    for (const auto& item : items)
        item->download();
    spinUntil([&] {
        for (const auto& item : items) {
            if (item->state() != QVMediaItem::kDownloaded)
                return false;
        }
        return true;
    });
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    figures.cpuSeconds = processCpuSeconds() - simulatorCpuSeconds() - cpuBefore;
    figures.peakGrowthMiB = double(qvbench::statusKiB("VmHWM") - startKiB) / 1024.0;
    state.SetIterationTime(figures.seconds);

    state.PauseTiming();
    // Each file whole, under its name; the play times read (in the process: no program started).
    spinUntil(
        [&] {
            for (const auto& item : items) {
                if (static_cast<QVVideoItem*>(item.get())->playTime().isEmpty())
                    return false;
            }
            return true;
        },
        std::chrono::seconds(30));
    for (const auto& item : items) {
        const QFileInfo file(item->filePath());
        figures.ok = figures.ok && item->state() == QVMediaItem::kDownloaded && file.size() == size
            && file.fileName().startsWith(item->itemID())
            && static_cast<QVVideoItem*>(item.get())->playTime() == QStringLiteral("00:00:01") && !childrenRunning();
        QFile::remove(file.filePath());
    }
    state.ResumeTiming();
    return figures;
}

// curl, the same files into the same folder; its CPU from its own process.
Figures downloadWithCurl(benchmark::State& state, qint64 size, int count)
{
    Environment& env = environment();
    const int round = ++env.round;
    QDir().mkpath(env.folder());
    std::vector<std::string> args = { "/usr/bin/curl", "--silent", "--no-progress-meter", "--show-error", "--fail" };
    if (count > 1) {
        args.push_back("--parallel");
        args.push_back("--parallel-max");
        args.push_back(std::to_string(count));
    }
    std::vector<QString> files;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("curl-%1-%2").arg(round).arg(i);
        files.push_back(QDir(env.folder()).filePath(name + QStringLiteral(".mp4")));
        args.push_back("--output");
        args.push_back(files.back().toStdString());
        args.push_back(env.url(size, name).toStdString());
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    Figures figures;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        figures.ok = false;
        return figures;
    }
    // The simulator serves on its own thread; this one only waits.
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    figures.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    state.SetIterationTime(figures.seconds);
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;

    state.PauseTiming();
    for (const QString& file : files) {
        figures.ok = figures.ok && QFileInfo(file).size() == size;
        QFile::remove(file);
    }
    state.ResumeTiming();
    return figures;
}

template <Figures (*Download)(benchmark::State&, qint64, int)>
void runDownloads(benchmark::State& state, qint64 size, int count)
{
    if (!environment().ready) {
        state.SkipWithError("the simulator or the Clipwell plug-in is missing");
        return;
    }
    std::vector<Figures> runs;
    for (auto _ : state)
        runs.push_back(Download(state, size, count));
    report(state, runs, size * count);
}

void BM_Download_1GiB_Ours(benchmark::State& state)
{
    runDownloads<downloadThroughItems>(state, kSingleSize, 1);
}
void BM_Download_1GiB_CurlBaseline(benchmark::State& state)
{
    runDownloads<downloadWithCurl>(state, kSingleSize, 1);
}
void BM_Download_20x50MiB_Ours(benchmark::State& state)
{
    runDownloads<downloadThroughItems>(state, kManySize, kManyCount);
}
void BM_Download_20x50MiB_CurlBaseline(benchmark::State& state)
{
    runDownloads<downloadWithCurl>(state, kManySize, kManyCount);
}

// Five repetitions of one download each, the four benchmarks' repetitions shuffled together; medians.
#define QV_DOWNLOAD_BENCHMARK(name)                                                                                    \
    BENCHMARK(name)                                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseManualTime()                                                                                              \
        ->Iterations(1)                                                                                                \
        ->Repetitions(5)                                                                                               \
        ->ReportAggregatesOnly(false)
QV_DOWNLOAD_BENCHMARK(BM_Download_1GiB_Ours);
QV_DOWNLOAD_BENCHMARK(BM_Download_1GiB_CurlBaseline);
QV_DOWNLOAD_BENCHMARK(BM_Download_20x50MiB_Ours);
QV_DOWNLOAD_BENCHMARK(BM_Download_20x50MiB_CurlBaseline);

} // namespace

int main(int argc, char** argv)
{
    using qvbench::Aim;
    const std::string suffix = "/iterations:1/repeats:5/manual_time";
    std::vector<Aim> aims;
    for (const char* which : { "1GiB", "20x50MiB" }) {
        const std::string ours = std::string("BM_Download_") + which + "_Ours" + suffix;
        const std::string curl = std::string("BM_Download_") + which + "_CurlBaseline" + suffix;
        aims.push_back(qvbench::ratioAim(ours, curl, 1.0 / 0.9, "times",
            std::string(which) + ": time over curl's (throughput at least 0.9 times curl's)"));
        aims.push_back(qvbench::ratioAim(ours, curl, 1.5, "times", std::string(which) + ": CPU per MiB over curl's",
            Aim::kCounter, "cpu_ms_per_MiB"));
        aims.push_back(qvbench::counterAim(ours, "peak_rss_growth_MiB", 32, "MiB",
            std::string(which) + ": resident memory grown over the download's start (the body streamed to disk)"));
    }
    qvbench::InterleavedArguments arguments(argc, argv);
    return qvbench::runBenchmarks(
        arguments.count, arguments.values(), aims, [] { environment(); }, [] { environment().location.remove(); });
}
