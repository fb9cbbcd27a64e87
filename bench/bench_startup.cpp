// Start-up of the real program with a library of 100,000 items: bin/quorvel started in a home folder of its own
// (the agreement already given, a private session bus) until its main window is shown, read from its spy log;
// beside it the baseline, the time to read the same library file into a registry in this process. The aim is the
// window within a second plus the time to read the file. Also reported: when the plug-ins were loaded and when
// the library was in, from the same spy log, which show where the start-up time goes.
//
// The library: 60,000 downloaded photos and 40,000 downloaded videos of several sites in their libraries, a
// quarter of the photos also in a collection of the user's, as a long-time user's file is.

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVScheduleDaemonProtocol.h"
#include "core/QVUserDataFile.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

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

constexpr int kPhotos = 60000;
constexpr int kVideos = 40000;
const char* const kSites[] = { "http://www.clipwell.example", "http://www.vomaro.example", "http://www.imbrook.example",
    "http://www.pictarn.example" };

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
        QFile settings(dir.path() + QStringLiteral("/.config/Quorvel/Quorvel.conf"));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[General]\nULA_Agreed_Version=" QUORVEL_BENCH_VERSION "\n");
        settings.close();

        UserDefaults::standardUserDefaults().setStoragePathForTesting(dir.path() + QStringLiteral("/bench.ini"));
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
        options.thumbnailsStoragePath = [thumbnails] { return thumbnails; };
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

bool spyHas(const Home& h, const QByteArray& line)
{
    QFile file(h.spyPath());
    return file.open(QIODevice::ReadOnly) && file.readAll().contains('\n' + line + '\n');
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
    const QByteArray steps[] = { "registry sites=5", "user-data loaded", "main-window shown" };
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
            while (next < std::size(steps) && spyHas(h, steps[next]))
                moments[steps[next++]].push_back(timer.nsecsElapsed() / 1e6);
            QThread::usleep(1000);
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.PauseTiming();
        if (next < std::size(steps)) {
            state.SkipWithError("the main window was not shown");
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
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["file_MiB"] = h.fileMiB;
    state.counters["plugins_loaded_ms"] = median(moments["registry sites=5"]);
    state.counters["library_in_ms"] = median(moments["user-data loaded"]);
    state.counters["window_shown_ms"] = median(moments["main-window shown"]);
}

// The baseline: reading the same file into a registry, as the program's load does.
void BM_ReadTheLibraryFileBaseline(benchmark::State& state)
{
    Home& h = home();
    for (auto _ : state) {
        const std::shared_ptr<QVAggregateController> loaded = h.makeRegistry();
        loaded->install();
        QVSaveDataConversion adapter;
        loaded->deserializeWithObject(adapter);
        state.PauseTiming();
        loaded->uninstall();
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = h.fileMiB;
}

BENCHMARK(BM_ReadTheLibraryFileBaseline)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpTo100000ItemWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
