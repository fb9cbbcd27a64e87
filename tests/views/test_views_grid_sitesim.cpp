// The grid over a real site listing: the Clipwell plug-in fetches a page from the simulator, the page's items
// are shown, and once scrolling rests the visible cells fetch their thumbnails through the thumbnail pool, each
// arrival repainting its cell.
#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"
#include "platform/UserDefaults.h"
#include "support/FakeContentPane.h"
#include "support/PluginTestHarness.h"
#include "support/SiteViewTest.h"
#include "support/TestUtil.h"
#include "tools/sitesim/sites/ClipwellSite.h"
#include "views/Grid/QVThumnailBrowserView.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace C = QVContract;
using qvsim::ClipwellSite;

const QString kSiteId = QStringLiteral("http://www.clipwell.example");
const QString kListingKey = QStringLiteral("Aggregate1");

class GridSiteListing : public qvtest::SiteViewTest<ClipwellSite> {
protected:
    GridSiteListing()
        : SiteViewTest(kSiteId)
    {
    }

    static void SetUpTestSuite() { startSite(new ClipwellSite()); }

    void SetUp() override
    {
        ASSERT_NE(sManager->pluginForSite(kSiteId), nullptr) << "Clipwell.plugin was not loaded";
        UserDefaults::standardUserDefaults().setValue(
            QStringLiteral("ClipwellServer"), ClipwellSite::webBase(*sSimulator));
        routeItemRequests();
    }
};

TEST_F(GridSiteListing, VisibleCellsFetchTheirThumbnailsOnceScrollingRests)
{
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 40 } });
    ASSERT_TRUE(runToEnd(request, 1));
    const QVariantList answer = lastCall().data.toList();
    ASSERT_FALSE(answer.isEmpty());

    FakeContentPane pane;
    for (const QVariant& entry : answer) {
        auto item = std::make_shared<QVVideoItem>();
        item->setFieldsFromSiteInfo(entry.toMap(), QVMediaItem::kVideoItem, kListingKey, kSiteId);
        pane.mItems << item;
    }
    pane.mAggregateInfo = { { QStringLiteral("aggr_type"), 0 }, { QStringLiteral("aggr_key"), kListingKey } };
    pane.mItems[1]->setState(QVMediaItem::kDownloadPaused); // a download under way shows its bar
    std::static_pointer_cast<QVVideoItem>(pane.mItems[2])->setPlayTime(QStringLiteral("00:02:41"));

    QVThumnailBrowserView grid;
    grid.setContentPane(&pane);
    grid.setFocusOnView(true);
    grid.resize(1000, 640);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.setScrollStoppedFlag(false);
    grid.updateTheFrame(true);
    grid.updateTheFrame(false);
    grid.setSelectedIndex(0);

    const QVIndexRange range
        = grid.layoutManager().imageIndexRangeInRectFromSumOfMedias(grid.visibleRect(), pane.itemCount());
    ASSERT_FALSE(range.empty);
    const auto visibleWithThumbnails = [&] {
        int loaded = 0;
        for (unsigned i = range.location; i <= range.location + range.length; ++i)
            loaded += pane.mItems[int(i)]->isActualThumbnailImage() ? 1 : 0;
        return loaded;
    };
    // Posts without a thumbnail show the not-available picture instead.
    int visible = 0;
    for (unsigned i = range.location; i <= range.location + range.length; ++i)
        visible += pane.mItems[int(i)]->thumbnailURL().isEmpty() ? 0 : 1;
    ASSERT_GT(visible, 0);
    QApplication::processEvents();
    EXPECT_EQ(visibleWithThumbnails(), 0) << "nothing is fetched while scrolling";

    grid.setScrollStoppedFlag(true);
    ASSERT_TRUE(qvtest::waitUntil([&] { return visibleWithThumbnails() == visible; }))
        << visibleWithThumbnails() << " of " << visible << " thumbnails arrived";
    // Cells below the visible rows were not asked for.
    EXPECT_FALSE(pane.mItems.last()->getthumbnailFetchingSate() || pane.mItems.last()->isActualThumbnailImage());

    // Once downloaded, an item's thumbnail comes from its file: the next pass asks for it, though the site's
    // thumbnail had arrived.
    const QVMediaItemPtr downloaded = pane.mItems[int(range.location)];
    ASSERT_TRUE(downloaded->isActualThumbnailImage());
    downloaded->setFilePath(qvtest::fixturesDir() + QStringLiteral("/media/clip.mp4"));
    downloaded->setState(QVMediaItem::kDownloaded);
    ASSERT_TRUE(downloaded->thumbnailImage().isNull());
    EXPECT_GE(grid.requestThumbnailsForVisibleCells(), 1);
    EXPECT_TRUE(qvtest::waitUntil([&] { return !downloaded->thumbnailImage().isNull(); }))
        << "no thumbnail was made from the downloaded file";

    grid.viewport()->repaint();
    const QImage shot = grid.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    if (const QString out = qEnvironmentVariable("QUORVEL_GRID_SCREENSHOT"); !out.isEmpty())
        shot.save(out);
}

} // namespace
