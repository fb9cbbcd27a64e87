// The thumbnail grid while thumbnails arrive: a listing of 1,000 Clipwell posts fetched from the simulator by the
// real plug-in, shown in the grid at 1280 x 800; each iteration scrolls to a part of the listing not seen yet and
// lets the grid fetch the visible cells' thumbnails through the thumbnail pool. Timed are the grid's own paints
// while they arrive (each arrival repaints its cell) and the time until the last visible one is in; beside them,
// the baseline of the same viewport painted whole once every thumbnail is cached.
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateCreationResponse.h"
#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVPluginManager.h"
#include "core/contract/QVPluginContract.h"
#include "platform/UserDefaults.h"
#include "support/FakeContentPane.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/ClipwellSite.h"
#include "views/Grid/QVThumnailBrowserView.h"

#include "bench/WidgetBench.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace {

namespace C = QVContract;

const QString kSiteId = QStringLiteral("http://www.clipwell.example");
const QSize kViewport(1280, 800);
constexpr int kListingSize = 1000;

// The grid with each of its own paints timed.
class TimedGrid : public QVThumnailBrowserView {
public:
    std::vector<double> paints; // milliseconds
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QElapsedTimer timer;
        timer.start();
        QVThumnailBrowserView::paintEvent(event);
        paints.push_back(timer.nsecsElapsed() / 1e6);
    }
};

// Runs the main thread's loop until done() holds; false after `limit`.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

class Requester : public QVAggregateCreationResponse {
public:
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override { last = aggregate; }
    std::shared_ptr<QVAggregate> last;
};

// The simulator, the plug-ins and a registry holding the 1,000-post listing, for the whole program.
struct Listing {
    Listing()
    {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setStoragePathForTesting(folder.filePath(QStringLiteral("prefs.ini")));
        defaults.setValue(QStringLiteral("DownloadLocation"), folder.path());
        site.install(simulator, QStringLiteral(QUORVEL_BENCH_MEDIA_DIR));
        if (!simulator.start())
            return;
        defaults.setValue(QStringLiteral("ClipwellServer"), qvsim::ClipwellSite::webBase(simulator));
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(&manager, [](QVRequestRouter*) {}));
        QVAggregateController::Options options;
        options.siteList = manager.getSiteList();
        options.siteOrder = QVariantMap {};
        registry = QVAggregateController::create(options);
        registry->install();
        auto request = std::make_shared<QVariantMap>(QVariantMap { { kAggrKey, kSiteId }, { kAggrName, kSiteId },
            { C::kSiteId, kSiteId }, { C::kResultCountKey, kListingSize + kListingSize / 8 } });
        request->insert(kAggrType, QVAggregate::kSiteListingAggregate);
        request->insert(kAggrCategory, QVAggregate::kVideoCategory);
        request->insert(kAggrDelegate, QVAggregateController::requestDelegate(requester));
        registry->requestForAggregateOfType(request);
        runUntil(
            [this] {
                const auto listing = std::dynamic_pointer_cast<QVCustomAggregate>(registry->aggregateForKey(kSiteId));
                const QVRequestPtr fetch = listing ? listing->dataRequest() : nullptr;
                return listing && listing->isItemsObtained() && !listing->isFetchingData()
                    && (!fetch || (!fetch->isQueued() && fetch->progressOfTheRequest() == 1.0));
            },
            std::chrono::seconds(120));
        // Some posts come without an identifier and are dropped: a few more are asked for than are shown.
        if (const std::shared_ptr<QVAggregate> listing = registry->aggregateForKey(kSiteId))
            items = listing->items().mid(0, kListingSize);
    }

    ~Listing()
    {
        manager.shutdown();
        QCoreApplication::processEvents();
        if (registry) {
            registry->uninstall();
            registry->waitForThumbnailPasses();
        }
        QVMediaItem::setRequestRouter(nullptr);
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

    QTemporaryDir folder;
    qvsim::SiteSimulator simulator;
    qvsim::ClipwellSite site { kListingSize * 2 };
    QVPluginManager manager;
    std::shared_ptr<QVAggregateController> registry;
    std::shared_ptr<Requester> requester = std::make_shared<Requester>();
    QList<std::shared_ptr<QVMediaItem>> items;
};

Listing& listing()
{
    static Listing* shared = new Listing(); // lives until the process ends, like the program's registry
    return *shared;
}

void BM_GridPaintWhileThumbnailsArrive(benchmark::State& state)
{
    Listing& source = listing();
    if (source.items.size() < kListingSize) {
        state.SkipWithError("the simulator's listing did not arrive");
        return;
    }
    FakeContentPane pane;
    pane.mItems = source.items;
    pane.mAggregateInfo = { { QStringLiteral("aggr_type"), 0 }, { QStringLiteral("aggr_key"), kSiteId } };
    TimedGrid grid;
    grid.setContentPane(&pane);
    grid.setFocusOnView(true);
    grid.resize(kViewport);
    grid.show();
    grid.updateTheFrame(true);
    grid.updateTheFrame(false);
    QImage frame(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const int screen = grid.viewport()->height();
    const int maximum = grid.verticalScrollBar()->maximum();

    std::vector<double> paints;
    std::vector<double> arrivals;
    std::vector<double> cachedPaints;
    int fetched = 0;
    int at = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A part of the listing not seen yet; the grid fetches nothing while it scrolls.
        grid.setScrollStoppedFlag(false);
        grid.verticalScrollBar()->setValue(std::min(at, maximum));
        at = at + screen > maximum ? 0 : at + screen;
        QCoreApplication::processEvents();
        const QVIndexRange range
            = grid.layoutManager().imageIndexRangeInRectFromSumOfMedias(grid.visibleRect(), pane.itemCount());
        QList<std::shared_ptr<QVMediaItem>> visible;
        for (unsigned i = range.location; !range.empty && i <= range.location + range.length; ++i) {
            const auto& item = pane.mItems.at(int(i));
            if (!item->thumbnailURL().isEmpty() && !item->isActualThumbnailImage())
                visible.append(item);
        }
        grid.paints.clear();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        grid.setScrollStoppedFlag(true);
        const bool arrived = runUntil(
            [&visible] {
                for (const auto& item : visible) {
                    if (!item->isActualThumbnailImage())
                        return false;
                }
                return true;
            },
            std::chrono::seconds(60));
        QCoreApplication::processEvents(); // the last arrival's repaint
        const double wall = timer.nsecsElapsed() / 1e6;

        state.PauseTiming();
        if (!arrived) {
            state.SkipWithError("thumbnails did not arrive");
            break;
        }
        fetched += int(visible.size());
        arrivals.push_back(wall);
        paints.insert(paints.end(), grid.paints.begin(), grid.paints.end());
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer whole;
            whole.start();
            QPainter painter(&frame);
            grid.viewport()->render(&painter);
            cachedPaints.push_back(whole.nsecsElapsed() / 1e6);
        }
        state.ResumeTiming();
    }
    state.counters["thumbnails_fetched"] = fetched;
    state.counters["paints"] = double(paints.size());
    state.counters["paint_median_ms"] = widgetbench::median(paints);
    state.counters["paint_max_ms"] = paints.empty() ? 0.0 : *std::max_element(paints.begin(), paints.end());
    state.counters["screen_filled_median_ms"] = widgetbench::median(arrivals);
    state.counters["baseline_cached_full_paint_ms"] = widgetbench::median(cachedPaints);
}

BENCHMARK(BM_GridPaintWhileThumbnailsArrive)->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // No aim: the paints while thumbnails arrive stand beside the cached full paint.
    return widgetbench::runWidgetBenchmarks(argc, argv, {});
}
