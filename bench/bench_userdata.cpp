// The user data file of a 100,000-item library: time and peak memory of a save and of a load, beside a plain
// libxml2 streaming read (xmlTextReader, every element and attribute visited), a plain libxml2 parse
// (xmlReadFile, then free) and a plain libxml2 write (xmlSaveFormatFileEnc of the parsed tree) of the same file.
// The same save and load of a 300,000-item library (a file far over 256 MiB) show both linear in time and memory:
// the last lines print the time and the peak memory per item at 300,000 against those at 100,000 (aim: at most
// 1.25 times, with 4 MiB of buffers allowed beside the memory that grows with the library). And the autosave's time on
// the main thread (what it takes before the write goes to its own thread) at 1,000 and 100,000 items (aim: at most 20
// ms at 100,000). A missed aim ends the program with status 1.
//
// The library: N downloaded photos with every field filled, all in the photo library, half of them also in a
// user collection (written there a second time, as the file keeps shared items), 100 of them in a slideshow.
//
// Peak memory is the growth of resident memory over one run of the phase: freed memory is handed back to the
// system first (malloc_trim), the kernel's high-water mark is reset (/proc/self/clear_refs), and the mark is read
// after the run. For the load it includes the loaded library itself, which the run keeps ("kept_MiB"). The program
// starts itself again with the heap tunable the program uses (large pages), as the program does.

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVMediaItem.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVSlideShowAggregate.h"
#include "core/QVUserDataFile.h"
#include "platform/LargeHeapPages.h"
#include "platform/UserDefaults.h"

#include "bench/BenchAims.h"
#include "bench/BenchMemory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kItemCount = 100000;
constexpr int kLargeItemCount = 300000;
constexpr double kAutosaveAimMs = 20.0; // on the main thread, at 100,000 items
constexpr double kLinearAim = 1.25; // per-item time and memory at 300,000 over those at 100,000
constexpr double kFixedMiB = 4.0; // buffers that do not grow with the library, allowed beside the per-item part

struct Peak {
    double peakMiB = 0; // resident growth at the highest point
    double keptMiB = 0; // resident growth once the run is over
};

Peak measure(const std::function<void()>& run)
{
    malloc_trim(0);
    qvbench::resetPeakMemory();
    const long before = qvbench::statusKiB("VmRSS");
    run();
    const long peak = qvbench::statusKiB("VmHWM");
    const long after = qvbench::statusKiB("VmRSS");
    return { double(peak - before) / 1024.0, double(after - before) / 1024.0 };
}

QVMediaItemPtr makePhoto(int index)
{
    const QString id = QStringLiteral("photo-%1").arg(index);
    auto item = std::make_shared<QVMediaItem>();
    item->setItemID(id);
    item->setItemType(QVMediaItem::kPhotoItem);
    item->setState(index % 2 ? QVMediaItem::kViewed : QVMediaItem::kDownloaded);
    item->setTitle(QStringLiteral("A photo of the sea at dusk, number ") + QString::number(index));
    item->setTitleForDisplay(QStringLiteral("Sea at dusk ") + QString::number(index));
    item->setItemLicenseInfo(QStringLiteral("Attribution-ShareAlike"));
    item->setSiteKey(QStringLiteral("http://photos.example"));
    item->setDownloadURL(QStringLiteral("http://photos.example/photos/") + id + QStringLiteral("/original.jpg"));
    item->setPreviewURL(QStringLiteral("http://photos.example/photos/") + id + QStringLiteral("/large.jpg"));
    item->setThumbnailURL(QStringLiteral("http://photos.example/photos/") + id + QStringLiteral("/thumb.jpg"));
    item->setFilePath(QStringLiteral("/home/someone/Quorvel Downloads/Photos/") + id + QStringLiteral(".jpg"));
    item->setAuthor(QStringLiteral("photographer") + QString::number(index % 500));
    item->setDescription(QStringLiteral("Taken from the pier just after sunset."));
    item->setCategory(QStringLiteral("Nature"));
    item->setSize(QString::number(1000000 + index));
    item->setRating(3.5);
    item->setDimension(QStringLiteral("2048x1536"));
    item->setFormat(QStringLiteral("jpeg"));
    item->setDateAdded(QDateTime(QDate(2008, 5, 21), QTime(14, 3, 0), QTimeZone(19800)));
    item->setDateDownloaded(QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5), QTimeZone(3600)));
    return item;
}

struct Fixture {
    QTemporaryDir dir;
    QString folder;
    std::shared_ptr<QVUserDataFile> store;
    std::shared_ptr<QVAggregateController> library;
    QString path;
    double fileMiB = 0;
    const int itemCount;

    explicit Fixture(int count)
        : itemCount(count)
    {
        folder = dir.path() + QStringLiteral("/User Data");
        UserDefaults::standardUserDefaults().setStoragePathForTesting(dir.path() + QStringLiteral("/defaults.ini"));
        store = std::make_shared<QVUserDataFile>(folder);
        library = makeRegistry();
        library->install();
        QList<QVMediaItemPtr> photos;
        QList<QVMediaItemPtr> half;
        for (int i = 0; i < itemCount; ++i) {
            photos.append(makePhoto(i));
            if (i % 2 == 0)
                half.append(photos.last());
        }
        add(QVAggregate::kDefaultAggregate, QStringLiteral("Aggregate1"), QStringLiteral("All Photos"), photos);
        add(QVAggregate::kUserAggregate, QStringLiteral("Aggregate2"), QStringLiteral("Best"), half);
        add(QVAggregate::kSlideShowAggregate, QStringLiteral("Aggregate3"), QStringLiteral("Show"), photos.mid(0, 100));
        library->createMissingPredefinedAggregates();
        QVSaveDataConversion adapter;
        library->serializeWithObjectToTemp(adapter, false);
        path = folder + QStringLiteral("/Save.xml");
        fileMiB = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    }

    std::shared_ptr<QVAggregateController> makeRegistry() const
    {
        QVAggregateController::Options options;
        options.siteList = QVariantMap();
        options.siteOrder = QVariantMap();
        options.userDataStore = store;
        const QString thumbnails = dir.path();
        options.thumbnailsStoragePath = [thumbnails] { return QString(thumbnails); };
        return QVAggregateController::create(options);
    }

    void add(int type, const QString& key, const QString& name, const QList<QVMediaItemPtr>& items)
    {
        std::shared_ptr<QVAggregate> aggregate = library->aggregateFactory().newAggregateOfType(type);
        aggregate->setAggregateType(type);
        aggregate->setAggregateCategoryType(QVAggregate::kPhotoCategory);
        aggregate->setAggregateKey(key);
        aggregate->setAggregateName(name);
        aggregate->setItemList(items);
        library->addAggregate(aggregate);
    }
};

// One library and file per size, made on first use and kept until the process ends (their files go at its end).
std::map<int, Fixture*>& fixtures()
{
    static std::map<int, Fixture*> made;
    return made;
}

Fixture& fixture(int count = kItemCount)
{
    Fixture*& made = fixtures()[count];
    if (!made)
        made = new Fixture(count);
    return *made;
}

void report(benchmark::State& state, const Peak& peak, const Fixture& f)
{
    state.counters["file_MiB"] = f.fileMiB;
    state.counters["peak_MiB"] = peak.peakMiB;
    state.counters["peak_per_file"] = peak.peakMiB / f.fileMiB;
    state.counters["kept_MiB"] = peak.keptMiB;
}

void report(benchmark::State& state, const Peak& peak)
{
    report(state, peak, fixture());
}

// Per size, what the summary at the end compares.
struct Figures {
    double seconds = 0; // median of the timed runs
    double peakMiB = 0;
};
std::map<int, Figures> gSaves;
std::map<int, Figures> gLoads;
std::map<int, double> gAutosaveMs; // median main-thread time

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- ours ----

// Each write starts with nothing written before it still on its way to the disk (outside the timing): the autosave
// benchmark and each earlier run leave hundreds of MiB for the kernel to write back, and a write made while that goes
// on is slowed by it, by how much depends on what ran just before it.
void startWithNoWriteBehind(benchmark::State& state)
{
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
}

void BM_SaveUserData(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    const auto save = [&f] {
        QVSaveDataConversion adapter;
        if (f.library->serializeWithObjectToTemp(adapter, true) != 0)
            std::abort();
    };
    const Peak peak = measure(save);
    std::vector<double> runs;
    for (auto _ : state) {
        startWithNoWriteBehind(state);
        const auto start = std::chrono::steady_clock::now();
        save();
        runs.push_back(secondsSince(start));
    }
    report(state, peak, f);
    gSaves[f.itemCount] = { median(runs), peak.peakMiB };
}

void BM_LoadUserData(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    // The library being loaded is what the program keeps; it goes away outside the timing.
    std::shared_ptr<QVAggregateController> loaded;
    const auto load = [&f, &loaded] {
        loaded = f.makeRegistry();
        loaded->install();
        QVSaveDataConversion adapter;
        loaded->deserializeWithObject(adapter);
        if (loaded->aggregateForKey(QStringLiteral("Aggregate1"))->count() != f.itemCount)
            std::abort();
    };
    const auto unload = [&loaded] {
        // Uninstalled first, so that the last reference goes here and not inside the registry seam's lock.
        loaded->uninstall();
        loaded.reset();
    };
    const Peak peak = measure(load);
    unload();
    std::vector<double> runs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        load();
        runs.push_back(secondsSince(start));
        state.PauseTiming();
        unload();
        state.ResumeTiming();
    }
    report(state, peak, f);
    gLoads[f.itemCount] = { median(runs), peak.peakMiB };
}

// The autosave's part on the main thread: what it takes of the library before its write goes to a thread of its
// own. The write is waited for outside the timing.
void BM_AutosaveMainThread(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    std::vector<double> runs;
    bool alternate = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.library->autoSaveToTemp(alternate);
        runs.push_back(secondsSince(start) * 1000.0);
        state.PauseTiming();
        f.library->waitForAutoSaves();
        if (QFileInfo(f.folder + QLatin1Char('/') + (alternate ? kAlternateSaveFileName : kSaveFileName)).size() == 0)
            std::abort();
        alternate = !alternate;
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = f.fileMiB;
    gAutosaveMs[f.itemCount] = median(runs);
}

// ---- plain libxml2 ----

void BM_PlainParse(benchmark::State& state)
{
    const QByteArray path = fixture().path.toLocal8Bit();
    const auto parse = [&path] {
        xmlDocPtr doc = xmlReadFile(path.constData(), "UTF-8", XML_PARSE_NONET);
        if (!doc)
            std::abort();
        xmlFreeDoc(doc);
    };
    const Peak peak = measure(parse);
    for (auto _ : state)
        parse();
    report(state, peak);
}

void BM_PlainStreamingRead(benchmark::State& state)
{
    const QByteArray path = fixture().path.toLocal8Bit();
    const auto read = [&path] {
        xmlTextReaderPtr reader = xmlReaderForFile(path.constData(), "UTF-8", XML_PARSE_NONET);
        if (!reader)
            std::abort();
        size_t visited = 0;
        int status;
        while ((status = xmlTextReaderRead(reader)) == 1) {
            if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
                continue;
            ++visited;
            while (xmlTextReaderMoveToNextAttribute(reader) == 1)
                visited += size_t(xmlStrlen(xmlTextReaderConstValue(reader)));
        }
        xmlFreeTextReader(reader);
        if (status != 0 || visited == 0)
            std::abort();
        benchmark::DoNotOptimize(visited);
    };
    const Peak peak = measure(read);
    for (auto _ : state)
        read();
    report(state, peak);
}

void BM_PlainWrite(benchmark::State& state)
{
    const QByteArray path = fixture().path.toLocal8Bit();
    const QByteArray target = (fixture().folder + QStringLiteral("/plain.xml")).toLocal8Bit();
    xmlDocPtr doc = xmlReadFile(path.constData(), "UTF-8", XML_PARSE_NONET);
    const auto write = [doc, &target] {
        if (xmlSaveFormatFileEnc(target.constData(), doc, "UTF-8", 0) < 0)
            std::abort();
    };
    const Peak peak = measure(write);
    for (auto _ : state) {
        startWithNoWriteBehind(state);
        write();
    }
    report(state, peak);
    xmlFreeDoc(doc);
}

BENCHMARK(BM_AutosaveMainThread)->Arg(1000)->Arg(kItemCount)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SaveUserData)->Arg(kItemCount)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_SaveUserData)->Arg(kLargeItemCount)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LoadUserData)->Arg(kItemCount)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LoadUserData)->Arg(kLargeItemCount)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainStreamingRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// What the aims compare, from the figures the benchmarks noted; -1 when they did not run.
double autosaveMs()
{
    const auto found = gAutosaveMs.find(kItemCount);
    return found == gAutosaveMs.end() ? -1 : found->second;
}

double perItemRatio(const std::map<int, Figures>& figures, bool memory)
{
    const auto small = figures.find(kItemCount);
    const auto large = figures.find(kLargeItemCount);
    if (small == figures.end() || large == figures.end())
        return -1;
    if (!memory)
        return (large->second.seconds / kLargeItemCount) / (small->second.seconds / kItemCount);
    // A few MiB of buffers do not grow with the library.
    return large->second.peakMiB / (small->second.peakMiB * kLargeItemCount / kItemCount + kFixedMiB);
}

double peakPerFile(const std::map<int, Figures>& figures)
{
    const auto found = figures.find(kItemCount);
    return found == figures.end() ? -1 : found->second.peakMiB / fixture().fileMiB;
}

std::vector<qvbench::Aim> aims()
{
    const std::string large = std::to_string(kLargeItemCount);
    const std::string small = std::to_string(kItemCount);
    std::vector<qvbench::Aim> all {
        qvbench::ratioAim("BM_SaveUserData/" + small + "/min_time:3.000", "BM_PlainWrite/min_time:3.000", 1.5,
            "times the plain write", "a save of " + small + " items"),
        qvbench::measuredAim([] { return peakPerFile(gSaves); }, 3, "times the file", "the save's peak memory"),
        qvbench::ratioAim("BM_LoadUserData/" + small + "/min_time:3.000", "BM_PlainStreamingRead/min_time:3.000", 1.5,
            "times the plain streaming read (CPU)", "a load of " + small + " items", qvbench::Aim::kCpuTime),
        qvbench::measuredAim(
            [] { return peakPerFile(gLoads); }, 2, "times the file", "the load's peak memory, the library included"),
        qvbench::measuredAim(
            autosaveMs, kAutosaveAimMs, "ms", "the autosave on the main thread at " + small + " items"),
    };
    for (const bool load : { false, true }) {
        for (const bool memory : { false, true }) {
            std::string what = std::string(load ? "load" : "save") + (memory ? " memory" : " time");
            all.push_back(qvbench::measuredAim([load, memory] { return perItemRatio(load ? gLoads : gSaves, memory); },
                kLinearAim, "times",
                what.append(" per item at ")
                    .append(large)
                    .append(" items over that at ")
                    .append(small)
                    .append(" (linear)")));
        }
    }
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    // The heap as the program has it when it loads the library at its start: backed by the kernel's large pages
    // where the kernel gives them on request (platform/LargeHeapPages). With 4 KiB pages each load paid some
    // 50,000 first touches of pages freed by the run before, and what they cost followed the kernel's memory state.
    LargeHeapPages::startAgainWithThemIfUseful(argv);
    return qvbench::runBenchmarks(
        argc, argv, aims(), [] { fixture(); }, // the library and its file are made before any measurement
        [] {
            // The libraries stay made until the process ends, but their files (hundreds of MiB) go now.
            for (const auto& [count, made] : fixtures())
                made->dir.remove();
        });
}
