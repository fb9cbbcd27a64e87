// A program that ends with its work in flight, as a person's quit can find it: the shared registry with its
// collections, a site listing still being read, downloads trickling in on the download pool and thumbnails
// queued on the thumbnail pool. Its one test starts all that and returns; the program's end (the test main's
// ordered teardown, then static teardown) is what test_registry_teardown runs it for.

#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVMediaItem.h"
#include "core/QVThumbnailImageReceiver.h"
#include "core/contract/QVPluginContract.h"
#include "platform/Teardown.h"
#include "platform/UserDefaults.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
namespace C = QVContract;

using qvtest::kClipwell;
class IgnoringReceiver : public QVThumbnailImageReceiver {
public:
    void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>&) override { }
};

TEST(EndWithWorkInFlight, StartsDownloadsAndThumbnailsAndLeavesThemRunning)
{
    // Ended after everything made later (the registry, the pools): a transfer never meets a server gone first.
    auto* simulator = new qvsim::SiteSimulator();
    Teardown::add([simulator] { delete simulator; });
    ASSERT_TRUE(simulator->start());
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString downloads = QDir::homePath() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    defaults.setValue(QStringLiteral("DownloadLocation"), downloads);
    for (const QString& line : qvsim::installAllSites(*simulator, qvtest::fixturesDir() + QStringLiteral("/media"))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        ASSERT_GT(equals, 0) << line.toStdString();
        defaults.setValue(line.left(equals), line.mid(equals + 1));
    }
    // The files trickle and the thumbnails never come, so both are still under way when the program ends.
    simulator->setFault(QStringLiteral("/clipwell/files/*"), qvsim::Fault::slow(256, 100), 1000);
    simulator->setFault(QStringLiteral("/clipwell/thumbs/*"), qvsim::Fault::hang(), 1000);

    const std::shared_ptr<QVAggregateController> registry = QVAggregateController::sharedAggregateController();
    ASSERT_NE(registry, nullptr);
    registry->createMissingPredefinedAggregates();
    auto listing = std::make_shared<QVariantMap>(
        QVariantMap { { kAggrKey, kClipwell }, { kAggrType, QVAggregate::kSiteListingAggregate }, { kAggrCategory, 0 },
            { kAggrName, kClipwell }, { C::kSiteId, kClipwell }, { QStringLiteral("ResultCountKey"), 50 } });
    registry->requestForAggregateOfType(listing);
    std::shared_ptr<QVAggregate> collection;
    ASSERT_TRUE(qvtest::waitUntil(
        [&] {
            collection = registry->aggregateForKey(kClipwell);
            return collection && collection->items().size() >= 4;
        },
        90s))
        << "the Clipwell listing did not come";

    // Kept by the program, as a view would be, until its end.
    static auto* const receiver = new std::shared_ptr<IgnoringReceiver>(std::make_shared<IgnoringReceiver>());
    const QList<std::shared_ptr<QVMediaItem>> items = collection->items();
    for (const std::shared_ptr<QVMediaItem>& item : items)
        item->getThumbnailImageForDelegateAndCreateIfNotExists(*receiver, true);
    for (qsizetype i = 0; i < 3; ++i)
        items.at(i)->download();
    EXPECT_TRUE(qvtest::waitUntil(
        [&] { return items.at(0)->state() == QVMediaItem::kDownloading && items.at(0)->progressOfTheDownload() > 0; },
        60s))
        << "the first download did not start";
    // Returning ends the program with all of it live.
}

} // namespace
