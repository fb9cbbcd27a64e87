// The content pane as the list's data source: the columns it lays out per collection, sorting through the
// collection, editing, the live filter with deletes by filtered index, and the rows a drag carries. The real
// registry with the user's own collections; no plug-ins.

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVRequestRouter.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVViewStateDictionary.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/ContentPaneTestKit.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"
#include "views/Commands/QVItemDownloads.h"
#include "views/Controls/QVCustomScroller.h"
#include "views/Controls/QVScrollNotifications.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListColumnSets.h"
#include "views/List/QVListTableModel.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace C = QVContract;
using Sets = QVListColumnSets;
using Pane = QVContentPaneController;

namespace {

// A short row for the item tables below. It holds bare pointers, so the texts must outlive the
// call that reads them.
struct ItemRow {
    const char* id;
    const char* title;
    // The default lets a row leave the state out where a test is only about order or titles.
    int state = QVMediaItem::kNotDownloaded;
};

// Adds item and collection builders to the shared pane fixture. Most tests fill a collection,
// select it and then compare shownIDs(), the order on screen, with keyArray(), the order the
// collection is stored in.
class ListPaneTest : public qvtest::ContentPaneFixture {
protected:
    static QVMediaItemPtr makeItem(const ItemRow& row, int category, const QString& parentKey)
    {
        // Items are built from an info map with the contract's keys. The category decides the kind
        // of item, and the parent key ties it to its collection.
        QVMediaItemPtr item = QVCustomAggregate::createItemFromInfoOfType(
            { { C::kMediaId, QString::fromUtf8(row.id) }, { C::kMediaTitle, QString::fromUtf8(row.title) } }, category,
            parentKey, QString());
        // The map carries only id and title, so the state is set on the finished item.
        item->setState(row.state);
        return item;
    }

    static void fill(const std::shared_ptr<QVAggregate>& collection, std::initializer_list<ItemRow> rows)
    {
        // Items are appended as listed. Until the collection is selected, objectAtIndex()
        // therefore follows the table; after that, the pane has sorted it.
        for (const ItemRow& row : rows)
            collection->addItem(makeItem(row, collection->aggregateCategoryType(), collection->aggregateKey()));
    }

    std::shared_ptr<QVAggregate> library(int itemType) const
    {
        return mRegistry->itemHandler()->defaultAggregateOfTheItemOfType(itemType);
    }

    std::shared_ptr<QVAggregate> ofType(int type) const
    {
        // Returns the first collection of that type, or null when the registry has none, so
        // callers that need one should assert.
        for (const std::shared_ptr<QVAggregate>& aggregate : mRegistry->aggregateList()) {
            if (aggregate->aggregateType() == type)
                return aggregate;
        }
        return nullptr;
    }

    // What the source list posts when the user picks the collection's row; the pane then shows it in the list.
    void select(const std::shared_ptr<QVAggregate>& collection)
    {
        // The view type is set after the selection, so the list is what ends up showing whichever
        // view the collection came with.
        postSelection(collection);
        mPane->setViewType(QVViewType::kListView);
        // A fatal failure in a helper leaves only the helper; the calling test goes on with its
        // own checks.
        ASSERT_EQ(mPane->viewType(), QVViewType::kListView);
    }

    // Reads the pane's rows, which are sorted and filtered, and not the collection itself.
    QStringList shownIDs() const
    {
        QStringList ids;
        for (const QVMediaItemPtr& item : mPane->itemArray())
            ids << item->itemID();
        return ids;
    }

    // A site search whose items b, a and c came in that order with the ranks 3, 2 and 1.
    static std::shared_ptr<QVCustomAggregate> rankedSearch(const QString& key)
    {
        auto search = std::make_shared<QVCustomAggregate>();
        // Must come before fill(), which takes the category and the key for its items from the
        // collection.
        search->initWithInfo({ { kAggrKey, key }, { kAggrType, QVAggregate::kSiteSearchAggregate },
            { kAggrCategory, QVAggregate::kVideoCategory }, { kAggrName, QStringLiteral("cats") } });
        // The three possible orders all differ: b, a, c as they arrived, c, a, b by rank, and a,
        // b, c by name. A check can therefore tell which one was used.
        fill(search, { { "b", "Beta" }, { "a", "alpha" }, { "c", "Gamma" } });
        int rank = 3;
        for (const QVMediaItemPtr& item : search->items())
            item->setItemRank(rank--);
        return search;
    }
};

QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

} // namespace

// ---- sorting ----

TEST_F(ListPaneTest, NamesSortNaturallyStablyAndWithoutRegardToCase)
{
    const auto collection = makeUserCollection(QStringLiteral("Clips"), QVAggregate::kVideoCategory);
    // Two "same" titles in either case keep their order both ways; an empty title comes first ascending.
    fill(collection,
        { { "c10", "Clip 10" }, { "same1", "Same" }, { "c2", "clip 2" }, { "empty", "" }, { "same2", "same" },
            { "c1", "Clip 1" } });
    select(collection);
    EXPECT_EQ(mPane->sortState().sortIdentifier(), Sets::kName);
    // Nobody has clicked yet: selecting the collection is enough to sort it. Clip 2 stands before
    // Clip 10 by number, whatever the case of the C.
    EXPECT_EQ(shownIDs(), strings({ "empty", "c1", "c2", "c10", "same1", "same2" })) << "shown sorted by name";

    mPane->tableViewDidClickTableColumn(Sets::kName); // Name becomes the clicked column, still ascending
    EXPECT_TRUE(mPane->sortState().sortAscending());
    mPane->tableViewDidClickTableColumn(Sets::kName);
    EXPECT_FALSE(mPane->sortState().sortAscending()) << "Name clicked twice flips the order";
    // Not the ascending list read backwards, which would put same2 before same1. The comparison is
    // reversed, and equal titles keep their order.
    EXPECT_EQ(shownIDs(), strings({ "same1", "same2", "c10", "c2", "c1", "empty" }));
}

TEST_F(ListPaneTest, TheRowsAreOrderedByTheProxyInTheOrderTheCollectionIsStoredIn)
{
    const auto collection = makeUserCollection(QStringLiteral("Kept"), QVAggregate::kVideoCategory);
    fill(collection, { { "c10", "Clip 10" }, { "b", "Bird" }, { "c2", "Clip 2" } });
    select(collection);
    QVLiveFilterProxy& rows = mPane->liveFilterProxy();
    EXPECT_EQ(rows.sortTitle(), Sets::kName) << "the list's sort is the proxy's";
    // The first click only adopts Name as the chosen column; the second turns it to descending,
    // the order that the rows and the collection are compared in below.
    mPane->tableViewDidClickTableColumn(Sets::kName);
    mPane->tableViewDidClickTableColumn(Sets::kName);
    ASSERT_FALSE(mPane->sortState().sortAscending());
    // Descending with numbers by value: 10 before 2, and Bird last.
    EXPECT_EQ(shownIDs(), strings({ "c10", "c2", "b" }));
    // The collection keeps the same order: the grid, the players and the saved library go by it.
    EXPECT_EQ(collection->keyArray(), shownIDs());
}

TEST_F(ListPaneTest, OnlyTheSortableColumnsSortAndANewColumnStartsAscending)
{
    const auto collection = makeUserCollection(QStringLiteral("Sizes"), QVAggregate::kVideoCategory);
    fill(collection, { { "a", "A" }, { "b", "B" }, { "c", "C" } });
    // Index 0 is still "a" here because the collection has not been selected and sorted. The sizes
    // are texts, but they are ordered by their number.
    collection->objectAtIndex(0)->setSize(QStringLiteral("30"));
    collection->objectAtIndex(1)->setSize(QStringLiteral("10"));
    // "c" has no size: it counts as 0.
    select(collection);
    // Kept to show that a click on a column that does not sort leaves the rows alone.
    const QStringList byName = shownIDs();
    mPane->tableViewDidClickTableColumn(Sets::kDuration);
    EXPECT_EQ(shownIDs(), byName) << "Duration does not sort";
    // Two clicks bring Name to descending, so that the ascending order under Size proves a fresh
    // start.
    mPane->tableViewDidClickTableColumn(Sets::kName);
    mPane->tableViewDidClickTableColumn(Sets::kName);
    EXPECT_FALSE(mPane->sortState().sortAscending());
    mPane->tableViewDidClickTableColumn(Sets::kSize);
    EXPECT_EQ(mPane->sortState().sortIdentifier(), Sets::kSize);
    EXPECT_TRUE(mPane->sortState().sortAscending());
    // 0, 10 and 30: the item without a size leads instead of being left out.
    EXPECT_EQ(shownIDs(), strings({ "c", "b", "a" }));
}

TEST_F(ListPaneTest, SortingIsRefusedWhileTheLiveFilterIsOn)
{
    const auto collection = makeUserCollection(QStringLiteral("Pets"), QVAggregate::kVideoCategory);
    fill(collection, { { "cat", "Cat video" }, { "dog", "Dog" }, { "concat", "Concatenate" } });
    select(collection);
    // From here until the text is cleared, the rows are only the matches and header clicks are
    // ignored.
    mPane->setFilterText(QStringLiteral("cat"));
    ASSERT_TRUE(mPane->isLiveSearch());
    // "Concatenate" matches by the letters inside it, con-cat-enate, so a match need not begin a
    // word.
    EXPECT_EQ(shownIDs(), strings({ "cat", "concat" })) << "the text anywhere in the title, any case";
    // The stored order is kept as well as the shown one, since a sort could reach the collection
    // without the filtered rows giving it away.
    const QStringList order = collection->keyArray();
    mPane->tableViewDidClickTableColumn(Sets::kName);
    // Without the filter, these two clicks would have ended in descending order.
    mPane->tableViewDidClickTableColumn(Sets::kName);
    EXPECT_TRUE(mPane->sortState().sortAscending());
    EXPECT_EQ(collection->keyArray(), order);
    EXPECT_EQ(shownIDs(), strings({ "cat", "concat" }));
}

// ---- the live filter ----

TEST_F(ListPaneTest, DeletingFromTheFilteredListDeletesExactlyThoseItems)
{
    const auto collection = makeUserCollection(QStringLiteral("Animals"), QVAggregate::kVideoCategory);
    fill(collection,
        { { "a", "Alpaca" }, { "cat", "Cat video" }, { "dog", "Dog" }, { "catalog", "Catalog" },
            { "concat", "Concatenate", QVMediaItem::kDownloading }, { "zebra", "Zebra" } });
    select(collection);
    // Fatal, because the indexes used below only make sense in this order.
    ASSERT_EQ(collection->keyArray(), strings({ "a", "cat", "catalog", "concat", "dog", "zebra" })) << "by name";
    mPane->setFilterText(QStringLiteral("CAT"));
    ASSERT_EQ(shownIDs(), strings({ "cat", "catalog", "concat" }));
    // Counts within the matches: "concat" is the one item under way, and it is among the rows
    // shown.
    EXPECT_EQ(mPane->liveFilter().downloadingCount(), 1);

    // Rows 0 and 2 of the filtered list are the first and third matches, not the collection's rows 0 and 2.
    EXPECT_EQ(mPane->liveFilter().collectionIndexesForIndexes({ 2, 0, 7 }, *collection), (QList<int> { 1, 3 }));
    // The filtered rows are cat, catalog and concat, so 0 and 2 are cat and concat, which stand at
    // 1 and 3 in the collection. In the check just above, row 7 lies past the end and is dropped,
    // and the result comes back sorted although 2 was given before 0. Deleting by the row numbers
    // themselves would have removed "a" and "catalog" instead.
    mPane->liveFilter().deleteIndexes({ 0, 2 }, *collection);
    // "concat" was still downloading and is deleted all the same; its state does not protect it.
    EXPECT_EQ(collection->keyArray(), strings({ "a", "catalog", "dog", "zebra" }));
    EXPECT_EQ(shownIDs(), strings({ "catalog" }));

    // An item whose download was cancelled leaves the filtered list only.
    mPane->removeItemInLiveSearchIsItFromListView(collection->objectAtIndex(1), true);
    EXPECT_TRUE(shownIDs().isEmpty());
    // Index 1 was "catalog", which has left the shown rows; the collection still holds all four.
    EXPECT_EQ(collection->count(), 4);
    mPane->setFilterText(QString());
    EXPECT_FALSE(mPane->isLiveSearch());
    // Clearing the text rebuilds the rows from the collection, so "catalog" is back.
    EXPECT_EQ(mPane->itemCount(), 4);
}

// ---- columns ----

TEST_F(ListPaneTest, EachKindOfCollectionGetsItsColumns)
{
    const auto favourites = ofType(QVAggregate::kFavoriteAggregate);
    // Fatal, because select() needs a real collection.
    ASSERT_NE(favourites, nullptr);
    select(favourites);
    // Read from the pane rather than from Sets, so this proves that the column rules reach the
    // list itself.
    EXPECT_EQ(mPane->shownColumns(),
        (QStringList { Sets::kStateControls, Sets::kName, Sets::kDownloadedOn, Sets::kRating, Sets::kDescription,
            Sets::kSiteInformation }));
    EXPECT_EQ(mPane->headerTitleForColumn(Sets::kDownloadedOn), QStringLiteral("Added to Site on"));

    const auto photos = library(QVMediaItem::kPhotoItem);
    select(photos);
    // A photo library changes both the set and the date title, so nothing of the favourites'
    // layout may linger.
    EXPECT_EQ(mPane->shownColumns(),
        (QStringList { Sets::kStateControls, Sets::kName, Sets::kDownloadedOn, Sets::kDimension, Sets::kRating }));
    EXPECT_EQ(mPane->headerTitleForColumn(Sets::kDownloadedOn), QStringLiteral("Downloaded On"));
}

TEST_F(ListPaneTest, ChosenColumnsAreKeptPerCollectionAndUntickingTheSortColumnSortsByName)
{
    const auto collection = makeUserCollection(QStringLiteral("Chosen"), QVAggregate::kVideoCategory);
    fill(collection, { { "b", "B" }, { "a", "A" }, { "c", "C" } });
    // The sizes go by the table's order, b, a, c, as nothing is sorted yet: b is 1, a is 3, c is
    // 2. Neither direction by size matches the order by name.
    collection->objectAtIndex(0)->setSize(QStringLiteral("1"));
    collection->objectAtIndex(1)->setSize(QStringLiteral("3"));
    collection->objectAtIndex(2)->setSize(QStringLiteral("2"));
    const auto other = makeUserCollection(QStringLiteral("Other"), QVAggregate::kVideoCategory);
    select(collection);

    // selectColumn() takes the header menu's tag and toggles its column: it adds one that is
    // absent and takes away one that is shown.
    mPane->selectColumn(0); // video "Categories" ticked
    mPane->selectColumn(13); // no column
    // Still Categories, so the tag without a column changed nothing; a newly ticked column goes to
    // the right end.
    EXPECT_EQ(mPane->shownColumns().last(), Sets::kCategories);
    mPane->tableViewDidClickTableColumn(Sets::kSize);
    mPane->tableViewDidClickTableColumn(Sets::kSize);
    // 3, 2, 1. The first click chose Size ascending and the second flipped it.
    EXPECT_EQ(shownIDs(), strings({ "a", "c", "b" })) << "by size, descending";

    mPane->selectColumn(5); // video "Size" unticked: it was the sort column
    EXPECT_FALSE(mPane->shownColumns().contains(Sets::kSize));
    // A list must not sort by a column that it no longer shows, so the pane goes back to Name,
    // ascending, although Size was descending.
    EXPECT_EQ(mPane->sortState().sortIdentifier(), Sets::kName);
    EXPECT_TRUE(mPane->sortState().sortAscending());
    // The rows are sorted again at once, without waiting for a click.
    EXPECT_EQ(shownIDs(), strings({ "a", "b", "c" }));
    // Taken before leaving, to compare with both the stored value and what the pane shows after
    // returning.
    const QStringList chosen = mPane->shownColumns();

    select(other); // leaving the collection stores its columns and sort
    // Nothing was stored for the second collection, so it gets the defaults and not the set of the
    // one just left.
    EXPECT_EQ(mPane->shownColumns(), Sets::defaultColumns(QVAggregate::kUserAggregate, QVAggregate::kVideoCategory));
    EXPECT_EQ(UserDefaults::standardUserDefaults()
                  .value(Sets::aggregateColumnsKey(collection->aggregateKey()))
                  .toStringList(),
        chosen);
    select(collection);
    EXPECT_EQ(mPane->shownColumns(), chosen);
}

TEST_F(ListPaneTest, TheStoredSortComesBackWithTheCollection)
{
    const auto collection = makeUserCollection(QStringLiteral("Kept"), QVAggregate::kVideoCategory);
    fill(collection, { { "a", "Apple" }, { "b", "banana" }, { "c", "Cherry" } });
    const auto other = makeUserCollection(QStringLiteral("Elsewhere"), QVAggregate::kVideoCategory);
    select(collection);
    mPane->tableViewDidClickTableColumn(Sets::kName);
    mPane->tableViewDidClickTableColumn(Sets::kName);
    // Moving to another collection is what writes the sort into the view states; up to this point
    // it lives in the pane alone.
    select(other);
    const QVariantMap entry = mPane->viewStates().entry(collection->aggregateKey());
    EXPECT_EQ(entry.value(QVViewStateDictionary::kSortIdentifier).toString(), Sets::kName);
    // 0 stands for descending.
    EXPECT_EQ(entry.value(QVViewStateDictionary::kSortOrder).toInt(), 0);
    // Sorts the collection ascending behind the pane's back. The descending order below can then
    // only come from the stored sort, not from items left in the order they had.
    collection->sortForTheParameterInOrder(Sets::kName, true);
    select(collection);
    EXPECT_FALSE(mPane->sortState().sortAscending());
    EXPECT_EQ(shownIDs(), strings({ "c", "b", "a" }));
}

TEST_F(ListPaneTest, TheColumnsAreStoredWhenTheLiveFilterBegins)
{
    const auto collection = makeUserCollection(QStringLiteral("Typed"), QVAggregate::kVideoCategory);
    fill(collection, { { "a", "A" } });
    select(collection);
    mPane->selectColumn(1); // video "Description"
    // The collection's key plus the suffix for columns, so each collection keeps its own entry.
    const QString key = Sets::aggregateColumnsKey(collection->aggregateKey());
    // Ticking a column changes the pane but stores nothing yet; leaving the collection or starting
    // the filter does.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().value(key).isValid());
    mPane->setFilterText(QStringLiteral("a"));
    // The stored list must be the one with Description in it, that is, the columns as they stood
    // when the text arrived.
    EXPECT_EQ(UserDefaults::standardUserDefaults().value(key).toStringList(), mPane->shownColumns());
}

// ---- downloads ----

namespace {
// Takes the download requests the items queue; nothing is sent.
class QueueingRouter : public QVRequestRouter {
public:
    // Drops the request, so no network is involved and a started item stays in its downloading
    // state until the test cancels it.
    void processRequest(const QVRequestPtr&) override { }
    // Reports the request as taken, as a real queue would.
    bool addRequestToPool(const QVRequestPtr&) override { return true; }
};
} // namespace

// Starts the same download by three routes, each in a new collection, and checks that the
// collection's count goes up by one. A route that counted on its own as well as through the shared
// command would give 2.
TEST_F(ListPaneTest, EachWayToStartADownloadCountsItOnceInItsCollection)
{
    // Set on the class and so shared by all items; it has to be taken out again at the end, or
    // later tests would go on using it.
    QVMediaItem::setRequestRouter(std::make_shared<QueueingRouter>());
    const struct {
        // Also names the collection, which gives each round its own items and a count that starts
        // afresh.
        const char* road;
        // Gets the waiting item. The two menu routes ignore it and act on what is selected in
        // their view.
        std::function<void(const QVMediaItemPtr&)> start;
    } cases[] = {
        { "the list's menu",
            [this](const QVMediaItemPtr&) {
                // Both rows are selected, the downloaded one too, so the command has to pass over
                // what is already on disk.
                mPane->listView()->selectRowIndexes({ 0, 1 }, false);
                mPane->listView()->downloadItems();
            } },
        { "the grid's menu",
            [this](const QVMediaItemPtr&) {
                mPane->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ 0, 1 }, false);
                mPane->thumbnailGrid()->downloadItems();
            } },
        { "the command, given the item twice",
            [](const QVMediaItemPtr& item) {
                // The second entry finds the item already downloading and must not start or count
                // it again.
                QVItemDownloads::startDownloads({ item, item });
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        const auto collection = makeUserCollection(QString::fromUtf8(c.road), QVAggregate::kVideoCategory);
        fill(collection, { { "a", "A" }, { "b", "B", QVMediaItem::kDownloaded } });
        select(collection);
        const QVMediaItemPtr waiting = collection->objectAtIndex(0);
        // Fatal, because the round depends on the waiting item being in row 0, where sorting by
        // title puts it.
        ASSERT_EQ(waiting->itemID(), QStringLiteral("a"));
        c.start(waiting);
        EXPECT_EQ(waiting->state(), QVMediaItem::kDownloading);
        EXPECT_EQ(collection->objectAtIndex(1)->state(), QVMediaItem::kDownloaded) << "a downloaded item stays";
        // One, although two rows were selected or the item was passed twice.
        EXPECT_EQ(collection->initialItemsDownloadingCount(), 1);
        // Ends the download before the next round, so no started item is left behind when the
        // router is removed.
        QVItemDownloads::cancelDownloads({ waiting });
        EXPECT_EQ(waiting->state(), QVMediaItem::kNotDownloaded);
    }
    QVMediaItem::setRequestRouter(nullptr);
}

// ---- values and edits ----

TEST_F(ListPaneTest, ALibraryItemIsRenamedInPlaceAndEachChangeCountedOnce)
{
    const auto videos = library(QVMediaItem::kVideoItem);
    fill(videos, { { "v1", "First", QVMediaItem::kViewed }, { "v2", "Second", QVMediaItem::kNotDownloaded } });
    select(videos);
    // The row is looked up, since the pane sorts the library when it is selected.
    const int row = static_cast<int>(mPane->itemArray().indexOf(videos->objectAtIndex(0)));
    // With just two rows, 0 and 1, the other one is 1 minus this one.
    const int other = 1 - row;
    EXPECT_TRUE(mPane->listView()->tableModel()->shouldEditColumnRow(Sets::kName, row));
    EXPECT_FALSE(mPane->listView()->tableModel()->shouldEditColumnRow(Sets::kName, other)) << "not downloaded";
    // Row 9 does not exist; the model answers no instead of reading past the end. The same row is
    // used below for writing and reading.
    EXPECT_FALSE(mPane->listView()->tableModel()->shouldEditColumnRow(Sets::kName, 9));

    // Only the difference matters, as filling and selecting may have requested saves of their own.
    const int before = mRegistry->autoSaveCount();
    mPane->listView()->tableModel()->setValueForColumnRow(QStringLiteral("Renamed"), Sets::kName, row);
    mPane->listView()->tableModel()->setValueForColumnRow(QStringLiteral("Renamed"), Sets::kName, row);
    mPane->listView()->tableModel()->setValueForColumnRow(QStringLiteral("Notes"), Sets::kDescription, row);
    mPane->listView()->tableModel()->setValueForColumnRow(QStringLiteral("x"), Sets::kName, 9);
    // Four calls, two changes: the new name and the description count, while the repeated name is
    // no change and row 9 has no item.
    EXPECT_EQ(mRegistry->autoSaveCount(), before + 2);
    EXPECT_EQ(
        mPane->listView()->tableModel()->valueForColumnRow(Sets::kName, row).toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(mPane->listView()->tableModel()->valueForColumnRow(Sets::kDescription, row).toString(),
        QStringLiteral("Notes"));
    EXPECT_FALSE(mPane->listView()->tableModel()->valueForColumnRow(Sets::kName, 9).isValid());

    const auto user = makeUserCollection(QStringLiteral("Mine"), QVAggregate::kVideoCategory);
    // The very item that could be renamed in the library, so only the collection can be the reason
    // for the refusal.
    user->addItem(videos->objectAtIndex(0));
    select(user);
    EXPECT_FALSE(mPane->listView()->tableModel()->shouldEditColumnRow(Sets::kName, 0)) << "only in a library";
}

TEST_F(ListPaneTest, OnlyASecondClickOnTheSameRowRenamesIt)
{
    // Plays real mouse clicks on the name cells. A second click arms a rename only if it lands on
    // the row of the first; moving to another row must leave the list itself in charge of the
    // keyboard.
    const auto videos = library(QVMediaItem::kVideoItem);
    fill(videos, { { "v1", "First", QVMediaItem::kViewed }, { "v2", "Second", QVMediaItem::kViewed } });
    select(videos);
    auto* list = qobject_cast<QVListViewClass*>(mPane->getListView());
    ASSERT_NE(list, nullptr);
    const auto clickName = [list](int row) {
        // Found by name, because the position depends on the columns laid out for this collection.
        const int logical = list->tableModel()->columnIndex(Sets::kName);
        const QRect cell = list->visualRect(list->model()->index(row, logical));
        // Sent to the viewport, the widget that receives an item view's mouse events and whose
        // coordinates visualRect() uses.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    };
    const struct {
        const char* what;
        int first;
        int second;
        bool renames;
    } cases[] = {
        { "the same row twice", 1, 1, true },
        { "one row, then another", 0, 1, false },
        { "back to the first row", 1, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        list->clearSelection();
        // Together with the cleared selection this starts each round from nothing; otherwise the
        // last click of one round could pair with the first of the next.
        list->setClickCount(0);
        clickName(c.first);
        clickName(c.second);
        // The last row clicked is the only one selected, whether or not a rename follows.
        EXPECT_EQ(mPane->getSelectedItemIndices(), QList<int> { c.second });
        // The second click does not open the editor at once; it leaves a rename waiting.
        EXPECT_EQ(list->isRenamePending(), c.renames);
        if (!c.renames) {
            EXPECT_FALSE(list->isEditing()) << "Delete would delete the item, not erase the name's text";
            continue;
        }
        // Fires the waiting rename now, so the test does not depend on how long the delay is.
        list->fireRenameNow();
        ASSERT_TRUE(qvtest::waitUntil([&] { return list->isEditing(); }));
        // Item views make their editors children of the viewport, so the open one is found there.
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Escape closes the editor without keeping any text, which leaves the names and rows as
        // they were for the next round.
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_TRUE(qvtest::waitUntil([&] { return !list->isEditing(); }));
    }
}

// ---- drags ----

TEST_F(ListPaneTest, DraggedRowsCarryTheShownItemsTheCollectionLetsGo)
{
    const auto videos = library(QVMediaItem::kVideoItem);
    // Only the two "Gone" titles contain the filter text used below, so the filter picks exactly
    // the items without a file.
    fill(videos,
        { { "v1", "Kept one", QVMediaItem::kViewed }, { "v2", "Gone two", QVMediaItem::kViewed },
            { "v3", "Gone three", QVMediaItem::kDownloaded } });
    const QString kept = mFolder.filePath(QStringLiteral("kept.mp4"));
    QFile file(kept);
    // Opening it for writing creates it; an empty file will do, since only its existence counts
    // here.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    videos->objectAtIndex(0)->setFilePath(kept);
    // Given a path at which nothing is created; the third item gets no path at all. Both count as
    // having no file.
    videos->objectAtIndex(1)->setFilePath(mFolder.filePath(QStringLiteral("gone.mp4")));
    select(videos);
    const QString key = videos->aggregateKey();

    // Filtered: the rows are the shown ones, whose files are all gone.
    mPane->setFilterText(QStringLiteral("gone"));
    // Fatal, because the rows dragged next are 0 and 1 of the filtered list.
    ASSERT_EQ(mPane->itemCount(), 2);
    const QStringList shown = shownIDs();
    // The list carries the collection's key, then a flag, then the ids in shown order. The flag is
    // "1" here, where neither file exists.
    EXPECT_EQ(mPane->tableViewWriteRowsToPasteboard({ 0, 1 }), QStringList({ key, QStringLiteral("1") }) + shown);
    EXPECT_EQ(mPane->listViewDragCount(), 2);
    mPane->setFilterText(QString());
    const QStringList all = shownIDs();
    // With the filter off, the item whose file exists is among the rows, and the flag turns to
    // "0": one present file is enough.
    EXPECT_EQ(mPane->tableViewWriteRowsToPasteboard({ 0, 1, 2 }), QStringList({ key, QStringLiteral("0") }) + all);
    // An empty selection gives an empty list, without even the key, so a caller can take emptiness
    // to mean no drag.
    EXPECT_TRUE(mPane->tableViewWriteRowsToPasteboard({}).isEmpty());
    // The count falls back to 0 rather than keeping the number from the drag before.
    EXPECT_EQ(mPane->listViewDragCount(), 0);

    // A user collection lets nothing go: no drag starts.
    const auto user = makeUserCollection(QStringLiteral("Mine"), QVAggregate::kVideoCategory);
    user->addItem(videos->objectAtIndex(0));
    select(user);
    // The same item could be dragged from the library, so the refusal comes from the collection.
    EXPECT_TRUE(mPane->tableViewWriteRowsToPasteboard({ 0 }).isEmpty());
    EXPECT_EQ(mPane->listViewDragCount(), 0);
}

// ---- arrow keys ----

TEST_F(ListPaneTest, TheArrowKeysMoveTheListSelectionWithinTheRows)
{
    const auto collection = makeUserCollection(QStringLiteral("Keys"), QVAggregate::kVideoCategory);
    fill(collection, { { "a", "A" }, { "b", "B" }, { "c", "C" } });
    select(collection);
    // Despite its name this moves one row up, and selectItemAtBottom() one row down; neither jumps
    // to an end of the list.
    mPane->selectItemAtTop();
    EXPECT_TRUE(mPane->getSelectedItemIndices().isEmpty()) << "up with nothing selected does nothing";
    mPane->selectItemAtBottom();
    EXPECT_EQ(mPane->getSelectedItemIndices(), QList<int> { 0 }) << "down with nothing selected takes the first row";
    mPane->selectItemAtBottom();
    mPane->selectItemAtBottom();
    // Two steps from row 0: 0 to 1 to 2.
    EXPECT_EQ(mPane->getSelectedItemIndices(), QList<int> { 2 });
    mPane->selectItemAtBottom();
    // The selection stays put and does not wrap round to row 0.
    EXPECT_EQ(mPane->getSelectedItemIndices(), QList<int> { 2 }) << "down on the last row does nothing";
    mPane->selectItemAtTop();
    EXPECT_EQ(mPane->getSelectedItemIndices(), QList<int> { 1 });
    // The pane's current item follows the selection; the rest of the window asks for it by this
    // call and not by row.
    EXPECT_EQ(mPane->getMediaItem(), mPane->itemAtIndex(1));
}

// ---- scrollers ----

TEST_F(ListPaneTest, TheListScrollsWithTheImageDrawnScrollers)
{
    const auto collection = makeUserCollection(QStringLiteral("Long"), QVAggregate::kVideoCategory);
    for (int i = 0; i < 80; ++i) {
        // Kept in a named variable because makeItem() is given bare pointers into it; they must
        // stay valid until the item has copied its texts.
        const QByteArray id = QByteArray("clip") + QByteArray::number(i);
        collection->addItem(makeItem(
            { id.constData(), id.constData() }, collection->aggregateCategoryType(), collection->aggregateKey()));
    }
    select(collection);
    QVListViewClass* list = mPane->listView();
    ASSERT_TRUE(list->isVisible());
    // The cast gives null if the list still has Qt's ordinary scroll bar, which is what the next
    // check looks for.
    auto* vertical = qobject_cast<QVCustomScroller*>(list->verticalScrollBar());
    ASSERT_NE(vertical, nullptr) << "the list's vertical scroller is the style's";
    EXPECT_NE(qobject_cast<QVCustomHorizontalScroller*>(list->horizontalScrollBar()), nullptr);
    // Visibility and the range of the scroll bar depend on a window that is really on screen and
    // laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vertical->window()));
    ASSERT_TRUE(vertical->isVisible());
    // With a maximum of 0, scrolling to the end and to the start would both give 0, and the checks
    // below would prove nothing.
    ASSERT_GT(vertical->maximum(), 0) << "80 rows overflow the list";

    // The scroller follows the list...
    list->scrollToIndex(79);
    EXPECT_EQ(vertical->value(), vertical->maximum());
    list->scrollToIndex(0);
    EXPECT_EQ(vertical->value(), 0);

    // ...and the list follows the scroller, which tells of the scrolling as the grid's does.
    QStringList told;
    // Declared after the list that the observers write to, so it is destroyed before it. The
    // observers are registered with this object as their context.
    QObject context;
    for (const QString& name : { QString(k_QVScrollStartNotification), QString(k_QVScrollStopNotification) }) {
        NotificationCenter::defaultCenter().addObserver(
            name, {},
            [&told, vertical](const QVNotification& notification) {
                // Other scrollers may post under the same names, so only messages about this one
                // are kept.
                if (notification.object.value<QObject*>() == vertical)
                    told.append(notification.name);
            },
            &context);
    }
    // The arrow's place is asked of the scroller itself, since it depends on how the scroller is
    // drawn and laid out.
    const QPoint downArrow = QVCustomScroller::partRect(*vertical, QStyle::SC_ScrollBarAddLine).center();
    // Press and release are sent separately, to go through both ends of a scroll: the start and
    // the stop.
    QTest::mousePress(vertical, Qt::LeftButton, {}, downArrow);
    QTest::mouseRelease(vertical, Qt::LeftButton, {}, downArrow);
    EXPECT_GT(vertical->value(), 0);
    // rowAt(0) is the row at the top edge of the viewport; above 0 it means that the rows moved,
    // and not just the scroller's own value.
    EXPECT_GT(list->rowAt(0), 0) << "the list did not move with its scroller";
    // Waits for both messages, as the stop need not have arrived by the time the button is
    // released.
    EXPECT_TRUE(QTest::qWaitFor([&] { return told.size() == 2; }));
    // Compares the whole list, so a doubled start or a stop that came first would fail as well.
    EXPECT_EQ(told, QStringList({ QString(k_QVScrollStartNotification), QString(k_QVScrollStopNotification) }));
}

TEST_F(ListPaneTest, ASearchPageSortsItsOwnItems)
{
    const auto search = rankedSearch(QStringLiteral("AggregateSearch"));
    // Opens the search as a page of its own, by the call made when a search has created its
    // collection.
    mPane->aggregateDidCreateForSearch(search);
    // Fatal, because in any other mode the pane would not be showing a page and the orders below
    // would mean something else.
    ASSERT_EQ(mPane->itemListMode(), Pane::kSearchPage);
    ASSERT_EQ(mPane->viewType(), QVViewType::kListView);
    EXPECT_EQ(shownIDs(), strings({ "c", "a", "b" })) << "a page comes in rank order";

    mPane->tableViewDidClickTableColumn(Sets::kName);
    // The first click on Name is enough to leave the rank order, even though Name is what a new
    // sort state starts with.
    EXPECT_EQ(shownIDs(), strings({ "a", "b", "c" }));
    mPane->tableViewDidClickTableColumn(Sets::kName);
    EXPECT_EQ(shownIDs(), strings({ "c", "b", "a" }));
    // A click on the header sorts the search itself, not just the page, so its stored order
    // changes too.
    EXPECT_EQ(search->keyArray(), strings({ "c", "b", "a" }));
}

TEST_F(ListPaneTest, ASearchPageShowsInRankOrderWhileTheSearchKeepsItsOwn)
{
    // Same items and ranks as the test before, but nobody clicks; this pins down what merely
    // showing the page may do.
    const auto search = rankedSearch(QStringLiteral("AggregateRanked"));
    mPane->aggregateDidCreateForSearch(search);
    ASSERT_EQ(mPane->itemListMode(), Pane::kSearchPage);
    EXPECT_EQ(shownIDs(), strings({ "c", "a", "b" })) << "a page comes in rank order";
    // Rank order belongs to the page. If opening it reordered the search, the order of arrival
    // would be lost before the user had asked for any sort.
    EXPECT_EQ(search->keyArray(), strings({ "b", "a", "c" })) << "the search keeps the order its items came in";
}
