// The content pane's shown items as one model under the list, the grid and the cover flow: a change to one item
// changes its row only, and the selection stays on its items across arrivals, the live filter and view switches.
// The real registry with the user's own collections; no plug-ins.
#include "support/ContentPaneTestKit.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVLiveFilterProxy.h"
#include "platform/NotificationCenter.h"
#include "views/Commands/QVContextMenuHandler.h"
#include "views/CoverFlow/QVCoverFlowController.h"
#include "views/CoverFlow/QVIKFlowView.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListTableModel.h"
#include "views/List/QVListViewClass.h"
#include "views/QVShownItemsModel.h"
#include "views/QVViewType.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Pane = QVContentPaneController;

// Puts hand-made media items into real collections, shows them in a content pane and compares what
// the pane, its views and its models report. Items are placed first, then postSelection shows
// their collection and setViewType picks the view. An arrival after that takes three steps: the
// item goes into the collection, records the collection's key, and a notification carrying that
// key is posted. Expected selections are mostly given as item ids, because rows shift when
// something arrives or a filter is set. The last test needs no pane and drives QVShownItemsModel
// directly, calling its download step by hand.
class ShownItems : public qvtest::ContentPaneFixture {
protected:
    std::shared_ptr<QVAggregate> library() const
    {
        // The registry hands back the same collection on a later call, so what one round of a test
        // adds is still there in the next unless it is removed or the fixture is set up again.
        return mRegistry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kVideoItem);
    }

    // A downloaded video with its file, titled so that the library's name order is the order of making.
    QVMediaItemPtr makeItem(const QString& id, const QString& title)
    {
        auto item = std::make_shared<QVMediaItem>();
        item->setItemID(id);
        item->setTitle(title);
        item->setTitleForDisplay(title);
        item->setItemType(QVMediaItem::kVideoItem);
        item->setState(QVMediaItem::kDownloaded);
        // The id becomes the file name, \"v0\" giving \"v0.mp4\", so two items with one id would
        // share a file in the folder.
        const QString path = mFolder.filePath(id + QStringLiteral(".mp4"));
        QFile file(path);
        // EXPECT and not ASSERT, since gtest's fatal checks need a function that returns void. The
        // file is closed when the QFile goes out of scope at the return.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
        item->setFilePath(path);
        return item;
    }

    // The item becomes one of the collection's, as an arrival makes it.
    static void place(const std::shared_ptr<QVAggregate>& shown, const QVMediaItemPtr& item)
    {
        // The link has two halves: the collection holds the item, and the item records the
        // collection's key. No notification is posted here, so a test that places an item under a
        // pane already showing the collection must post one or cause a refresh itself.
        shown->addItem(item);
        item->addParentAggregateWithKey(shown->aggregateKey());
    }

    // The video library with `count` items "Video 0" ... shown in this view type.
    std::shared_ptr<QVAggregate> showLibrary(int count, int viewType)
    {
        auto shown = library();
        for (int i = 0; i < count; ++i) {
            const QVMediaItemPtr item = makeItem(QStringLiteral("v%1").arg(i), QStringLiteral("Video %1").arg(i));
            place(shown, item);
        }
        // The collection is filled before it is selected, so the pane finds the items there and no
        // arrival has to be announced.
        postSelection(shown);
        mPane->setViewType(viewType);
        EXPECT_EQ(mPane->viewType(), viewType);
        // This holds only when the library was empty beforehand and no filter text is set. A test
        // that comes here twice has to empty the library or rebuild the fixture in between.
        EXPECT_EQ(mPane->itemCount(), count);
        return shown;
    }

    QStringList selectedIDs() const
    {
        QStringList ids;
        // The ids keep the order in which the pane gives the indices, and the tests compare them
        // with ordered lists. An index without an item is left out.
        for (const int index : mPane->getSelectedItemIndices()) {
            if (const QVMediaItemPtr item = mPane->itemAtIndex(index))
                ids << item->itemID();
        }
        return ids;
    }

    int rowOf(const QString& id) const
    {
        for (int row = 0; row < mPane->itemCount(); ++row) {
            if (mPane->itemAtIndex(row)->itemID() == id)
                return row;
        }
        // An item that is filtered out or was never added gives -1. With duplicate ids the first
        // row wins.
        return -1;
    }
};

TEST_F(ShownItems, ARatingChangesTheOneRowAndResetsNothing)
{
    showLibrary(6, QVViewType::kListView);
    QVListViewClass* list = mPane->listView();
    list->selectRowIndexes({ rowOf(QStringLiteral("v2")) }, false);
    ASSERT_EQ(selectedIDs(), QStringList { QStringLiteral("v2") });

    // The spies are attached after the selection is made, so the signals of filling and selecting
    // are not counted.
    QVListTableModel* table = list->tableModel();
    QSignalSpy resets(table, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(table, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(table, &QAbstractItemModel::dataChanged);
    // Both the shared items model and the list's table are watched: one change in the first must
    // come out of the second as one change, not as a reset or a new layout.
    QSignalSpy rowsChanged(&mPane->shownItemsModel(), &QAbstractItemModel::dataChanged);

    // As the item menu's Rating entry does: the menu is made for the selected items, then the rating applied.
    QVContextMenuHandler& commands = mPane->contextMenuHandler();
    // applyRating takes nothing but the number, so the items it rates are those given to this
    // earlier call. The indices are those of downloaded items, which v2 is because makeItem sets
    // that state.
    ASSERT_NE(commands.getContextualMenuForItemsAtIndices(mPane->getDownloadedSelectedItemIndices()), nullptr);
    commands.applyRating(4);

    EXPECT_EQ(mPane->itemAtIndex(rowOf(QStringLiteral("v2")))->rating(), 4);
    EXPECT_EQ(resets.count(), 0) << "no reset for one item's rating";
    EXPECT_EQ(layouts.count(), 0);
    // A fatal check, because the next lines read the first recorded signal. Its arguments 0 and 1
    // are the top left and bottom right index; the same row in both means a range one row high.
    ASSERT_EQ(rowsChanged.count(), 1);
    EXPECT_EQ(rowsChanged.at(0).at(0).value<QModelIndex>().row(), rowOf(QStringLiteral("v2")));
    EXPECT_EQ(rowsChanged.at(0).at(1).value<QModelIndex>().row(), rowOf(QStringLiteral("v2")));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), rowOf(QStringLiteral("v2")));
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().row(), rowOf(QStringLiteral("v2")));
    EXPECT_EQ(selectedIDs(), QStringList { QStringLiteral("v2") });
}

TEST_F(ShownItems, TheSelectionStaysOnItsItemWhenAnItemArrivesAboveIt)
{
    const auto shown = showLibrary(5, QVViewType::kListView);
    QVListViewClass* list = mPane->listView();
    list->selectRowIndexes({ rowOf(QStringLiteral("v3")) }, false);
    QSignalSpy resets(list->tableModel(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(list->tableModel(), &QAbstractItemModel::rowsInserted);

    // The engine puts an item in front and says so.
    const QVMediaItemPtr arrival = makeItem(QStringLiteral("new"), QStringLiteral("Arrival"));
    // The title \"Arrival\" sorts before \"Video 0\" as well, so row 0 is right by insertion and
    // by name.
    shown->insertObjectAtIndex(arrival, 0);
    arrival->addParentAggregateWithKey(shown->aggregateKey());
    NotificationCenter::defaultCenter().post(
        QString(kQVNewItemIsAddedNotification), {}, { { kAggrKey, shown->aggregateKey() } });

    EXPECT_EQ(mPane->itemCount(), 6);
    EXPECT_EQ(rowOf(QStringLiteral("new")), 0);
    // A model reset makes Qt's selection model drop its selection, so the selection can only
    // follow its item if the row comes in through an insert.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    // v3 stood at row 3 of v0 to v4; with one row inserted above it, it is at row 4.
    EXPECT_EQ(list->selectedRows(), QList<int> { 4 }) << "the selected item moved down a row, still selected";
    EXPECT_EQ(selectedIDs(), QStringList { QStringLiteral("v3") });
}

TEST_F(ShownItems, AListDragAfterASiteSearchNamesTheSearch)
{
    showLibrary(2, QVViewType::kListView);
    // The toolbar shows a site search in the pane while the library's row stays selected in the source list.
    auto search = std::make_shared<QVCustomAggregate>();
    // The search gets a key and a name of its own and is never selected through postSelection, so
    // the library remains the last collection selected that way.
    search->initWithInfo(
        { { kAggrKey, QStringLiteral("AggregateSearch") }, { kAggrType, QVAggregate::kSiteSearchAggregate },
            { kAggrCategory, QVAggregate::kVideoCategory }, { kAggrName, QStringLiteral("cats") } });
    auto found = std::make_shared<QVMediaItem>();
    found->setItemID(QStringLiteral("found"));
    found->setTitle(QStringLiteral("Found"));
    found->setItemType(QVMediaItem::kVideoItem);
    search->addItem(found);
    // The pane is first handed null and then the search. The single item counted next shows that
    // the search has replaced the library's two.
    mPane->aggregateDidCreateForSearch(nullptr);
    mPane->aggregateDidCreateForSearch(search);
    ASSERT_EQ(mPane->itemCount(), 1);

    // Row 0 is written as three strings: the first is the key of the collection the item is taken
    // from, the third the item's id. The second is not checked.
    const QStringList written = mPane->tableViewWriteRowsToPasteboard({ 0 });
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written.at(0), search->aggregateKey()) << "the items come from the search, not the library";
    EXPECT_EQ(written.at(2), QStringLiteral("found"));
}

TEST_F(ShownItems, TheStatusCountsTheFilteredItemsDownloads)
{
    const auto shown = showLibrary(3, QVViewType::kListView);
    const QVMediaItemPtr fetching = makeItem(QStringLiteral("cat"), QStringLiteral("Cat video"));
    // The state is set before the item is placed, and the test raises no download counter on the
    // collection.
    fetching->setState(QVMediaItem::kDownloading);
    place(shown, fetching);
    // The filter ignores case, so \"cat\" finds \"Cat video\" and none of \"Video 0\" to \"Video
    // 2\": four items become one row.
    mPane->setFilterText(QStringLiteral("cat"));
    ASSERT_EQ(mPane->itemCount(), 1);
    EXPECT_EQ(mPane->liveFilter().downloadingCount(), 1);
    // The leading comma in the expected text means the download count follows another part of the
    // line and does not replace it.
    EXPECT_TRUE(mPane->statusField()->text().contains(QStringLiteral(", 1 downloading")))
        << mPane->statusField()->text().toStdString();
}

TEST_F(ShownItems, TheSelectionStaysThroughTheLiveFilterAndViewSwitches)
{
    const auto shown = library();
    const QStringList titles { QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
        QStringLiteral("Delta"), QStringLiteral("Echo"), QStringLiteral("Foxtrot") };
    // The ids follow the titles' positions, so t1 is Bravo and t4 is Echo.
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QVMediaItemPtr item = makeItem(QStringLiteral("t%1").arg(i), titles.at(i));
        place(shown, item);
    }
    postSelection(shown);
    mPane->setViewType(QVViewType::kThumbnailView);
    QVThumnailBrowserView* grid = mPane->thumbnailGrid();
    // Pending events are handled first so that the grid has its layout before picture positions
    // are asked for.
    QApplication::processEvents();
    // Bravo, then Echo with Control, clicked on their pictures in the grid.
    const auto click = [grid](int index, Qt::KeyboardModifiers modifiers) {
        // Picture rectangles are in the coordinates of the whole scrolled content, while a click
        // needs viewport coordinates. With the view scrolled down by 100, a centre at y 150 has to
        // be clicked at y 50.
        const QPointF centre = grid->pictureRectForIndex(index).center() - QPointF(0, grid->visibleRect().top());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, centre.toPoint());
    };
    click(rowOf(QStringLiteral("t1")), {});
    click(rowOf(QStringLiteral("t4")), Qt::ControlModifier);
    ASSERT_EQ(selectedIDs(), (QStringList { QStringLiteral("t1"), QStringLiteral("t4") }));

    // "o" keeps Bravo, Echo and Foxtrot: the two stay selected at their new rows.
    mPane->setFilterText(QStringLiteral("o"));
    ASSERT_EQ(mPane->itemCount(), 3);
    EXPECT_EQ(selectedIDs(), (QStringList { QStringLiteral("t1"), QStringLiteral("t4") }));
    mPane->setViewType(QVViewType::kListView);
    // With three rows left, Bravo is at 0, Echo at 1 and Foxtrot at 2, so the selection made at
    // rows 1 and 4 now reads 0 and 1.
    EXPECT_EQ(mPane->listView()->selectedRows(), (QList<int> { 0, 1 })) << "the list shows the grid's selection";
    // Clearing the text brings the hidden rows back between the selected ones, so the selection
    // has to spread out again to rows 1 and 4.
    mPane->setFilterText(QString());
    EXPECT_EQ(selectedIDs(), (QStringList { QStringLiteral("t1"), QStringLiteral("t4") }));
    mPane->setViewType(QVViewType::kThumbnailView);
    std::vector<int> gridRows = grid->getSelectedIndexArray().indexes();
    // Sorted because the test relies on no order in the grid's selection; the expected rows are
    // ascending, as Bravo stands before Echo.
    std::sort(gridRows.begin(), gridRows.end());
    EXPECT_EQ(gridRows, (std::vector<int> { rowOf(QStringLiteral("t1")), rowOf(QStringLiteral("t4")) }));

    // An item arriving in front moves the grid's selection with its items.
    const QVMediaItemPtr arrival = makeItem(QStringLiteral("new"), QStringLiteral("Aardvark"));
    shown->insertObjectAtIndex(arrival, 0);
    arrival->addParentAggregateWithKey(shown->aggregateKey());
    NotificationCenter::defaultCenter().post(
        QString(kQVNewItemIsAddedNotification), {}, { { kAggrKey, shown->aggregateKey() } });
    gridRows = grid->getSelectedIndexArray().indexes();
    std::sort(gridRows.begin(), gridRows.end());
    // Aardvark takes row 0, so Bravo goes from 1 to 2 and Echo from 4 to 5. Comparing with rowOf
    // checks the grid's own indices against the pane's new rows.
    EXPECT_EQ(gridRows, (std::vector<int> { rowOf(QStringLiteral("t1")), rowOf(QStringLiteral("t4")) }));
    EXPECT_EQ(selectedIDs(), (QStringList { QStringLiteral("t1"), QStringLiteral("t4") }));
}

TEST_F(ShownItems, MoveToTrashLeavesARunningDownloadInPlace)
{
    for (const int viewType : { QVViewType::kThumbnailView, QVViewType::kListView }) {
        SCOPED_TRACE(viewType);
        const auto shown = library();
        // The second round gets the same library, still holding the download that the first round
        // left in place. Without emptying it, showLibrary would count three items where it expects
        // two.
        for (const QVMediaItemPtr& old : shown->items())
            shown->removeItemForKey(old->itemID());
        const auto done = showLibrary(2, viewType);
        const QVMediaItemPtr fetching
            = makeItem(QStringLiteral("fetching%1").arg(viewType), QStringLiteral("Fetching"));
        // Set before the item joins the collection, so it is already a running download when the
        // pane hears of it.
        fetching->setState(QVMediaItem::kDownloading);
        done->addItem(fetching);
        fetching->addParentAggregateWithKey(done->aggregateKey());
        NotificationCenter::defaultCenter().post(
            QString(kQVNewItemIsAddedNotification), {}, { { kAggrKey, done->aggregateKey() } });
        ASSERT_EQ(mPane->itemCount(), 3);
        mPane->selectAll();
        // The running download is selected along with the two finished items, so sparing it is up
        // to the deletion and not to the selection.
        ASSERT_EQ(mPane->getSelectedItemIndices().size(), 3);

        mPane->deleteSelectedItems(); // Move to Trash from the menus and the Delete key
        EXPECT_TRUE(done->isItemPresent(fetching)) << "the download stays where it runs";
        // Of three selected items the two downloaded ones leave and one remains.
        EXPECT_EQ(done->count(), 1);
        EXPECT_EQ(fetching->state(), QVMediaItem::kDownloading);
    }
}

} // namespace

TEST_F(ShownItems, TheGridTheListAndTheCoverFlowReadTheSameRows)
{
    const auto shown = library();
    const QStringList titles { QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
        QStringLiteral("Echo") };
    QList<QVMediaItemPtr> made;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        made << makeItem(QStringLiteral("r%1").arg(i), titles.at(i));
        place(shown, made.last());
    }
    postSelection(shown);
    mPane->setViewType(QVViewType::kListAndCoverFlowView);
    QVThumnailBrowserView* grid = mPane->thumbnailGrid();
    QVListViewClass* list = mPane->listView();
    QVCoverFlowController* flow = mPane->coverFlowController();
    // Reads a view row by row through the accessor it is given. A row without an item becomes
    // \"-\", so it shows up as a difference in the comparison and not as a null dereference.
    const auto rowsOf = [&](auto itemAt, int count) {
        QStringList ids;
        for (int row = 0; row < count; ++row)
            ids << (itemAt(row) ? itemAt(row)->itemID() : QStringLiteral("-"));
        return ids;
    };
    // Compares the three views with one expected list, then goes the other way and asks for the
    // row of each item. A fatal failure in here leaves only this lambda; the test goes on after
    // it.
    const auto check = [&](const QStringList& expected) {
        EXPECT_EQ(rowsOf([&](int row) { return grid->itemAt(row); }, grid->itemCount()), expected);
        EXPECT_EQ(rowsOf([&](int row) { return list->itemAtRow(row); }, list->count()), expected);
        QStringList covers; // the flow's own covers, by the item each stands for
        // The controller is asked directly, as the source of the flow's covers, so the count and
        // the covers do not depend on what has been painted.
        for (int row = 0; row < flow->numberOfItemsInImageFlow(*flow->getCoverFlowView()); ++row) {
            const auto cover = flow->imageFlowItemAtIndex(*flow->getCoverFlowView(), row);
            covers << (cover ? cover->imageUID() : QStringLiteral("-"));
        }
        EXPECT_EQ(covers, expected);
        for (qsizetype row = 0; row < expected.size(); ++row) {
            const QVMediaItemPtr item = grid->itemAt(static_cast<int>(row));
            ASSERT_TRUE(item);
            // The lookup is by item pointer and is made through two models, the list's table and
            // the filtered items. Both have to give the row the grid shows, or a view would act on
            // the wrong item.
            EXPECT_EQ(QVShownItemsModel::rowOfItemIn(*list->tableModel(), item.get()), row) << "through the table";
            EXPECT_EQ(QVShownItemsModel::rowOfItemIn(mPane->shownItems(), item.get()), row) << "through the filter";
        }
    };
    check({ QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3") });

    // The filter's rows, then an arrival the pane hears of: every view has it without being told.
    mPane->setFilterText(QStringLiteral("o"));
    // Bravo and Echo contain an \"o\", Alpha and Charlie do not, so r1 and r3 move up to rows 0
    // and 1.
    check({ QStringLiteral("r1"), QStringLiteral("r3") });
    EXPECT_EQ(QVShownItemsModel::rowOfItemIn(*list->tableModel(), made.at(0).get()), -1) << "filtered out";
    const QVMediaItemPtr arrival = makeItem(QStringLiteral("new"), QStringLiteral("Bongo"));
    // Bongo contains an \"o\" too, so it passes the filter in force and appears in front of Bravo.
    shown->insertObjectAtIndex(arrival, 0);
    arrival->addParentAggregateWithKey(shown->aggregateKey());
    NotificationCenter::defaultCenter().post(
        QString(kQVNewItemIsAddedNotification), {}, { { kAggrKey, shown->aggregateKey() } });
    check({ QStringLiteral("new"), QStringLiteral("r1"), QStringLiteral("r3") });
}

TEST_F(ShownItems, TypingOnOrDeletingShowsTheRowsTheTextShowsTypedAfresh)
{
    const auto shown = library();
    // The titles match at the start, in the middle, at the end, in other case or not at all.
    // \"ab\" finds five of them, \"abc\" two (\"abc one\" and \"xABC three\"), and \"a\" six,
    // since \"a b c\" then counts as well.
    const QStringList titles { QStringLiteral("abc one"), QStringLiteral("Abd two"), QStringLiteral("xABC three"),
        QStringLiteral("ab four"), QStringLiteral("cab"), QStringLiteral("nothing"), QStringLiteral("a b c") };
    for (qsizetype i = 0; i < titles.size(); ++i)
        place(shown, makeItem(QStringLiteral("f%1").arg(i), titles.at(i)));
    postSelection(shown);
    mPane->setViewType(QVViewType::kListView);
    const auto shownTitles = [this] {
        QStringList rows;
        for (int row = 0; row < mPane->itemCount(); ++row)
            rows << mPane->itemAtIndex(row)->titleForDisplay();
        return rows;
    };
    // Works out the expected titles by a plain search over the full list, independent of the pane.
    // The result is sorted because this search knows nothing of the display order.
    const auto holding = [](const QStringList& all, const QString& text) {
        QStringList rows;
        for (const QString& title : all) {
            if (title.contains(text, Qt::CaseInsensitive))
                rows << title;
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // Starts from an empty filter and sets the texts one after another, so each sequence begins
    // with every row shown and does not depend on the one before.
    const auto typeIn = [this](const QStringList& texts) {
        mPane->setFilterText(QString());
        for (const QString& text : texts)
            mPane->setFilterText(text);
    };

    // Typing on can only narrow the rows, while deleting has to bring some back: from \"abc\" to
    // \"ab\" goes from two rows to five. Replacing \"abc\" by \"abd\" keeps the length but shares
    // no row, so neither the length nor the earlier rows can be relied on.
    const struct {
        const char* what;
        QStringList texts;
    } typings[] = {
        { "a letter typed on", { QStringLiteral("ab"), QStringLiteral("abc") } },
        { "typed on, then deleted back", { QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("ab") } },
        { "deleted down to one letter", { QStringLiteral("abc"), QStringLiteral("ab"), QStringLiteral("a") } },
        { "another text as long", { QStringLiteral("abc"), QStringLiteral("abd") } },
        { "a letter typed in front", { QStringLiteral("ab"), QStringLiteral("xab") } },
        { "typed in capitals", { QStringLiteral("A"), QStringLiteral("AB"), QStringLiteral("ABC") } },
    };
    for (const auto& typing : typings) {
        SCOPED_TRACE(typing.what);
        typeIn(typing.texts);
        // Taken before the last text is typed afresh, which overwrites what the pane shows.
        const QStringList typed = shownTitles();
        typeIn({ typing.texts.last() });
        EXPECT_EQ(typed, shownTitles()) << "the same rows in the same order as the text typed afresh";
        // The order was checked against the fresh typing above; here only the contents count, so
        // both sides are sorted.
        QStringList sorted = typed;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, holding(titles, typing.texts.last()));
    }

    // An item arriving between two letters is filtered by the next as the others are.
    typeIn({ QStringLiteral("ab") });
    // \"Late abc\" contains \"ab\" and \"abc\", so it belongs to the rows before and after the
    // next letter. Rows remembered from before it arrived would miss it.
    const QVMediaItemPtr arrival = makeItem(QStringLiteral("late"), QStringLiteral("Late abc"));
    shown->insertObjectAtIndex(arrival, 0);
    arrival->addParentAggregateWithKey(shown->aggregateKey());
    NotificationCenter::defaultCenter().post(
        QString(kQVNewItemIsAddedNotification), {}, { { kAggrKey, shown->aggregateKey() } });
    mPane->setFilterText(QStringLiteral("abc"));
    QStringList sorted = shownTitles();
    std::sort(sorted.begin(), sorted.end());
    // The two titles that held \"abc\" before and the arrival make three.
    EXPECT_EQ(sorted, holding(titles + QStringList { QStringLiteral("Late abc") }, QStringLiteral("abc")));
}

TEST_F(ShownItems, AnEmptyCollectionDropsTheScrollRangeOfTheListBeforeIt)
{
    // Items not downloaded: nothing to make pictures of.
    const auto shown = library();
    for (int i = 0; i < 300; ++i) {
        auto item = std::make_shared<QVMediaItem>();
        item->setItemID(QStringLiteral("s%1").arg(i));
        item->setTitleForDisplay(QStringLiteral("Site item %1").arg(i));
        item->setItemType(QVMediaItem::kVideoItem);
        place(shown, item);
    }
    postSelection(shown);
    mPane->setViewType(QVViewType::kThumbnailView);
    QVThumnailBrowserView* grid = mPane->thumbnailGrid();
    // The scroll range is set when the grid lays itself out, so pending events have to run before
    // it is read.
    QApplication::processEvents();
    ASSERT_GT(grid->verticalScrollBar()->maximum(), 0) << "300 items need scrolling";
    // Scrolled to the very end, so an offset left over from the long collection would show once
    // the empty one is selected.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());

    postSelection(makeUserCollection(QStringLiteral("Empty"), 0));
    ASSERT_EQ(mPane->itemCount(), 0);
    QApplication::processEvents();
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
}

TEST_F(ShownItems, EscapeInTheGridLeavesTheStatusLineWithNothingSelected)
{
    struct Way {
        const char* name;
        int firstView; // where the item is selected before the grid shows
    };
    const Way ways[]
        = { { "selected in the grid", QVViewType::kThumbnailView }, { "selected in the list", QVViewType::kListView } };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way starts with a new fixture, so showLibrary again finds an empty library and no
        // selection is carried over. Pointers into the pane must be fetched after this, as the
        // grid is below. The calls stay paired with the SetUp and TearDown that gtest makes
        // itself.
        TearDown();
        SetUp();
        showLibrary(5, way.firstView);
        QApplication::processEvents();
        QVThumnailBrowserView* grid = mPane->thumbnailGrid();
        if (way.firstView == QVViewType::kThumbnailView) {
            const QPointF centre = grid->pictureRectForIndex(2).center() - QPointF(0, grid->visibleRect().top());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre.toPoint());
        } else {
            // Here the grid never receives a click: it takes over a selection made in the list,
            // and Escape must clear that one just the same.
            mPane->listView()->selectIndexes({ 2 });
            mPane->setViewType(QVViewType::kThumbnailView);
        }
        // Both ways have to reach the same line before the key is pressed, or the check after it
        // would prove nothing.
        ASSERT_EQ(mPane->statusField()->text(), QStringLiteral("1 of 5 selected"));

        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Escape);
        EXPECT_TRUE(grid->getSelectedIndexArray().isEmpty());
        EXPECT_EQ(mPane->statusField()->text(), QStringLiteral("5 items"))
            << mPane->statusField()->text().toStdString();
    }
}

TEST_F(ShownItems, TheStatusLineFollowsADownloadCountedOutAfterItsRowStopped)
{
    // The collection counts a finished download out after the tick that saw its row finish; the status line still
    // has to say so without the pointer moving over the views.
    const auto shown = showLibrary(3, QVViewType::kThumbnailView);
    QLabel* status = mPane->statusField();
    // The item's state and the collection's download count are separate values. The test changes
    // them one at a time to reach the moment when they disagree.
    mPane->itemAtIndex(1)->setState(QVMediaItem::kDownloading);
    shown->incrementInitialItemsDownloadingCount();
    mPane->refreshDownloading();
    ASSERT_TRUE(status->text().endsWith(QStringLiteral("downloading"))) << status->text().toStdString();

    // Only the state changes here; the count raised above still stands at its old value until the
    // decrement below.
    mPane->itemAtIndex(1)->setState(QVMediaItem::kDownloaded);
    mPane->refreshDownloading(); // the row stops moving; the collection still counts the download
    ASSERT_TRUE(status->text().endsWith(QStringLiteral("downloading"))) << status->text().toStdString();
    shown->decrementInitialItemsDownloadingCount();
    mPane->refreshDownloading();
    EXPECT_FALSE(status->text().contains(QStringLiteral("downloading")))
        << "the count taken back never reached the status line: " << status->text().toStdString();
    // Once the status line counts nothing, the idle ticks leave it alone.
    status->setText(QStringLiteral("left alone"));
    mPane->refreshDownloading();
    mPane->refreshDownloading();
    EXPECT_EQ(status->text(), QStringLiteral("left alone"));
}

TEST_F(ShownItems, TheListsIdleStepCountsTheDownloadsThatStartedSince)
{
    // The list alone and the list with the cover flow.
    const int views[] = { QVViewType::kListView, QVViewType::kListAndCoverFlowView };
    for (const int view : views) {
        SCOPED_TRACE(view);
        TearDown();
        SetUp();
        // Always filled and selected in the list view; the view under test is set afterwards, so
        // the second round also covers the switch to the cover flow with a selection in place.
        const auto shown = showLibrary(4, QVViewType::kListView);
        mPane->listView()->selectIndexes({ 1 });
        mPane->setViewType(view);
        ASSERT_EQ(mPane->statusField()->text(), QStringLiteral("1 of 4 selected"));

        // Two downloads start; only the first tells the window, the second is for the idle step to find.
        for (int i = 0; i < 2; ++i) {
            // Rows 2 and 3 start while row 1 is selected. No notification is posted for either, so
            // the step below has to find both.
            mPane->itemAtIndex(2 + i)->setState(QVMediaItem::kDownloading);
            shown->incrementItemsDownloadingCount();
        }
        mPane->refreshDownloading(); // the idle timer's step
        EXPECT_EQ(mPane->statusField()->text(), QStringLiteral("1 of 4 selected, 2 downloading"))
            << mPane->statusField()->text().toStdString();
    }
}

TEST(ShownItemsModel, TheIdleTickNamesTheDownloadingRowsInRunsOrInOneRange)
{
    QList<QVMediaItemPtr> items;
    for (int i = 0; i < 10; ++i) {
        items << std::make_shared<QVMediaItem>();
        items.last()->setItemID(QStringLiteral("m%1").arg(i));
    }
    // The model shares the item pointers with the list above, so a later setState on an item is
    // seen by the model without handing it the list again.
    QVShownItemsModel model;
    model.resetItems(items);
    QList<std::pair<int, int>> told;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
        [&told](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            EXPECT_TRUE(roles.contains(QVShownItemsModel::kProgressRole));
            EXPECT_TRUE(roles.contains(QVShownItemsModel::kStateRole));
            told << std::pair { from.row(), to.row() };
        });
    // Forgets the signals of the step before, so each comparison sees those of one tick. The
    // result is what refreshDownloading returns: false when it had no row to name.
    const auto tick = [&] {
        told.clear();
        return model.refreshDownloading();
    };
    EXPECT_FALSE(tick());
    EXPECT_TRUE(told.isEmpty());

    // Few rows between the first and the last: one signal per run.
    for (const int i : { 2, 3, 8 })
        items[i]->setState(QVMediaItem::kDownloading);
    EXPECT_TRUE(tick());
    // Rows 2, 3 and 8 are three of the seven rows from 2 to 8, few enough for separate signals:
    // one for the run 2 to 3, one for 8 alone.
    EXPECT_EQ(told, (QList<std::pair<int, int>> { { 2, 3 }, { 8, 8 } }));

    // Most of them: one range. Row 8 stopped since, and is named once more.
    items[8]->setState(QVMediaItem::kDownloaded);
    for (const int i : { 1, 4, 6 })
        items[i]->setState(QVMediaItem::kDownloading);
    tick();
    // Rows 1, 2, 3, 4 and 6 are running and 8 is named a last time: six of the eight rows from 1
    // to 8, so one range is sent although 5 and 7 have not changed.
    EXPECT_EQ(told, (QList<std::pair<int, int>> { { 1, 8 } }));
    tick();
    // Row 8 had its last mention in the tick before, so the range now ends at 6.
    EXPECT_EQ(told, (QList<std::pair<int, int>> { { 1, 6 } }));

    // Rows 1 to 4 stop: named once more, then row 6 alone, followed by its item when it moves.
    for (const int i : { 1, 2, 3, 4 })
        items[i]->setState(QVMediaItem::kDownloaded);
    tick();
    EXPECT_EQ(told, (QList<std::pair<int, int>> { { 1, 6 } }));
    // This reorders only the test's own list; setItems then gives the model the new order. The
    // running item goes from row 6 to row 9, and the next tick must name it there and not at its
    // old row.
    items.move(6, 9);
    model.setItems(items);
    tick();
    EXPECT_EQ(told, (QList<std::pair<int, int>> { { 9, 9 } }));
    EXPECT_EQ(model.index(9).data(QVShownItemsModel::kStateRole).toInt(), QVMediaItem::kDownloading);
    // No progress was ever set on the item, so a download that has just begun reads as 0.
    EXPECT_EQ(model.index(9).data(QVShownItemsModel::kProgressRole).toDouble(), 0.0);
    // The item has no file and no picture, yet the role still has to give something an image can
    // be made from.
    EXPECT_TRUE(model.index(9).data(QVShownItemsModel::kThumbnailRole).canConvert<QImage>());

    // A download that began and ended between two ticks (a small file on a fast line) is named at the next one,
    // and then no more.
    items[9]->setState(QVMediaItem::kDownloaded);
    // Names row 9 a last time, so that nothing is outstanding before the short download.
    tick();
    items[0]->setState(QVMediaItem::kDownloading);
    items[0]->setState(QVMediaItem::kDownloaded);
    // At both ticks row 0 is not downloading, so comparing states from tick to tick would miss it.
    // The model has to note the start when it happens, and the tick returns true although no
    // download is running any more.
    EXPECT_TRUE(tick());
    EXPECT_EQ(told, (QList<std::pair<int, int>> { { 0, 0 } }));
    EXPECT_FALSE(tick());
}
