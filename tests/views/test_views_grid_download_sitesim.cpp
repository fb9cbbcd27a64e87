// A real download from the grid: an item of the simulator's Clipwell listing is downloaded through the grid's
// context menu by the real plug-in, its progress moves on the idle tick, and Stop Download ends it.
#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"
#include "platform/UserDefaults.h"
#include "support/GridWindow.h"
#include "support/PluginTestHarness.h"
#include "support/SiteViewTest.h"
#include "support/TestUtil.h"
#include "tools/sitesim/sites/ClipwellSite.h"

#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace C = QVContract;
using qvsim::ClipwellSite;

const QString kSiteId = QStringLiteral("http://www.clipwell.example");
const QString kListingKey = QStringLiteral("Aggregate1");

class GridSiteDownload : public qvtest::SiteViewTest<ClipwellSite> {
protected:
    GridSiteDownload()
        : SiteViewTest(kSiteId)
    {
    }

    static void SetUpTestSuite() { startSite(new ClipwellSite(12)); }

    void SetUp() override
    {
        ASSERT_NE(sManager->pluginForSite(kSiteId), nullptr) << "Clipwell.plugin was not loaded";
        ASSERT_TRUE(mDownloads.isValid());
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setValue(QStringLiteral("ClipwellServer"), ClipwellSite::webBase(*sSimulator));
        defaults.setValue(QStringLiteral("DownloadLocation"), mDownloads.path());
        defaults.setValue(QStringLiteral("PlaySoundEffects"), 0);
        routeItemRequests();
    }

    static QAction* entry(QMenu* menu, const QString& title)
    {
        if (menu)
            for (QAction* action : menu->actions())
                if (action->text() == title)
                    return action;
        return nullptr;
    }

    QTemporaryDir mDownloads;
};

TEST_F(GridSiteDownload, TheMenuStartsAndStopsARealDownloadWhoseProgressTheTickDraws)
{
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 12 } });
    ASSERT_TRUE(runToEnd(request, 1));
    FakeContentPane pane;
    for (const QVariant& entry : lastCall().data.toList()) {
        auto item = std::make_shared<QVVideoItem>();
        item->setFieldsFromSiteInfo(entry.toMap(), QVMediaItem::kVideoItem, kListingKey, kSiteId);
        pane.mItems << item;
    }
    ASSERT_GE(pane.itemCount(), 3);
    pane.mAggregateInfo = { { QStringLiteral("aggr_type"), 0 }, { QStringLiteral("aggr_key"), kListingKey } };
    const auto item = pane.mItems[1];
    ASSERT_FALSE(item->downloadURL().isEmpty());

    qvtest::GridWindow w(pane, QSize(700, 500));
    ASSERT_TRUE(w.active);
    // The thumbnails of the three rows in view (and any asked for beyond them) have come, or failed, and been drawn
    // before the download starts, so that the paints counted below are the tick's alone.
    ASSERT_TRUE(qvtest::waitUntil([&] {
        for (qsizetype i = 0; i < pane.mItems.size(); ++i) {
            const auto& shown = pane.mItems.at(i);
            if (shown->getthumbnailFetchingSate() || (i < 9 && shown->thumbnailImage().isNull()))
                return false;
        }
        return true;
    })) << "the thumbnails in view did not arrive";
    // The media files trickle, so the download is seen under way.
    sSimulator->setFault(
        QStringLiteral("/clipwell/files/*"), qvsim::Fault::slow(1024, 40), qvsim::SiteSimulator::kSticky);

    QTest::mouseClick(w.viewport(), Qt::LeftButton, {}, w.pictureCentre(1));
    QAction* download = entry(w.grid->menuForEvent(QPointF(w.pictureCentre(1))), QStringLiteral("Download"));
    ASSERT_NE(download, nullptr);
    download->trigger();
    EXPECT_EQ(item->state(), QVMediaItem::kDownloading);

    // The tick names the downloading row alone, and the grid repaints that cell alone.
    w.viewport()->repaint();
    ASSERT_TRUE(qvtest::waitUntil([&] { return item->progressOfTheDownload() > 0.0; }, std::chrono::seconds(20)))
        << "no progress";
    if (const QString out = qEnvironmentVariable("QUORVEL_GRID_SCREENSHOT"); !out.isEmpty())
        w.grid->grab().save(out + QStringLiteral("-progress.png"));
    qvtest::PaintRecorder paints(w.viewport());
    ASSERT_EQ(pane.idleTick(), std::vector<int> { 1 });
    ASSERT_TRUE(qvtest::waitUntil([&] { return !paints.regions.isEmpty(); }));
    ASSERT_EQ(paints.regions.size(), 1);
    EXPECT_EQ(paints.regions.first().boundingRect(),
        w.grid->layoutManager().imagePositionOnScreen(1).translated(0, -w.scroll()).toAlignedRect());

    QAction* stop = entry(w.grid->menuForEvent(QPointF(w.pictureCentre(1))), QStringLiteral("Stop Download"));
    ASSERT_NE(stop, nullptr);
    stop->trigger();
    EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(item->progressOfTheDownload(), 0.0);
    // The next tick shows the cell where it stopped; the ticks after it name nothing and paint nothing.
    EXPECT_EQ(pane.idleTick(), std::vector<int> { 1 });
    EXPECT_TRUE(pane.idleTick().empty());
    QApplication::processEvents();
    paints.regions.clear();
    EXPECT_TRUE(pane.idleTick().empty());
    QApplication::processEvents();
    EXPECT_TRUE(paints.regions.isEmpty());
    // Back from the menu: a new item offers Download again.
    EXPECT_NE(entry(w.grid->menuForEvent(QPointF(w.pictureCentre(1))), QStringLiteral("Download")), nullptr);
    sSimulator->clearFaults();
}

} // namespace
