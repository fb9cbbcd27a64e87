// Start-up of the real program opened on a library collection of 100,000 items: bin/quorvel started in a home
// folder of its own (the agreement already given, a private session bus) until its main window's first paint, read
// from its spy log; beside it the baseline, the time to read the same library file into a registry in this process
// (the registry let go of outside the timing). The aim is the window's first paint within a second plus the time
// to read the file. Also reported: when the plug-ins were loaded, when the library was in and when the window was
// shown, from the same spy log, which show where the start-up time goes.
//
// The library: 100,000 downloaded videos and 20,000 downloaded photos of several sites in their libraries, a
// quarter of the photos also in a collection of the user's, as a long-time user's file is. The sites are left out
// of the source list (unticked in the preferences), so the window opens on its first library, the videos.

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVScheduleDaemonProtocol.h"
#include "core/QVUserDataFile.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include "bench/BenchAims.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kPhotos = 20000;
constexpr int kVideos = 100000; // the library the window opens on
constexpr double kAimOverReadMs = 1000; // the first paint, beyond the file's read
const char* const kSites[] = { "http://www.clipwell.example", "http://www.vomaro.example", "http://www.imbrook.example",
    "http://www.pictarn.example" };
// Every site a plug-in of the program's brings.
const char* const kPluginSites[] = { "http://www.clipwell.example", "http://www.vomaro.example",
    "http://www.albumora.example", "http://www.imbrook.example", "http://www.pictarn.example" };

// Medians of the last run of each side, for the aim.
double gPaintedMs = -1;
double gReadMs = -1;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

QVMediaItemPtr libraryItem(int index, bool photo)
{
    const QString id = QStringLiteral("%1-%2").arg(photo ? QStringLiteral("ph") : QStringLiteral("vd")).arg(index);
    const QString site = QString::fromLatin1(kSites[(index % 2) + (photo ? 2 : 0)]);
    auto item = std::make_shared<QVMediaItem>();
    item->setItemID(id);
    item->setItemType(photo ? QVMediaItem::kPhotoItem : QVMediaItem::kVideoItem);
    item->setState(QVMediaItem::kDownloaded);
    item->setTitle(QStringLiteral("Harbour lights, evening %1").arg(index));
    item->setSiteKey(site);
    item->setDownloadURL(site + QStringLiteral("/files/") + id);
    item->setThumbnailURL(site + QStringLiteral("/thumbs/") + id);
    item->setFilePath(QStringLiteral("/home/someone/Quorvel Downloads/%1/%2.%3")
                          .arg(photo ? QStringLiteral("Photos") : QStringLiteral("Videos"), id,
                              photo ? QStringLiteral("jpg") : QStringLiteral("mp4")));
    item->setAuthor(QStringLiteral("member%1").arg(index % 700));
    item->setDescription(QStringLiteral("Boats coming in before the rain."));
    item->setDateAdded(QDateTime(QDate(2008, 3, 1 + index % 28), QTime(9, index % 60, 0), Qt::UTC));
    return item;
}

// A home folder whose program has agreed to its agreement and holds the library; made once.
struct Home {
    QTemporaryDir dir;
    QString dataFolder;
    double fileMiB = 0;

    Home()
    {
        dataFolder = dir.path() + QStringLiteral("/Documents/Quorvel User Data");
        QDir().mkpath(dataFolder);
        QDir().mkpath(dir.path() + QStringLiteral("/runtime"));
        QFile::setPermissions(
            dir.path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(dir.path() + QStringLiteral("/.config/Quorvel"));
        // The program's preferences: its agreement given and every site unticked.
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setStoragePathForTesting(dir.path() + QStringLiteral("/.config/Quorvel/Quorvel.conf"));
        defaults.setValue(QStringLiteral("ULA_Agreed_Version"), QStringLiteral(QUORVEL_BENCH_VERSION));
        QVariantList sites;
        for (const char* const site : kPluginSites) {
            sites << QVariantMap { { QStringLiteral("SiteId"), QString::fromLatin1(site) },
                { QStringLiteral("SiteURL"), QString::fromLatin1(site) }, { QStringLiteral("checkboxstate"), false } };
        }
        defaults.setValue(QStringLiteral("SiteInformation"), sites);

        defaults.setStoragePathForTesting(dir.path() + QStringLiteral("/bench.ini"));
        const std::shared_ptr<QVAggregateController> library = makeRegistry();
        library->install();
        library->createMissingPredefinedAggregates();
        QList<QVMediaItemPtr> photos;
        QList<QVMediaItemPtr> videos;
        for (int i = 0; i < kPhotos; ++i)
            photos.append(libraryItem(i, true));
        for (int i = 0; i < kVideos; ++i)
            videos.append(libraryItem(i, false));
        const std::shared_ptr<QVItemHandler> handler = library->itemHandler();
        library->aggregateForKey(defaultKey(*library, QVMediaItem::kPhotoItem))->setItemList(photos);
        library->aggregateForKey(defaultKey(*library, QVMediaItem::kVideoItem))->setItemList(videos);
        std::shared_ptr<QVAggregate> best = library->aggregateFactory().newAggregateOfType(QVAggregate::kUserAggregate);
        best->setAggregateType(QVAggregate::kUserAggregate);
        best->setAggregateCategoryType(QVAggregate::kPhotoCategory);
        best->setAggregateKey(QStringLiteral("AggregateBest"));
        best->setAggregateName(QStringLiteral("Harbours"));
        best->setItemList(photos.mid(0, kPhotos / 4));
        library->addAggregate(best);
        QVSaveDataConversion adapter;
        if (library->serializeWithObjectToTemp(adapter, false) != 0)
            std::fprintf(stderr, "the library could not be written\n");
        library->uninstall();
        fileMiB = double(QFileInfo(dataFolder + QStringLiteral("/Save.xml")).size()) / (1024.0 * 1024.0);
    }

    static QString defaultKey(QVAggregateController& library, int itemType);

    std::shared_ptr<QVAggregateController> makeRegistry() const
    {
        QVAggregateController::Options options;
        options.siteList = QVariantMap();
        options.siteOrder = QVariantMap();
        options.userDataStore = std::make_shared<QVUserDataFile>(dataFolder);
        const QString thumbnails = dir.path();
        options.thumbnailsStoragePath = [thumbnails] { return QString(thumbnails); };
        return QVAggregateController::create(options);
    }

    QString spyPath() const { return dir.path() + QStringLiteral("/spy.log"); }
};

QString Home::defaultKey(QVAggregateController& library, int itemType)
{
    return library.itemHandler()->defaultAggregateOfTheItemOfType(itemType)->aggregateKey();
}

Home& home()
{
    static auto* made = new Home;
    return *made;
}

// The private session bus the program claims its name on and starts its daemon on.
struct Bus {
    QProcess process;
    QString address;
    Bus()
    {
        process.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        if (process.waitForStarted() && process.waitForReadyRead(30000))
            address = QString::fromUtf8(process.readLine()).trimmed();
    }
    ~Bus()
    {
        endDaemon();
        process.terminate();
        process.waitForFinished(10000);
    }
    // The schedule daemon the program started here outlives the bus: ended, so that no run leaves one behind.
    void endDaemon() const
    {
        const QString name = QStringLiteral("bench-startup-bus");
        {
            const QDBusConnection connection = QDBusConnection::connectToBus(address, name);
            if (connection.isConnected()) {
                const QDBusReply<uint> pid = connection.interface()->servicePid(QVScheduleDaemonProtocol::busName());
                if (pid.isValid() && pid.value() != 0)
                    ::kill(pid_t(pid.value()), SIGTERM);
            }
        }
        QDBusConnection::disconnectFromBus(name);
    }
};

// The spy log's line that starts with `start`, whole; empty while there is none.
QByteArray spyLine(const Home& h, const QByteArray& start)
{
    QFile file(h.spyPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray log = file.readAll();
    const qsizetype at = log.indexOf('\n' + start);
    const qsizetype end = at < 0 ? -1 : log.indexOf('\n', at + 1);
    return end < 0 ? QByteArray() : log.mid(at + 1, end - at - 1);
}

void BM_StartUpTo100000ItemWindow(benchmark::State& state)
{
    Home& h = home();
    Bus bus;
    if (bus.address.isEmpty()) {
        state.SkipWithError("dbus-daemon did not start");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), h.dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), h.dir.path() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), h.dir.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), h.dir.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), h.dir.path() + QStringLiteral("/.cache"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORVEL_SPY_LOG"), h.spyPath());
    env.remove(QStringLiteral("QUORVEL_TEST_ANSWERS"));

    // The moments the spy log names, in milliseconds from the start of the process.
    std::map<QByteArray, std::vector<double>> moments;
    const QByteArray steps[] = { "registry sites=5", "user-data loaded", "main-window shown", "main-window painted" };
    const QByteArray painted = "main-window painted items=" + QByteArray::number(kVideos);
    for (auto _ : state) {
        QFile::remove(h.spyPath());
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        program.start(AppPaths::binDir() + QStringLiteral("/quorvel"), {});
        std::size_t next = 0;
        while (next < std::size(steps) && timer.elapsed() < 120000 && program.state() != QProcess::NotRunning) {
            while (next < std::size(steps) && !spyLine(h, steps[next]).isEmpty())
                moments[steps[next++]].push_back(timer.nsecsElapsed() / 1e6);
            QThread::usleep(1000);
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.PauseTiming();
        const bool library = spyLine(h, "main-window painted") == painted;
        if (next < std::size(steps) || !library) {
            state.SkipWithError(next < std::size(steps) ? "the main window was not painted"
                                                        : "the main window did not open on the library");
            program.kill();
            program.waitForFinished();
            break;
        }
        // Ended as the system ends it: the library is written back, outside the timing.
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(120000))
            program.kill();
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = h.fileMiB;
    state.counters["plugins_loaded_ms"] = median(moments["registry sites=5"]);
    state.counters["library_in_ms"] = median(moments["user-data loaded"]);
    state.counters["window_shown_ms"] = median(moments["main-window shown"]);
    state.counters["first_paint_ms"] = gPaintedMs = median(moments["main-window painted"]);
}

// The baseline: reading the same file into a registry, as the program's load does.
void BM_ReadTheLibraryFileBaseline(benchmark::State& state)
{
    Home& h = home();
    std::vector<double> reads;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::shared_ptr<QVAggregateController> loaded = h.makeRegistry();
        loaded->install();
        QVSaveDataConversion adapter;
        loaded->deserializeWithObject(adapter);
        reads.push_back(timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        // Let go of outside the timing, as the program keeps its library.
        loaded->uninstall();
        loaded.reset();
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = h.fileMiB;
    gReadMs = median(reads);
}

BENCHMARK(BM_ReadTheLibraryFileBaseline)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpTo100000ItemWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return qvbench::runBenchmarks(argc, argv,
        { qvbench::measuredAim([] { return gPaintedMs >= 0 && gReadMs >= 0 ? gPaintedMs - gReadMs : -1; },
            kAimOverReadMs, "ms over the file's read",
            "the main window's first paint on a library of 100,000 items") });
}
