// The grid's downloads: which context menu a click gets, Download, Stop Download and delete on the selection,
// the idle tick that moves only the downloading cells' progress, and the network going and coming back.
#include "GridTestKit.h"
#include "core/QVAggregate.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "support/GridWindow.h"
#include "support/TestUtil.h"
#include "views/Commands/QVContextMenuHandler.h"
#include "views/QVViewType.h"

#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using gridtest::siteItem;
using gridtest::solidImage;

namespace {

// Takes the place of the shared alert presenter and answers in the same call, so that code waiting
// for an answer carries on at once and no real window holds up the test.
class RecordingAlerts : public AlertPresenter {
public:
    void showAlert(const Alert& alert, QWidget*, Answer answer) override
    {
        // Title and message share one string with a bar between them, so a test can check the
        // message by the end of the string and leave the title open.
        shown << alert.title + QLatin1Char('|') + alert.message;
        if (answer)
            answer(0);
    }
    void openDialog(QDialog*, Answer answer) override
    {
        // A dialog is answered like an alert but not recorded, so the size of the list counts
        // alerts alone.
        if (answer)
            answer(0);
    }
    QStringList shown;
};

// A null menu gives an empty list, the same as a menu without entries. A test that expects an
// empty list therefore accepts both.
QStringList titles(const QMenu* menu)
{
    QStringList out;
    if (menu)
        for (const QAction* action : menu->actions())
            out << action->text();
    return out;
}

class GridDownloads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDownloads.isValid());
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("DownloadLocation"), mDownloads.path());
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("PlaySoundEffects"), 0);
        mAlerts = std::make_shared<RecordingAlerts>();
        // The presenter is shared by the whole process, so it is replaced before a test builds its
        // window and taken out again in TearDown. Otherwise the recorder of one test would still
        // be installed in the next.
        AlertPresenter::setShared(mAlerts);
    }
    void TearDown() override { AlertPresenter::setShared(nullptr); }

    // Replaces the pane's items with new ones. The states go by index, and items beyond the end of
    // the list get 0: with a count of 3 and states { 1, 0 }, item 2 is a new item. The type
    // becomes the pane's aggr_type, by which the tests choose the kind of collection.
    void makeItems(int count, const std::vector<int>& states, int type)
    {
        mPane.mItems.clear();
        // The round is part of each item's id, so item 0 of the first call is d1-0 and that of the
        // second d2-0. Items left from an earlier call or test can't be mistaken for the new ones.
        ++sRound;
        for (int i = 0; i < count; ++i) {
            auto item = siteItem(QStringLiteral("d%1-%2").arg(sRound).arg(i), QVMediaItem::kVideoItem,
                solidImage(QSize(160, 120), Qt::darkCyan));
            const int state = i < int(states.size()) ? states[i] : 0;
            // A downloading item goes through download() instead of having its state set, so there
            // is a started download behind it that a later stop can cancel.
            if (state == QVMediaItem::kDownloading)
                item->download();
            else
                item->setState(state);
            mPane.mItems << item;
        }
        mPane.mAggregateInfo
            = { { QStringLiteral("aggr_type"), type }, { QStringLiteral("aggr_key"), QStringLiteral("A1") } };
    }
    void select(qvtest::GridWindow& w, const std::vector<int>& indexes)
    {
        // The old selection goes first, so the result depends on the given indexes alone.
        w.grid->clearSelection();
        w.grid->setSelectedIndexesFromListViewShoulDisplay(indexes, false);
    }

    // Static, so that the count runs on across the tests of one process; gtest builds a new
    // fixture for each test.
    static inline int sRound = 0;
    // Members are destroyed in reverse order: the pane lets go of its items first, then the router
    // scope ends, and the directory goes last.
    QTemporaryDir mDownloads;
    gridtest::RouterScope mRouter;
    std::shared_ptr<RecordingAlerts> mAlerts;
    FakeContentPane mPane;
};

// Each row of the table gets new items and its own window. Rows with itemCommands expect the
// handler's menu; for the others the titles of the grid's own menu are compared, in order.
TEST_F(GridDownloads, TheContextMenuFollowsTheCollectionAndTheSelectedStates)
{
    const QString download = QStringLiteral("Download");
    const QString stop = QStringLiteral("Stop Download");
    const struct {
        const char* name;
        int type;
        std::vector<int> states; // of items 0, 1, 2
        // May be empty: the "downloads, nothing selected" row still expects Stop Download, since
        // item 0 is downloading.
        std::vector<int> selected;
        bool network;
        QStringList menu; // empty: no menu
        bool itemCommands = false;
    } cases[] = {
        { "listing, one new", 0, { 0 }, { 0 }, true, { download } },
        { "listing, one downloading", 0, { 1 }, { 0 }, true, { stop } },
        { "listing, one downloaded", 0, { 3 }, { 0 }, true, {} },
        { "search, new and downloading", 1, { 1, 0 }, { 0, 1 }, true, { download, stop } },
        { "search, downloaded and paused", 1, { 3, 2 }, { 0, 1 }, true, {} },
        { "favourites, two new", 9, { 0, 0 }, { 0, 1 }, true, { download } },
        { "listing without network", 0, { 0 }, { 0 }, false, {} },
        { "downloads, nothing selected", 8, { 1 }, {}, true, { stop } },
        { "downloads without network", 8, { 1 }, {}, false, {} },
        { "slideshow", 3, { 3 }, { 0 }, true, {} },
        { "trash", 6, { 3 }, { 0 }, true, {} },
        { "library: item commands", 5, { 3 }, { 0 }, true, {}, true },
        { "smart folder: item commands", 2, { 0 }, { 0 }, false, {}, true },
    };
    for (const auto& c : cases) {
        makeItems(3, c.states, c.type);
        qvtest::GridWindow w(mPane);
        if (!c.network)
            w.grid->setNetWorkStatusToNotPresent();
        select(w, c.selected);
        // A click beside the items (right of the last one) keeps the selection.
        // The item-command handler gives the item menu; its items have no files, so only the trash entry
        // (which acts on the selection as it is) may be enabled.
        QVContextMenuHandler handler(mPane, nullptr);
        handler.setTrashHook([] {});
        // The rows are read from the pane when the handler asks, so the selection assigned further
        // down still counts.
        handler.setSelectedRows([this] { return mPane.mSelectedIndices; });
        w.grid->setItemMenuProvider(
            [&handler](const QList<int>& indexes) { return handler.getContextualMenuForItemsAtIndices(indexes); });
        if (c.itemCommands) {
            mPane.mAggregate = std::make_shared<QVAggregate>();
            mPane.mAggregate->setAggregateType(c.type);
            handler.setWindows({ .main = [&w]() -> QWidget* { return w.grid.get(); } });
            // The handler takes its rows from the pane, not from the grid, so the selection has to
            // be set here as well.
            mPane.mSelectedIndices = QList<int>(c.selected.cbegin(), c.selected.cend());
        }
        // Three pixels inside the right edge is past the last column, so the click hits no item.
        QMenu* menu = w.grid->menuForEvent(QPointF(w.viewport()->width() - 3, 20));
        if (c.itemCommands) {
            ASSERT_NE(menu, nullptr) << c.name;
            // The same pointer shows that the grid passed on the handler's menu and did not build
            // one of its own.
            ASSERT_EQ(menu, handler.contextualMenu()) << c.name;
            // Must come before the checks below, which read the enabled flags it sets.
            handler.validateMenu(menu);
            const QString trash = c.type == 5 ? QStringLiteral("Move to Trash") : QStringLiteral("Delete");
            EXPECT_TRUE(titles(menu).contains(trash)) << c.name;
            for (const QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    // In the library (type 5) the trash entry alone is enabled; in the smart
                    // folder (type 2) the right side is false for each entry, so all must be
                    // disabled.
                    EXPECT_EQ(action->isEnabled(), c.type == 5 && action->text() == trash)
                        << c.name << ": " << action->text().toStdString();
                }
            }
        } else {
            EXPECT_EQ(titles(menu), c.menu) << c.name;
        }
        // The rows that follow may not set an aggregate, and must not find the one of this row.
        mPane.mAggregate = nullptr;
    }
}

// A context click on item 2, inside the selection, keeps all five; one on item 6, outside it,
// replaces them. The menus themselves don't matter here.
TEST_F(GridDownloads, AContextClickOnAnUnselectedItemSelectsItAlone)
{
    makeItems(8, {}, 0);
    qvtest::GridWindow w(mPane);
    select(w, { 0, 1, 2, 3, 4 });
    w.grid->menuForEvent(QPointF(w.pictureCentre(2)));
    EXPECT_EQ(w.grid->getSelectedIndexArray().count(), 5);
    w.grid->menuForEvent(QPointF(w.pictureCentre(6)));
    EXPECT_EQ(w.grid->getSelectedIndexArray().indexes(), std::vector<int> { 6 });
    EXPECT_EQ(w.grid->selectedIndex(), 6);
}

TEST_F(GridDownloads, DownloadStartsOnlyTheNewItemsAndStopCancelsTheDownloading)
{
    makeItems(4, { 0, 3, 0, 1 }, 1);
    qvtest::GridWindow w(mPane);
    select(w, { 0, 1, 2 });
    // Taken after makeItems, which has already started item 3, so that only the requests made
    // through the menu are counted.
    const int queued = mRouter.router->otherRequests;
    QMenu* menu = w.grid->menuForEvent(QPointF(w.pictureCentre(0)));
    ASSERT_EQ(titles(menu), QStringList { QStringLiteral("Download") });
    menu->actions().first()->trigger();
    EXPECT_EQ(mPane.mItems[0]->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(mPane.mItems[1]->state(), QVMediaItem::kDownloaded);
    EXPECT_EQ(mPane.mItems[2]->state(), QVMediaItem::kDownloading);
    // Items 0 and 2 make one request each; the downloaded item 1 makes none.
    EXPECT_EQ(mRouter.router->otherRequests, queued + 2);

    select(w, { 2, 3 });
    // The menu is asked for again because its entries follow the new selection and the states that
    // have changed since.
    menu = w.grid->menuForEvent(QPointF(w.pictureCentre(2)));
    ASSERT_EQ(titles(menu), QStringList { QStringLiteral("Stop Download") });
    menu->actions().first()->trigger();
    EXPECT_EQ(mPane.mItems[2]->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(mPane.mItems[3]->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(mPane.mItems[0]->state(), QVMediaItem::kDownloading) << "not selected";
}

// Rows of the filtered list are not positions in the collection. Rows 0 and 1 are the collection's
// items 2 and 3; if the rows were used on the collection directly, items 0 and 1 would be stopped
// instead. Item 3 starts out paused, and is stopped too.
TEST_F(GridDownloads, StopInTheDownloadsCollectionCancelsTheSelectedItemsUnderALiveFilter)
{
    makeItems(4, { 1, 1, 1, 2 }, 8);
    auto downloads = std::make_shared<QVAggregate>();
    downloads->setAggregateType(QVAggregate::kDownloadingAggregate);
    for (const auto& item : mPane.mItems)
        downloads->addItem(item);
    mPane.mAggregate = downloads;
    // The live filter shows items 2 and 3 of the collection only.
    const QList<FakeContentPane::ItemPtr> all = mPane.mItems;
    mPane.mItems = { all[2], all[3] };
    mPane.mState.liveSearch = true;
    qvtest::GridWindow w(mPane);
    select(w, { 0, 1 });
    QMenu* menu = w.grid->menuForEvent(QPointF(w.pictureCentre(0)));
    ASSERT_EQ(titles(menu), QStringList { QStringLiteral("Stop Download") });
    menu->actions().first()->trigger();
    EXPECT_EQ(all[0]->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(all[1]->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(all[2]->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(all[3]->state(), QVMediaItem::kNotDownloaded);
    EXPECT_TRUE(w.grid->getSelectedIndexArray().isEmpty());
    EXPECT_EQ(w.grid->selectedIndex(), -1);
}

// Only the last of nine items downloads, so the first tick names 8. Once it is removed the valid
// indexes end at 7, and naming 8 again would point past the list.
TEST_F(GridDownloads, TheTickDropsAnIndexTheListNoLongerHas)
{
    makeItems(9, { 0, 0, 0, 0, 0, 0, 0, 0, 1 }, 8);
    qvtest::GridWindow w(mPane);
    ASSERT_EQ(mPane.idleTick(), std::vector<int> { 8 });
    mPane.mItems.removeLast(); // the downloads collection let the item go between two ticks
    mPane.shownItems(); // the pane brings its rows in step
    EXPECT_TRUE(mPane.idleTick().empty());
}

// The same selection of all four items gives different sets: type 9 hands over the new items 0 and
// 2, type 5 the items 1 and 3, whose states are 3 and 4.
TEST_F(GridDownloads, DeleteHandsThePaneTheItemsOfTheCollectionsKind)
{
    const struct {
        int type;
        QString call;
    } cases[] = { { 9, QStringLiteral("deleteItemsInSet:0,2") }, { 5, QStringLiteral("deleteItemsInSet:1,3") } };
    for (const auto& c : cases) {
        makeItems(4, { 0, 3, 0, 4 }, c.type);
        qvtest::GridWindow w(mPane);
        select(w, { 0, 1, 2, 3 });
        // Drops the calls recorded while the window was built and the selection made.
        mPane.mCalls.clear();
        w.grid->deleteSelectedItems();
        EXPECT_EQ(mPane.mCalls.filter(QStringLiteral("deleteItemsInSet")), QStringList { c.call }) << c.type;
        EXPECT_TRUE(w.grid->getSelectedIndexArray().isEmpty());
        EXPECT_EQ(w.grid->selectedIndex(), -1);
    }
}

TEST_F(GridDownloads, TheIdleTickPaintsOnlyTheDownloadingCells)
{
    makeItems(9, {}, 0);
    qvtest::GridWindow w(mPane);
    // Lets the window's first paints pass before the recorder starts, or they would be counted as
    // the tick's.
    QApplication::processEvents();
    qvtest::PaintRecorder paints(w.viewport());

    // Nothing downloads: no row is named (so no view, the list neither, redraws) and nothing is painted.
    EXPECT_TRUE(mPane.idleTick().empty());
    QApplication::processEvents();
    EXPECT_TRUE(paints.regions.isEmpty());

    // One row is named, for every view showing the items, and the grid paints that cell alone.
    mPane.mItems[4]->download();
    ASSERT_EQ(mPane.idleTick(), std::vector<int> { 4 });
    // The tick only asks for the repaint; the paint itself comes through the event loop, so it has
    // to be waited for.
    ASSERT_TRUE(qvtest::waitUntil([&] { return !paints.regions.isEmpty(); }));
    ASSERT_EQ(paints.regions.size(), 1);
    const QRect cell = w.grid->layoutManager().imagePositionOnScreen(4).toAlignedRect();
    EXPECT_EQ(paints.regions.first().boundingRect(), cell);

    // Offline or minimised: nothing.
    paints.regions.clear();
    w.grid->setNetWorkStatusToNotPresent();
    mPane.idleTick();
    QApplication::processEvents();
    EXPECT_TRUE(paints.regions.isEmpty());
    w.grid->networkStatus(true);
    QApplication::processEvents();
    // The return of the network may repaint the grid, so those paints are let through and dropped
    // before the minimised case is tried.
    paints.regions.clear();
    w.grid->showMinimized();
    mPane.idleTick();
    QApplication::processEvents();
    EXPECT_TRUE(paints.regions.isEmpty());
    w.grid->showNormal();

    // A finished item is shown finished at the next tick and named no more after it.
    ASSERT_TRUE(qvtest::waitUntil([&] { return !w.grid->isMinimized() && w.grid->isVisible(); }));
    mPane.mItems[4]->setState(QVMediaItem::kDownloaded);
    EXPECT_EQ(mPane.idleTick(), std::vector<int> { 4 });
    // An item that has left the downloading state is named exactly once more, which is enough to
    // draw its final look.
    EXPECT_TRUE(mPane.idleTick().empty());
}

// Only downloads in view are paused: 0, 1 and 2 stop while 25 and 28 run on. When the network
// returns, all five must be downloading.
TEST_F(GridDownloads, LosingTheNetworkPausesTheVisibleDownloadsAndItsReturnResumesThem)
{
    makeItems(30, {}, 0);
    qvtest::GridWindow w(mPane); // two rows of three show
    const QVIndexRange range
        = w.grid->layoutManager().imageIndexRangeInRectFromSumOfMedias(w.grid->visibleRect(), mPane.itemCount());
    // Checks the layout the test relies on: the visible range ends before 20, so items 25 and 28
    // really are out of view.
    ASSERT_LT(range.location + range.length, 20u);
    const std::vector<int> downloading { 0, 1, 2, 25, 28 }; // three visible, two scrolled off
    for (const int i : downloading)
        mPane.mItems[i]->download();
    mPane.mState.viewType = QVViewType::kThumbnailView;
    w.grid->setUnfinishedDownloadsCheck([] { return true; });

    w.grid->networkStatus(false);
    for (const int i : downloading)
        EXPECT_EQ(mPane.mItems[i]->state(), i < 3 ? QVMediaItem::kDownloadPaused : QVMediaItem::kDownloading) << i;
    // One alert for the whole loss, not one for each paused item.
    EXPECT_EQ(mAlerts->shown.size(), 1);

    w.grid->networkStatus(true);
    for (const int i : downloading)
        EXPECT_EQ(mPane.mItems[i]->state(), QVMediaItem::kDownloading) << i;
    // The resumed items must be named by the tick again; whether those out of view are named too
    // is left open.
    const std::vector<int> moving = mPane.idleTick();
    for (const int i : { 0, 1, 2 })
        EXPECT_NE(std::find(moving.begin(), moving.end(), i), moving.end()) << i;

    // In the list view the grid says nothing.
    mPane.mState.viewType = QVViewType::kListView;
    w.grid->networkStatus(false);
    // Still the one alert from the thumbnail view, so the second loss added none.
    EXPECT_EQ(mAlerts->shown.size(), 1);
    EXPECT_TRUE(
        mAlerts->shown.first().endsWith(QStringLiteral("|") + Localization::string(QStringLiteral("Network Error"))));
}

} // namespace
