// Downloads started from the list reach the site: the loopback simulator serves the files, a site plug-in of the
// tests' own fetches them through the real plug-in manager, and the list's rows follow the items' states.
#include "ListTestKit.h"
#include "mediaitem/MediaItemTestKit.h"
#include "support/TestUtil.h"
#include "tools/sitesim/SiteSimulator.h"
#include "views/List/QVListTableModel.h"
#include "views/List/QVTextImageCell.h"

#include "core/QVPluginManager.h"
#include "views/QVViewType.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Items carry this key as their site, and it has to match one reported by the plug-ins loaded from
// the test directory; SetUp stops at once if it doesn't.
const QString kSite = QStringLiteral("itemsim.test");

class ListSiteDownloads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mManager.getSiteList().contains(kSite));
        // The manager is a member of the fixture, so the shared pointer gets a deleter that does
        // nothing; the default one would delete an object it doesn't own.
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(&mManager, [](QVRequestRouter*) {}));
        mSim.serveDirectory(QStringLiteral("/media/"), qvtest::fixturesDir() + QStringLiteral("/media"));
        ASSERT_TRUE(mSim.start());
        for (const QString& id : { QStringLiteral("first"), QStringLiteral("second") }) {
            auto item = std::make_shared<QVMediaItem>();
            item->setItemID(id);
            item->setTitle(id);
            item->setSiteKey(kSite);
            item->setItemType(QVMediaItem::kPhotoItem);
            // Both items share one URL, so the simulator's count for that path covers the two
            // downloads together.
            item->setDownloadURL(mSim.url(QStringLiteral("/media/photo-320x240.jpg")).toString());
            item->setParentAggregates({ QStringLiteral("P") });
            mPane.mItems << item;
        }
        mPane.setCollection(QVAggregate::kSiteListingAggregate, 1);
        mPane.mState.viewType = QVViewType::kListView;
        mList = std::make_unique<QVListViewClass>(mPane);
        mPane.attach(mList.get());
        mList->resize(600, 200);
        mList->show();
        // The test clicks at positions taken from visualRect, so the window must be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mList.get()));
        mList->reload();
    }
    void TearDown() override
    {
        // The view goes before the manager shuts down and before the pane it was built on.
        // TearDown also runs after a failed SetUp, when mList may still be null, and reset()
        // accepts that.
        mList.reset();
        mManager.shutdown();
    }

    // Waits up to 20 seconds for the state, and only then looks at the file. QFileInfo reports
    // size 0 for a missing file, so one check covers both missing and empty.
    bool downloaded(int row) const
    {
        const FakeContentPane::ItemPtr item = mPane.mItems[row];
        return qvtest::waitUntil([&] { return item->state() == QVMediaItem::kDownloaded; }, std::chrono::seconds(20))
            && QFileInfo(item->filePath()).size() > 0;
    }

    itemtest::ItemEnvironment mEnv;
    qvsim::SiteSimulator mSim;
    QVPluginManager mManager { QStringLiteral(MEDIAITEM_TEST_PLUGINS_DIR) };
    listtest::ListPane mPane;
    std::unique_ptr<QVListViewClass> mList;
};

TEST_F(ListSiteDownloads, TheTitleButtonAndTheMenuDownloadFromTheSite)
{
    // The row's Download button.
    const int name = mList->tableModel()->columnIndex(QStringLiteral("Name"));
    const QRectF frame(mList->visualRect(mList->model()->index(0, name)));
    // The click point comes from the cell's own layout for state 0, so it follows the column's
    // width. In a frame 300 wide the button's centre lies at 230 + 34 = 264.
    const QPoint button = QVTextImageCell::layoutFor(0, true, true, frame).buttonRect.center().toPoint();
    QTest::mouseClick(mList->viewport(), Qt::LeftButton, {}, button);
    // Checked without waiting: the click itself must move the item to downloading.
    EXPECT_EQ(mPane.mItems[0]->state(), QVMediaItem::kDownloading);
    ASSERT_TRUE(downloaded(0));

    // The context menu's Download on the other row.
    const QPoint second = mList->visualRect(mList->model()->index(1, name)).topLeft() + QPoint(10, 5);
    QMenu* menu = mList->menuForPoint(second);
    ASSERT_NE(menu, nullptr);
    // Exactly one action is required before first() is triggered, so the test can't start some
    // other command.
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions().first()->trigger();
    ASSERT_TRUE(downloaded(1));
    EXPECT_EQ(mSim.requestsFor(QStringLiteral("/media/photo-320x240.jpg")).size(), 2) << "one fetch per item";

    // Downloaded rows offer neither button nor menu any more.
    mList->reload();
    // The same point gave a menu before the download, so a null result now comes from the changed
    // state and not from missing the row.
    EXPECT_EQ(mList->menuForPoint(second), nullptr);
    EXPECT_FALSE(QVTextImageCell::layoutFor(mPane.mItems[1]->state(), true, true, frame).hasButton);
}

} // namespace
