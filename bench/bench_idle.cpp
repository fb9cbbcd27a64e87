// Idle work of a 100,000-item library: one thumbnail-writing pass of the registry when nothing has changed, the
// pass the idle timer starts every 50 s. Its CPU time, scaled to a minute (1.2 passes), should stay under 0.05 s.
// Beside it, the plain baseline: every item's thumbnail file looked for on disk, as each pass once did.
//
// The library: 100,000 photos in the photo library, 99 in 100 downloaded with a real thumbnail and their file
// already written (as after an earlier run), the rest still to download. The thumbnail folder's time is set an
// hour back, as a folder nobody has touched since.

#include "bench/BenchAims.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

namespace {

constexpr int kItemCount = 100000;
constexpr double kPassesPerMinute = 60.0 / 50.0;

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<QVAggregateController> registry;
    std::shared_ptr<QVAggregate> photos;
    QString photoFolder;

    Fixture()
    {
        QVAggregateController::Options options;
        options.siteList = QVariantMap();
        options.siteOrder = QVariantMap();
        const QString thumbnails = dir.path();
        options.thumbnailsStoragePath = [thumbnails] { return QString(thumbnails); };
        registry = QVAggregateController::create(options);
        registry->install();
        registry->createMissingPredefinedAggregates();
        photoFolder = dir.path() + QStringLiteral("/Photo");
        if (!QDir().mkpath(photoFolder))
            std::abort();

        QList<QVMediaItemPtr> items;
        items.reserve(kItemCount);
        for (int i = 0; i < kItemCount; ++i) {
            auto item = std::make_shared<QVMediaItem>();
            const QString id = QStringLiteral("http://photos.example/photo/%1").arg(i);
            item->setItemID(id);
            item->setItemType(QVMediaItem::kPhotoItem);
            const bool downloaded = i % 100 != 0;
            item->setState(downloaded ? QVMediaItem::kDownloaded : QVMediaItem::kNotDownloaded);
            item->setIsActualThumbnailImage(downloaded);
            if (downloaded) {
                QFile file(
                    photoFolder + QLatin1Char('/') + QString(id).remove(QLatin1Char('/')) + QStringLiteral(".jpeg"));
                if (!file.open(QIODevice::WriteOnly))
                    std::abort();
            }
            items.append(item);
        }
        photos = registry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem);
        photos->setItemList(items);

        const QByteArray path = QFile::encodeName(photoFolder);
        const timespec anHourAgo { ::time(nullptr) - 3600, 0 };
        const timespec times[2] = { anHourAgo, anHourAgo };
        if (::utimensat(AT_FDCWD, path.constData(), times, 0) != 0)
            std::abort();
        // The first pass of a run looks at every file; the idle passes after it are what is measured.
        registry->writeThumbnails();
    }
};

Fixture& fixture()
{
    static auto* made = new Fixture;
    return *made;
}

void BM_IdleThumbnailPass(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        f.registry->writeThumbnails();
    if (f.photos->count() != kItemCount || QDir(f.photoFolder).count() != uint(kItemCount - kItemCount / 100 + 2))
        state.SkipWithError("the pass changed the thumbnail folder");
    state.counters["items"] = kItemCount;
}

// Baseline: every item's file looked for, as each pass once did.
void BM_EveryFileLookedForBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    const QList<QVMediaItemPtr> items = f.photos->items();
    for (auto _ : state) {
        int found = 0;
        for (const QVMediaItemPtr& item : items) {
            const QString path
                = f.photoFolder + QLatin1Char('/') + item->itemID().remove(QLatin1Char('/')) + QStringLiteral(".jpeg");
            found += QFileInfo::exists(path) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["items"] = kItemCount;
}

} // namespace

BENCHMARK(BM_IdleThumbnailPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryFileLookedForBaseline)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qvbench::Aim idle;
    idle.benchmark = "BM_IdleThumbnailPass";
    idle.figure = qvbench::Aim::kCpuTime;
    idle.scale = kPassesPerMinute;
    idle.unit = "s CPU a minute";
    idle.atMost = 0.05;
    idle.text = "idle thumbnail passes at 100,000 items";
    return qvbench::runBenchmarks(argc, argv, { idle });
}
