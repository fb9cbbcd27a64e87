// The user data file of a 100,000-item library: time and peak memory of a save and of a load, beside a plain
// libxml2 streaming read (xmlTextReader, every element and attribute visited), a plain libxml2 parse
// (xmlReadFile, then free) and a plain libxml2 write (xmlSaveFormatFileEnc of the parsed tree) of the same file.
//
// The library: 100,000 downloaded photos with every field filled, all in the photo library, half of them also in
// a user collection (written there a second time, as the file keeps shared items), 100 of them in a slideshow.
//
// Peak memory is the growth of resident memory over one run of the phase: freed memory is handed back to the
// system first (malloc_trim), the kernel's high-water mark is reset (/proc/self/clear_refs), and the mark is read
// after the run. For the load it includes the loaded library itself, which the run keeps ("kept_MiB").

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVMediaItem.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVSlideShowAggregate.h"
#include "core/QVUserDataFile.h"
#include "platform/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <malloc.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kItemCount = 100000;

long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

struct Peak {
    double peakMiB = 0; // resident growth at the highest point
    double keptMiB = 0; // resident growth once the run is over
};

Peak measure(const std::function<void()>& run)
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKiB("VmRSS");
    run();
    const long peak = statusKiB("VmHWM");
    const long after = statusKiB("VmRSS");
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

    Fixture()
    {
        folder = dir.path() + QStringLiteral("/User Data");
        UserDefaults::standardUserDefaults().setStoragePathForTesting(dir.path() + QStringLiteral("/defaults.ini"));
        store = std::make_shared<QVUserDataFile>(folder);
        library = makeRegistry();
        library->install();
        QList<QVMediaItemPtr> photos;
        QList<QVMediaItemPtr> half;
        for (int i = 0; i < kItemCount; ++i) {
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
        options.thumbnailsStoragePath = [thumbnails] { return thumbnails; };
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

Fixture& fixture()
{
    static auto* made = new Fixture;
    return *made;
}

void report(benchmark::State& state, const Peak& peak)
{
    state.counters["file_MiB"] = fixture().fileMiB;
    state.counters["peak_MiB"] = peak.peakMiB;
    state.counters["peak_per_file"] = peak.peakMiB / fixture().fileMiB;
    state.counters["kept_MiB"] = peak.keptMiB;
}

// ---- ours ----

void BM_SaveUserData(benchmark::State& state)
{
    Fixture& f = fixture();
    const auto save = [&f] {
        QVSaveDataConversion adapter;
        if (f.library->serializeWithObjectToTemp(adapter, true) != 0)
            std::abort();
    };
    const Peak peak = measure(save);
    for (auto _ : state)
        save();
    report(state, peak);
}

void BM_LoadUserData(benchmark::State& state)
{
    Fixture& f = fixture();
    // The library being loaded is what the program keeps; it goes away outside the timing.
    std::shared_ptr<QVAggregateController> loaded;
    const auto load = [&f, &loaded] {
        loaded = f.makeRegistry();
        loaded->install();
        QVSaveDataConversion adapter;
        loaded->deserializeWithObject(adapter);
        if (loaded->aggregateForKey(QStringLiteral("Aggregate1"))->count() != kItemCount)
            std::abort();
    };
    const auto unload = [&loaded] {
        // Uninstalled first, so that the last reference goes here and not inside the registry seam's lock.
        loaded->uninstall();
        loaded.reset();
    };
    const Peak peak = measure(load);
    unload();
    for (auto _ : state) {
        load();
        state.PauseTiming();
        unload();
        state.ResumeTiming();
    }
    report(state, peak);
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
    for (auto _ : state)
        write();
    report(state, peak);
    xmlFreeDoc(doc);
}

BENCHMARK(BM_SaveUserData)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LoadUserData)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PlainStreamingRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture(); // the library and its file are made before any measurement
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The library stays made until the process ends, but its files (a few hundred MiB) go now.
    fixture().dir.remove();
    return 0;
}
