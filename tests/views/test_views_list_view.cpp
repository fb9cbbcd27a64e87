// The list view over a content pane that answers as the main window's does: columns and the header menu, sorting
// through the header, the selection across reloads, rename after a pause, rating clicks, the download menu, keys
// and the title cell's Download button.
#include "GridTestKit.h"
#include "ListTestKit.h"
#include "core/QVItemHandlerInterface.h"
#include "core/QVVideoItem.h"
#include "platform/SoundPlayer.h"
#include "platform/UserDefaults.h"
#include "support/ImageDiff.h"
#include "support/TestUtil.h"
#include "views/List/QVListTableModel.h"
#include "views/List/QVListViewClass.h"
#include "views/List/QVRatingLevelIndicatorCell.h"
#include "views/List/QVTextImageCell.h"
#include "views/QVViewType.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using listtest::ListPane;

namespace {

using ItemPtr = FakeContentPane::ItemPtr;

// The string is passed twice, as identifier and as title, so a test can look up an item's values
// in the pane and recognise its row in the list by one name. The state is a plain number because
// the tables below drive it through values such as 0, 1, 3 and 4.
ItemPtr makeItem(const QString& id, int state, int type = QVMediaItem::kVideoItem)
{
    ItemPtr item = gridtest::siteItem(id, type, {}, id);
    item->setState(state);
    return item;
}

// The downloading collection as the membership rules keep it: an ended download leaves it.
class LeavingHandler : public QVItemHandlerInterface {
public:
    // The handler keeps a reference to the pane and owns nothing, so it has to be taken out of the
    // shared handler slot before the pane goes away.
    explicit LeavingHandler(FakeContentPane& pane)
        : mPane(pane)
    {
    }
    void addItemToDownloading(const std::shared_ptr<QVMediaItem>&) override { }
    void itemDidFinishDownload(const std::shared_ptr<QVMediaItem>&) override { }
    // Shared pointers compare by object, so this drops exactly the item that ended, even if
    // another has the same title. The pane's list gets shorter during the call, which is what a
    // loop over selected rows has to cope with.
    void removeItemFromDefaults(const std::shared_ptr<QVMediaItem>& item) override { mPane.mItems.removeAll(item); }
    void downloadOfTheItemIsPaused(const std::shared_ptr<QVMediaItem>&) override { }
    void downloadOfTheItemIsResumed(const std::shared_ptr<QVMediaItem>&) override { }
    void downloadedItemIsViewed(const std::shared_ptr<QVMediaItem>&) override { }
    void itemIsMarkedAsUnviewed(const std::shared_ptr<QVMediaItem>&) override { }

private:
    FakeContentPane& mPane;
};

// Every test gets a fresh router, pane and list. A test picks a collection, calls show() to build
// the list over the pane, acts through mouse, keys or direct calls, and then reads either the
// list's own state or the calls the pane recorded.
class ListView : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundPlayer::setShared(nullptr);
        // The starting collection is the site listing. A test about another collection sets it
        // again, usually before show(), so that the first reload already runs under the right
        // rules.
        mPane.setCollection(QVAggregate::kSiteListingAggregate);
    }

    // Shows these items (named by their identifiers) in a list of the given size.
    void show(const QList<ItemPtr>& items, QSize size = QSize(700, 300))
    {
        // The items go into the pane first and reload() comes last, once the list is attached,
        // sized and focused, so that its rows are laid out before a test asks for cell positions.
        mPane.mItems = items;
        // A second show() in the same test replaces the list, so menus, models and editors taken
        // from the earlier one are gone, and so is its network status. The table-driven tests rely
        // on this for a clean list per case.
        mList = std::make_unique<QVListViewClass>(mPane);
        mPane.attach(mList.get());
        mPane.mState.viewType = QVViewType::kListView;
        mList->resize(size);
        mList->show();
        mList->activateWindow();
        // Key presses and the rename editor need an active window. A failed assertion leaves this
        // helper alone, not the calling test, and then the focus and reload steps are skipped.
        ASSERT_TRUE(QTest::qWaitForWindowActive(mList.get()));
        mList->setFocus();
        mList->reload();
    }

    // The limits stretch to take in the requested width: 150 gives a range of 65 to 250, while a
    // width of 40 would lower the minimum to 40 and one of 300 would raise the maximum to 300.
    QVListColumn column(const QString& identifier, QVListColumn::Cell cell = QVListColumn::kTextCell, int width = 150)
    {
        QVListColumn c;
        c.identifier = identifier;
        c.cell = cell;
        c.width = width;
        c.minWidth = std::min(65, width);
        c.maxWidth = std::max(250, width);
        return c;
    }

    // Titles are read through the model row by row, so they come in the order on display after a
    // sort. Index 1 is the "Name" column, which stays second because the first two columns are
    // pinned.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (int row = 0; row < mList->count(); ++row)
            titles << mList->model()->index(row, 1).data().toString();
        return titles;
    }

    // The model knows a column by its logical index, and visualRect turns that into the place
    // where the column is now shown, in viewport coordinates. Clicks and menu points must
    // therefore go to the viewport.
    QPoint cellCentre(int row, const QString& identifier) const
    {
        const int logical = mList->tableModel()->columnIndex(identifier);
        return mList->visualRect(mList->model()->index(row, logical)).center();
    }

    // The offset counts from the cell's top left corner. A zero offset is a null point and means
    // the centre, so the exact corner cannot be asked for.
    void clickCell(int row, const QString& identifier, QPoint offset = {})
    {
        const int logical = mList->tableModel()->columnIndex(identifier);
        const QRect rect = mList->visualRect(mList->model()->index(row, logical));
        const QPoint at = offset.isNull() ? rect.center() : rect.topLeft() + offset;
        QTest::mouseClick(mList->viewport(), Qt::LeftButton, {}, at);
    }

    // The click lands in the middle of the section, away from the edges where a header starts
    // resizing: a 120 pixel column is hit 60 pixels from its left side. The viewport position
    // already allows for sideways scrolling.
    void clickHeader(const QString& identifier)
    {
        QHeaderView* header = mList->horizontalHeader();
        const int logical = mList->tableModel()->columnIndex(identifier);
        const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, 8);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // A null menu gives an empty list, so a table row can state "no menu" as an empty list of
    // entries and be compared like the others.
    static QStringList titlesOf(const QMenu* menu)
    {
        QStringList titles;
        if (menu) {
            for (const QAction* action : menu->actions())
                titles << action->text();
        }
        return titles;
    }

    gridtest::RouterScope mRouter; // downloads are queued and counted, never sent
    ListPane mPane;
    // Declared after the pane, so it is destroyed first, while the pane it was built on still
    // exists.
    std::unique_ptr<QVListViewClass> mList;
};

TEST_F(ListView, TheFirstTwoColumnsStayInFront)
{
    show({ makeItem(QStringLiteral("a"), 0) });
    for (const QString& id : { QStringLiteral("Downloaded On"), QStringLiteral("Size"), QStringLiteral("Rating") })
        mList->addTableColumn(column(id));
    const QStringList start = mList->tableColumnIdentifiers();
    ASSERT_EQ(start,
        (QStringList { QStringLiteral("State Controls"), QStringLiteral("Name"), QStringLiteral("Downloaded On"),
            QStringLiteral("Size"), QStringLiteral("Rating") }));

    // The moves run one after another on the same list. The first three must end in the starting
    // order, so the fourth starts from it too: "Rating" goes from 4 to 2 and pushes "Downloaded
    // On" and "Size" one place to the right.
    const struct {
        int from;
        int to;
        QStringList expected;
    } moves[] = {
        { 1, 4, start }, // "Name" dragged away comes back
        { 4, 0, start }, // "Rating" dropped in front goes back
        { 0, 3, start },
        { 4, 2,
            { QStringLiteral("State Controls"), QStringLiteral("Name"), QStringLiteral("Rating"),
                QStringLiteral("Downloaded On"), QStringLiteral("Size") } },
    };
    for (const auto& move : moves) {
        mList->moveTableColumn(move.from, move.to);
        EXPECT_EQ(mList->tableColumnIdentifiers(), move.expected) << move.from << "->" << move.to;
    }
    mList->removeColumnsAfterPinned();
    EXPECT_EQ(mList->tableColumnIdentifiers(), start.mid(0, 2));
    // Asking for a pinned column by name must be ignored, just as the bulk removal above left both
    // of them in place.
    mList->removeTableColumn(QStringLiteral("Name"));
    EXPECT_TRUE(mList->hasTableColumn(QStringLiteral("Name"))) << "the pinned columns are the list's own";
}

// Follows one menu entry both ways: triggering an unchecked title adds its column through the
// pane, triggering a checked one removes it, and the check marks must keep up with the columns
// each time.
TEST_F(ListView, TheHeaderMenuChoosesColumns)
{
    mPane.setCollection(QVAggregate::kDefaultAggregate);
    show({ makeItem(QStringLiteral("a"), 3) });
    mList->addTableColumn(column(QStringLiteral("Downloaded On")));
    mList->updateTheColumnListMenu();
    QMenu* menu = mList->headerMenu();
    ASSERT_EQ(menu, mList->videoColumnListMenu());
    EXPECT_EQ(titlesOf(menu),
        (QStringList { QStringLiteral("Categories"), QStringLiteral("Description"), QStringLiteral("Downloaded On"),
            QStringLiteral("Duration"), QStringLiteral("Rating"), QStringLiteral("Size"),
            QStringLiteral("Site Information"), QStringLiteral("Time Remaining") }));
    // Looks the action up by title on every use, so a menu refilled after a trigger is read
    // afresh. A missing title gives null, which the callers do not test for; the full list of
    // titles has just been checked above.
    const auto item = [&](const QString& title) {
        for (QAction* action : menu->actions()) {
            if (action->text() == title)
                return action;
        }
        return static_cast<QAction*>(nullptr);
    };
    EXPECT_TRUE(item(QStringLiteral("Downloaded On"))->isChecked());
    EXPECT_FALSE(item(QStringLiteral("Description"))->isChecked());

    item(QStringLiteral("Description"))->trigger();
    item(QStringLiteral("Site Information"))->trigger();
    // The pane is told the entry's number, not its title: 1 for "Description" and 15 for "Site
    // Information" in this menu.
    EXPECT_EQ(mPane.mCalls.filter(QStringLiteral("selectColumn:")),
        (QStringList { QStringLiteral("selectColumn:1"), QStringLiteral("selectColumn:15") }));
    // New columns are appended in the order they were chosen, after "Downloaded On", and not in
    // the alphabetical order of the menu. The first two entries are skipped because they are the
    // pinned columns.
    EXPECT_EQ(mList->tableColumnIdentifiers().mid(2),
        (QStringList {
            QStringLiteral("Downloaded On"), QStringLiteral("Description"), QStringLiteral("Site Information") }));
    EXPECT_TRUE(item(QStringLiteral("Description"))->isChecked());
    EXPECT_TRUE(item(QStringLiteral("Site Information"))->isChecked());

    item(QStringLiteral("Downloaded On"))->trigger();
    EXPECT_FALSE(mList->hasTableColumn(QStringLiteral("Downloaded On")));
    EXPECT_FALSE(item(QStringLiteral("Downloaded On"))->isChecked());
    EXPECT_EQ(mList->tableColumnIdentifiers().mid(0, 2),
        (QStringList { QStringLiteral("State Controls"), QStringLiteral("Name") }));
}

TEST_F(ListView, EachCollectionGetsItsHeaderMenu)
{
    show({ makeItem(QStringLiteral("a"), 0) });
    // The menu pointers are taken once, before any case runs, so the list has to change its two
    // menus in place when the collection changes. Category 0 goes with the video menu and 1 with
    // the photo menu, while the last four collections have no header menu at all.
    const struct {
        int type;
        int category;
        QMenu* menu;
        QString dateTitle;
        bool siteItem;
    } cases[] = {
        { QVAggregate::kSiteListingAggregate, 0, mList->videoColumnListMenu(), QStringLiteral("Added to Site on"),
            false },
        { QVAggregate::kSiteSearchAggregate, 1, mList->photoColumnListMenu(), QStringLiteral("Added to Site on"),
            true },
        { QVAggregate::kDefaultAggregate, 1, mList->photoColumnListMenu(), QStringLiteral("Downloaded On"), true },
        { QVAggregate::kTrashAggregate, 0, nullptr, {}, false },
        { QVAggregate::kBurnAggregate, 0, nullptr, {}, false },
        { QVAggregate::kDownloadingAggregate, 0, nullptr, {}, false },
        { QVAggregate::kFavoriteAggregate, 1, nullptr, {}, false },
    };
    for (const auto& c : cases) {
        mPane.setCollection(c.type, c.category);
        mList->updateTheColumnListMenu();
        EXPECT_EQ(mList->headerMenu(), c.menu) << c.type;
        if (!c.menu)
            continue;
        // The date entry keeps the third place under both titles. "Added to Site on" would come
        // first by alphabet, so it is the text that changes and not the position.
        EXPECT_EQ(c.menu->actions().value(2)->text(), c.dateTitle) << c.type;
        EXPECT_EQ(titlesOf(c.menu).contains(QStringLiteral("Site Information")), c.siteItem) << c.type;
    }
    // The photo menu was last shown for the library case. The four cases after it had no header
    // menu, and the entry must still be there.
    const QList<QAction*> photo = mList->photoColumnListMenu()->actions();
    const auto siteTag = std::find_if(photo.begin(), photo.end(),
        [](const QAction* action) { return action->text() == QStringLiteral("Site Information"); });
    ASSERT_NE(siteTag, photo.end());
    // The same title carries 14 here and 15 in the video menu, so code that handles the choice has
    // to know which menu it came from.
    EXPECT_EQ((*siteTag)->data().toInt(), 14);
}

// Each click goes from the header to the pane, which sorts its items, and the list then shows the
// new order, the arrow and the moved selection. The values differ between the three items in every
// column, so no order depends on how ties are broken.
TEST_F(ListView, SortsByEachColumnThroughTheHeader)
{
    QList<ItemPtr> items;
    const QStringList names { QStringLiteral("Cherry"), QStringLiteral("Apple"), QStringLiteral("Banana") };
    for (const QString& name : names)
        items << makeItem(name, 0);
    mPane.mValues = {
        { QStringLiteral("Cherry"),
            { { QStringLiteral("Size"), 20 }, { QStringLiteral("Rating"), 1 },
                { QStringLiteral("Downloaded On"), QStringLiteral("2020-03-01") },
                { QStringLiteral("Format"), QStringLiteral("b") },
                { QStringLiteral("Site Information"), QStringLiteral("Zed") },
                { QStringLiteral("Duration"), QStringLiteral("01:00") } } },
        { QStringLiteral("Apple"),
            { { QStringLiteral("Size"), 30 }, { QStringLiteral("Rating"), 5 },
                { QStringLiteral("Downloaded On"), QStringLiteral("2021-01-01") },
                { QStringLiteral("Format"), QStringLiteral("c") },
                { QStringLiteral("Site Information"), QStringLiteral("Alpha") },
                { QStringLiteral("Duration"), QStringLiteral("03:00") } } },
        { QStringLiteral("Banana"),
            { { QStringLiteral("Size"), 10 }, { QStringLiteral("Rating"), 3 },
                { QStringLiteral("Downloaded On"), QStringLiteral("2019-05-05") },
                { QStringLiteral("Format"), QStringLiteral("a") },
                { QStringLiteral("Site Information"), QStringLiteral("Mid") },
                { QStringLiteral("Duration"), QStringLiteral("02:00") } } },
    };
    // The six added columns take 720 pixels of the 1200, which leaves 480 for the pinned two. A
    // header section outside the viewport could not be clicked.
    show(items, QSize(1200, 300));
    for (const QString& id : { QStringLiteral("Size"), QStringLiteral("Rating"), QStringLiteral("Downloaded On"),
             QStringLiteral("Format"), QStringLiteral("Site Information"), QStringLiteral("Duration") })
        mList->addTableColumn(column(id, QVListColumn::kTextCell, 120));
    mList->selectIndexes({ 1 }); // "Apple" stays selected wherever the sort puts it

    const struct {
        QString column;
        QStringList descending; // after the first click
    } cases[] = {
        { QStringLiteral("Name"), { QStringLiteral("Cherry"), QStringLiteral("Banana"), QStringLiteral("Apple") } },
        { QStringLiteral("Size"), { QStringLiteral("Apple"), QStringLiteral("Cherry"), QStringLiteral("Banana") } },
        { QStringLiteral("Rating"), { QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Cherry") } },
        { QStringLiteral("Downloaded On"),
            { QStringLiteral("Apple"), QStringLiteral("Cherry"), QStringLiteral("Banana") } },
        { QStringLiteral("Format"), { QStringLiteral("Apple"), QStringLiteral("Cherry"), QStringLiteral("Banana") } },
        { QStringLiteral("Site Information"),
            { QStringLiteral("Cherry"), QStringLiteral("Banana"), QStringLiteral("Apple") } },
    };
    for (const auto& c : cases) {
        // Forgets the column the pane last sorted by, so the first click counts as a new column
        // and sorts descending, and the second one turns the order round.
        mPane.mSortIdentifier.clear();
        clickHeader(c.column);
        EXPECT_EQ(shownTitles(), c.descending) << c.column.toStdString();
        EXPECT_EQ(mList->sortIndicatorColumn(), c.column);
        EXPECT_FALSE(mList->sortIndicatorAscending());
        clickHeader(c.column);
        // With no equal values the ascending order is the exact reverse. For "Size" the values 30,
        // 20 and 10 give Apple, Cherry, Banana, then Banana, Cherry, Apple, and the selected Apple
        // moves from row 0 to row 2.
        QStringList ascending = c.descending;
        std::reverse(ascending.begin(), ascending.end());
        EXPECT_EQ(shownTitles(), ascending) << c.column.toStdString() << " clicked twice";
        EXPECT_TRUE(mList->sortIndicatorAscending());
        EXPECT_EQ(mList->selectedRows(), QList<int> { int(ascending.indexOf(QStringLiteral("Apple"))) })
            << "the selection follows its item";
    }
    // A column the pane does not sort by leaves rows and arrow as they were.
    const QStringList before = shownTitles();
    clickHeader(QStringLiteral("Duration"));
    // The pane does hear of the click. Leaving the order alone is its decision, and the list must
    // not move the arrow before the pane has sorted.
    EXPECT_EQ(mPane.mCalls.last(), QStringLiteral("didClickTableColumn:Duration"));
    EXPECT_EQ(shownTitles(), before);
    EXPECT_EQ(mList->sortIndicatorColumn(), QStringLiteral("Site Information"));
}

// Rows are only positions, so a reload has to carry the selection over by item and report it to
// the pane only if the row numbers changed.
TEST_F(ListView, TheSelectionSurvivesAReload)
{
    QList<ItemPtr> items;
    for (int i = 0; i < 6; ++i)
        items << makeItem(QStringLiteral("i%1").arg(i), 0);
    show(items);
    mList->selectRowIndexes({ 1, 3, 4 }, false);
    EXPECT_EQ(mPane.mSelectedIndices, (QList<int> { 1, 3, 4 })) << "the pane heard of the selection";

    // The collection changed under the list: a new item in front, one selected item gone.
    mPane.mItems.prepend(makeItem(QStringLiteral("new"), 0));
    // After the prepend the order is new, i0, i1, i2, i3, i4, i5, so index 5 is i4. What remains
    // is new, i0, i1, i2, i3, i5, which puts the selected i1 at row 2 and i3 at row 4.
    mPane.mItems.removeAt(5); // i4
    // Counting first makes the check below exact: one report of the new rows, neither none nor
    // two.
    const int heard = mPane.callCount(QStringLiteral("tableViewSelectionDidChange:2,4"));
    mList->reload();
    EXPECT_EQ(mList->count(), 6);
    EXPECT_EQ(mList->selectedRows(), (QList<int> { 2, 4 }));
    EXPECT_EQ(mPane.callCount(QStringLiteral("tableViewSelectionDidChange:2,4")), heard + 1);

    // A plain reload keeps rows and says nothing.
    const qsizetype calls = mPane.mCalls.size();
    mList->reload();
    EXPECT_EQ(mList->selectedRows(), (QList<int> { 2, 4 }));
    EXPECT_EQ(mPane.mCalls.size(), calls);
}

TEST_F(ListView, RenameStartsHalfASecondAfterASecondSingleClick)
{
    const struct {
        int type;
        bool renames;
    } cases[] = {
        { QVAggregate::kDefaultAggregate, true },
        { QVAggregate::kSiteSearchAggregate, false },
    };
    // Both collections get the same two clicks. The first selects the row and must not start the
    // wait; the second, on a row already selected, starts it in the library but not in the site
    // search.
    for (const auto& c : cases) {
        mPane.setCollection(c.type);
        show({ makeItem(QStringLiteral("a"), QVMediaItem::kViewed), makeItem(QStringLiteral("b"), 3) });
        clickCell(1, QStringLiteral("Name")); // selects the row
        EXPECT_FALSE(mList->isRenamePending());
        clickCell(1, QStringLiteral("Name"));
        EXPECT_EQ(mList->isRenamePending(), c.renames) << c.type;
        if (!c.renames)
            continue;
        EXPECT_EQ(mList->clickCount(), 0);
        // The pause runs on the event loop, so the test waits for the editor to open instead of
        // sleeping for a fixed time.
        EXPECT_TRUE(qvtest::waitUntil([&] { return mList->isEditing(); }));
        EXPECT_EQ(mList->currentIndex().row(), 1);
        // Item views make their editor a child of the viewport, which is how it is found here
        // without help from the list.
        auto* editor = mList->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->selectedText(), QStringLiteral("b")) << "the title is selected for typing over";
        // The spy has to be in place before Return is pressed, or the signal that carries the item
        // and the column name would be missed.
        QSignalSpy edited(mList->tableModel(), &QVListTableModel::itemEdited);
        editor->setText(QStringLiteral("Renamed"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text over once control returns to the event loop.
        EXPECT_TRUE(qvtest::waitUntil([&] { return edited.count() == 1; }));
        ASSERT_EQ(edited.count(), 1);
        EXPECT_EQ(edited.at(0).at(0).value<ItemPtr>(), mPane.mItems[1]);
        EXPECT_EQ(edited.at(0).at(1).toString(), QStringLiteral("Name"));
        EXPECT_EQ(mPane.mItems[1]->titleForDisplay(), QStringLiteral("Renamed"));
    }
}

TEST_F(ListView, ARatingClickOnASelectedRowSetsTheZone)
{
    mPane.setCollection(QVAggregate::kDefaultAggregate);
    show({ makeItem(QStringLiteral("a"), 3), makeItem(QStringLiteral("b"), 3) });
    QVListColumn rating = column(QStringLiteral("Rating"), QVListColumn::kRatingCell, 65);
    // Both limits are pinned to 65. The helper would allow up to 250, and the pixel positions
    // below only mean something at a known width.
    rating.maxWidth = 65;
    rating.minWidth = 65;
    mList->addTableColumn(rating);
    mPane.mItems[0]->setRating(4);

    // At x = 2 a rating click would set 0, so a rating that is still 4 proves that this first
    // click did no more than select.
    clickCell(0, QStringLiteral("Rating"), QPoint(2, 5));
    EXPECT_EQ(mPane.mItems[0]->rating(), 4) << "the click only selected the row";
    // All clicks go to one item on a row that stays selected, so each case starts from the rating
    // the case before it left. The change from 3 to 4 falls between x = 38 and x = 39.
    const struct {
        int x;
        double rating;
    } cases[] = { { 2, 0 }, { 6, 1 }, { 14, 2 }, { 38, 3 }, { 39, 4 }, { 60, 5 }, { 64, 5 } };
    for (const auto& c : cases) {
        clickCell(0, QStringLiteral("Rating"), QPoint(c.x, 5));
        EXPECT_EQ(mPane.mItems[0]->rating(), c.rating) << c.x;
    }
    // The zone function is tried alone with exact borders: at width 64 the value 1 starts at 5 and
    // 2 starts at 12. A result of 0 is a real rating of none, while -1 means that the point hits
    // no zone, as past the right end or in a cell only 4 wide.
    const struct {
        qreal x;
        qreal width;
        int rating;
    } zones[]
        = { { 4.9, 64, 0 }, { 5, 64, 1 }, { 11, 64, 1 }, { 12, 64, 2 }, { 59, 64, 5 }, { 62, 64, -1 }, { 1, 4, -1 } };
    for (const auto& z : zones)
        EXPECT_EQ(QVRatingLevelIndicatorCell::ratingForClick(z.x, z.width), z.rating) << z.x << "/" << z.width;
}

TEST_F(ListView, TheDownloadMenuFollowsTheSelectedStates)
{
    // The entries depend on the set of states, not on how many rows have them: states 0 and 1
    // together give both entries, 0 twice gives one. State 3 gives nothing in the site listing but
    // "Stop Download" in the downloading collection.
    const struct {
        int type;
        QList<int> states;
        bool network;
        QStringList entries; // empty: no menu
    } cases[] = {
        { QVAggregate::kSiteListingAggregate, { 0 }, true, { QStringLiteral("Download") } },
        { QVAggregate::kSiteListingAggregate, { 1 }, true, { QStringLiteral("Stop Download") } },
        { QVAggregate::kSiteListingAggregate, { 3 }, true, {} },
        { QVAggregate::kSiteListingAggregate, { 0 }, false, {} },
        { QVAggregate::kSiteListingAggregate, { 0, 1 }, true,
            { QStringLiteral("Download"), QStringLiteral("Stop Download") } },
        { QVAggregate::kSiteListingAggregate, { 0, 0 }, true, { QStringLiteral("Download") } },
        { QVAggregate::kSiteListingAggregate, { 1, 2 }, true, { QStringLiteral("Stop Download") } },
        { QVAggregate::kSiteListingAggregate, { 3, 4 }, true, {} },
        { QVAggregate::kDownloadingAggregate, { 3 }, true, { QStringLiteral("Stop Download") } },
        { QVAggregate::kFavoriteAggregate, { 0 }, true, { QStringLiteral("Download") } },
        { QVAggregate::kDefaultAggregate, { 3 }, true, {} }, // the item menu's place
        { QVAggregate::kTrashAggregate, { 0 }, true, {} },
    };
    for (const auto& c : cases) {
        mPane.setCollection(c.type);
        QList<ItemPtr> items;
        for (int i = 0; i < c.states.size(); ++i)
            items << makeItem(QStringLiteral("m%1").arg(i), c.states[i]);
        show(items);
        // The status belongs to the list just built by show(), so an offline case does not carry
        // over into the next one.
        if (!c.network)
            mList->setNetWorkStatusToNotPresent();
        // Cuts the row list to the number of states: one state selects row 0, two select rows 0
        // and 1. The menu point below is on row 0, inside the selection, so the whole selection is
        // kept.
        mList->selectRowIndexes(QList<int> { 0, 1 }.mid(0, c.states.size()), false);
        const QMenu* menu = mList->menuForPoint(cellCentre(0, QStringLiteral("Name")));
        EXPECT_EQ(titlesOf(menu), c.entries) << c.type << " " << c.states.size() << (c.network ? "" : " offline");
    }

    // A right click on an unselected row selects only it; below the rows everything is deselected.
    mPane.setCollection(QVAggregate::kSiteListingAggregate);
    show({ makeItem(QStringLiteral("x"), 0), makeItem(QStringLiteral("y"), 0) });
    mList->selectRowIndexes({ 0 }, false);
    EXPECT_NE(mList->menuForPoint(cellCentre(1, QStringLiteral("Name"))), nullptr);
    EXPECT_EQ(mList->selectedRows(), QList<int> { 1 });
    // Two rows do not reach down to y = 250 in a list 300 high, so this point is on no item.
    EXPECT_EQ(mList->menuForPoint(QPoint(20, 250)), nullptr);
    EXPECT_TRUE(mList->selectedRows().isEmpty());
}

// Runs both menu actions directly on a mixed selection: downloading has to pass over the item that
// is already viewed, and stopping has to reach every selected download although the collection
// shrinks under it.
TEST_F(ListView, DownloadAndStopFromTheMenu)
{
    show({ makeItem(QStringLiteral("a"), 0), makeItem(QStringLiteral("b"), 4), makeItem(QStringLiteral("c"), 0) });
    mList->selectRowIndexes({ 0, 1, 2 }, false);
    mList->downloadItems();
    EXPECT_EQ(mRouter.router->otherRequests, 2) << "one download per new item";
    EXPECT_EQ(mPane.mItems[0]->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(mPane.mItems[1]->state(), QVMediaItem::kViewed);

    // In the downloading collection every cancel takes its row away; all selected downloads still stop.
    mPane.setCollection(QVAggregate::kDownloadingAggregate);
    // The handler slot is shared by the whole program and this handler refers to the fixture's
    // pane, so it is cleared again right after the stop, before any check.
    QVItemHandlerInterface::setItemHandler(std::make_shared<LeavingHandler>(mPane));
    mList->selectRowIndexes({ 0, 2 }, false);
    // The items are held here because their rows vanish. Once row 0 is removed, the former row 2
    // sits at index 1 and index 2 no longer exists, so a stop that read row numbers as it went
    // would miss the last item.
    const ItemPtr first = mPane.mItems[0];
    const ItemPtr last = mPane.mItems[2];
    mList->stopDownloadItems();
    QVItemHandlerInterface::setItemHandler(nullptr);
    EXPECT_EQ(first->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(last->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(mPane.mItems.size(), 1);
}

// Keys go to the list itself. Some it handles alone, such as moving the selection, and others it
// passes to the pane, where the recorded call shows what was asked for.
TEST_F(ListView, KeysActOnThePaneAndArrowsSideways)
{
    QList<ItemPtr> items;
    for (int i = 0; i < 4; ++i)
        items << makeItem(QStringLiteral("k%1").arg(i), 3);
    mPane.setCollection(QVAggregate::kSiteListingAggregate);
    show(items);
    mList->selectRowIndexes({ 1 }, false);
    // Left and right must not change the row. The start at row 1 leaves room on both sides, so a
    // step either way would show.
    QTest::keyClick(mList.get(), Qt::Key_Right);
    QTest::keyClick(mList.get(), Qt::Key_Left);
    EXPECT_EQ(mList->selectedRows(), QList<int> { 1 });
    QTest::keyClick(mList.get(), Qt::Key_Down);
    EXPECT_EQ(mList->selectedRows(), QList<int> { 2 });

    // The same Delete key is silent in the site listing and deletes in the library, so the
    // collection has to be looked at before the pane is called.
    const struct {
        int type;
        Qt::Key key;
        QString call; // empty: nothing reaches the pane
    } cases[] = {
        { QVAggregate::kSiteListingAggregate, Qt::Key_Escape, QStringLiteral("enableOrDisableButtons:NO") },
        { QVAggregate::kSiteListingAggregate, Qt::Key_Delete, {} },
        { QVAggregate::kDefaultAggregate, Qt::Key_Delete, QStringLiteral("deleteSelectedItems") },
        { QVAggregate::kFavoriteAggregate, Qt::Key_Backspace, QStringLiteral("deleteSelectedItems") },
        { QVAggregate::kSiteListingAggregate, Qt::Key_Return, QStringLiteral("playOrPreviewSelectedItem") },
        { QVAggregate::kSiteListingAggregate, Qt::Key_Enter, QStringLiteral("playOrPreviewSelectedItem") },
        { QVAggregate::kSiteListingAggregate, Qt::Key_Tab, QStringLiteral("changeResponder") },
    };
    for (const auto& c : cases) {
        mPane.setCollection(c.type);
        mPane.mCalls.clear();
        QTest::keyClick(mList.get(), c.key);
        QStringList calls = mPane.mCalls;
        // Selection reports are dropped from the comparison, because Escape also empties the
        // selection and the pane hears of that as well.
        calls.removeIf([](const QString& call) { return call.startsWith(QStringLiteral("tableViewSelection")); });
        EXPECT_EQ(calls, c.call.isEmpty() ? QStringList() : QStringList { c.call }) << c.type << " key " << c.key;
        if (c.key == Qt::Key_Escape) {
            EXPECT_TRUE(mList->selectedRows().isEmpty()) << "Escape chooses nothing";
        }
    }
    // Delete in an empty library does nothing.
    mPane.setCollection(QVAggregate::kDefaultAggregate);
    mPane.mItems.clear();
    // The reload makes the list notice that the rows are gone, and the log is cleared after it so
    // that only the key press is judged.
    mList->reload();
    mPane.mCalls.clear();
    QTest::keyClick(mList.get(), Qt::Key_Delete);
    EXPECT_FALSE(mPane.mCalls.contains(QStringLiteral("deleteSelectedItems")));
}

// Steps from no row to one of two and then to both. "Select none" becomes valid only at the last
// step, and "select all" stops being valid there.
TEST_F(ListView, SelectNoneOnlyWhenEveryRowIsSelected)
{
    show({ makeItem(QStringLiteral("a"), 0), makeItem(QStringLiteral("b"), 0) });
    EXPECT_TRUE(mList->isSelectAllValid());
    EXPECT_FALSE(mList->isSelectNoneValid());
    mList->selectRowIndexes({ 0 }, false);
    EXPECT_FALSE(mList->isSelectNoneValid());
    mList->selectAll();
    EXPECT_TRUE(mList->isSelectNoneValid());
    EXPECT_FALSE(mList->isSelectAllValid());
}

TEST_F(ListView, TheDownloadButtonActsOnceAndWaitsForTheNetwork)
{
    show({ makeItem(QStringLiteral("a"), 0), makeItem(QStringLiteral("b"), 0) });
    const int logical = mList->tableModel()->columnIndex(QStringLiteral("Name"));
    const QRectF frame = QRectF(mList->visualRect(mList->model()->index(0, logical)));
    // The button's place comes from the cell's own layout function, given the real cell frame, so
    // the click still hits it if the drawing changes. The 0 matches the item's state.
    const QVTextImageCell::Layout layout = QVTextImageCell::layoutFor(0, true, true, frame);
    const QPoint onButton = layout.buttonRect.center().toPoint();

    QTest::mouseClick(mList->viewport(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(mRouter.router->otherRequests, 1);
    EXPECT_EQ(mPane.mItems[0]->state(), QVMediaItem::kDownloading);
    EXPECT_TRUE(mList->mousePoint().isNull()) << "the click is used up";
    EXPECT_EQ(mPane.idleTick(), std::vector<int> { 0 }) << "the views hear of the download on the next tick";
    // Each repaint runs the cell drawing again at once. A click left over from before would start
    // another download here and the count would pass 1.
    for (int i = 0; i < 3; ++i)
        mList->viewport()->repaint();
    EXPECT_EQ(mRouter.router->otherRequests, 1) << "painting never acts";

    // Offline: nothing happens and the click waits; it acts once when the network returns.
    mList->networkStatus(false);
    // Both rows have a button in the same place, so moving down by one row height hits the second
    // item's.
    const QPoint secondButton = onButton + QPoint(0, mList->rowHeight(0));
    QTest::mouseClick(mList->viewport(), Qt::LeftButton, {}, secondButton);
    EXPECT_EQ(mPane.mItems[1]->state(), QVMediaItem::kNotDownloaded);
    EXPECT_FALSE(mList->mousePoint().isNull());
    // The list keeps the point of the click while offline and acts on it now. That brings the
    // total to 2, and the repeated report below must find no click left to act on.
    mList->networkStatus(true);
    EXPECT_EQ(mPane.mItems[1]->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(mRouter.router->otherRequests, 2);
    mList->networkStatus(true);
    EXPECT_EQ(mRouter.router->otherRequests, 2);
}

// After the first click the item is under way and the same spot would stop it. The second half of
// a double click must therefore be swallowed, both as a button press and as a request for a
// preview.
TEST_F(ListView, ADoubleClickOnTheDownloadButtonStartsTheDownloadOnce)
{
    auto video = makeItem(QStringLiteral("v"), 0);
    video->setItemType(QVMediaItem::kVideoItem);
    show({ video });
    const int logical = mList->tableModel()->columnIndex(QStringLiteral("Name"));
    const QRectF frame = QRectF(mList->visualRect(mList->model()->index(0, logical)));
    const QPoint onButton = QVTextImageCell::layoutFor(0, true, true, frame).buttonRect.center().toPoint();

    QTest::mouseClick(mList->viewport(), Qt::LeftButton, {}, onButton);
    QTest::mouseDClick(mList->viewport(), Qt::LeftButton, {}, onButton);
    QTest::mouseRelease(mList->viewport(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(mPane.mItems[0]->state(), QVMediaItem::kDownloading) << "the second click does not cancel it";
    EXPECT_EQ(mRouter.router->otherRequests, 1);
    EXPECT_EQ(mPane.mCalls.filter(QStringLiteral("showPreviewForItem")).size(), 0) << "nor opens the preview";
}

TEST_F(ListView, APausedDownloadResumesWhenTheNetworkReturnsInTheListAlone)
{
    for (const int viewType : { QVViewType::kListView, QVViewType::kListAndThumbnailView }) {
        // Paused with nothing under way, as a saved library loads it: resuming asks for the download again.
        show({ makeItem(QStringLiteral("p"), QVMediaItem::kDownloadPaused) });
        // Set after show(), which puts the pane back to the plain list view each time.
        mPane.mState.viewType = viewType;
        // The router keeps counting through both rounds, so each round compares with its own
        // starting number. The plain list adds one request and the combined view adds none.
        const int requests = mRouter.router->otherRequests;
        // The status has to drop first, so that the second call is a real return of the network
        // and not a repeat of what the list already knows.
        mList->networkStatus(false);
        mList->networkStatus(true);
        const bool resumes = viewType == QVViewType::kListView;
        EXPECT_EQ(mPane.mItems[0]->state() == QVMediaItem::kDownloadPaused, !resumes) << viewType;
        EXPECT_EQ(mRouter.router->otherRequests, requests + (resumes ? 1 : 0)) << viewType;
    }
}

// A viewed or downloaded item plays and a new one opens its preview, but only in the title column:
// the same new item double-clicked under "State Controls" does neither.
TEST_F(ListView, DoubleClicksPlayOrPreview)
{
    const struct {
        int type;
        int state;
        QString column;
        QString call;
    } cases[] = {
        { QVAggregate::kSiteListingAggregate, 4, QStringLiteral("Name"), QStringLiteral("playSelectedItemAtIndex:0") },
        { QVAggregate::kSiteListingAggregate, 0, QStringLiteral("Name"), QStringLiteral("showPreviewForItem:d") },
        { QVAggregate::kSiteListingAggregate, 0, QStringLiteral("State Controls"), {} },
        { QVAggregate::kDefaultAggregate, 3, QStringLiteral("Name"), QStringLiteral("playSelectedItemAtIndex:0") },
        { QVAggregate::kSiteSearchAggregate, 0, QStringLiteral("Name"), QStringLiteral("showPreviewForItem:d") },
    };
    for (const auto& c : cases) {
        mPane.setCollection(c.type);
        show({ makeItem(QStringLiteral("d"), c.state) });
        mList->selectRowIndexes({ 0 }, false);
        // Cleared after the selection is made, so that what is left in the log comes from the
        // double click. The pattern below then keeps the play and preview calls and ignores the
        // rest.
        mPane.mCalls.clear();
        // Near the cell's left edge, away from the title cell's button.
        const int logical = mList->tableModel()->columnIndex(c.column);
        const QRect cell = mList->visualRect(mList->model()->index(0, logical));
        QTest::mouseDClick(mList->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(10, 5));
        QStringList calls = mPane.mCalls.filter(QRegularExpression(QStringLiteral("^(play|showPreview)")));
        EXPECT_EQ(calls, c.call.isEmpty() ? QStringList() : QStringList { c.call }) << c.type << " " << c.state;
    }
}

TEST_F(ListView, RemoteButtonsMoveAndPlay)
{
    show({ makeItem(QStringLiteral("a"), 3), makeItem(QStringLiteral("b"), 3), makeItem(QStringLiteral("c"), 3) });
    mList->selectRowIndexes({ 1 }, false);
    QList<int> rows;
    // From row 1 the 2 goes to row 0 and the 64 stays there, then 4 and 32 step to rows 1 and 2
    // and the last 4 stays at 2. An empty selection would be recorded as -1 and fail the
    // comparison.
    for (const int button : { 2, 64, 4, 32, 4 }) {
        mList->onRemoteButtonDown(button);
        rows << mList->selectedRows().value(0, -1);
    }
    EXPECT_EQ(rows, (QList<int> { 0, 0, 1, 2, 2 })) << "up stops at the first row, down at the last";
    mPane.mCalls.clear();
    // These must not move the selection: 8 hands over the focus, 16 plays the row reached above,
    // and 99 is unknown and leaves no call.
    for (const int button : { 8, 16, 99 })
        mList->onRemoteButtonDown(button);
    EXPECT_EQ(
        mPane.mCalls, (QStringList { QStringLiteral("changeResponder"), QStringLiteral("playSelectedItemAtIndex:2") }));
}

// Draws one row for each of several states, with ratings from 0 to 4 and sizes from 0 to 28 MB,
// and compares two grabs of the same list with each other. No stored picture is needed, so fonts
// and styles may differ between machines.
TEST_F(ListView, ScreenshotOfALibrary)
{
    mPane.setCollection(QVAggregate::kFavoriteAggregate);
    QList<ItemPtr> items { makeItem(QStringLiteral("A new clip"), 3),
        makeItem(QStringLiteral("Watched, restricted"), 4), makeItem(QStringLiteral("On the site"), 0),
        makeItem(QStringLiteral("Coming in"), 1), makeItem(QStringLiteral("A photo"), 0, QVMediaItem::kPhotoItem) };
    items[1]->setIsRestricted(true);
    items[1]->setFilePath(QStringLiteral("/nonexistent/file.mov"));
    for (int i = 0; i < items.size(); ++i) {
        items[i]->setRating(i);
        items[i]->setSize(QStringLiteral("%1 MB").arg(i * 7));
    }
    show(items, QSize(760, 160));
    QVListColumn size = column(QStringLiteral("Size"), QVListColumn::kTextCell, 65);
    size.alignment = Qt::AlignRight | Qt::AlignVCenter;
    mList->addTableColumn(size);
    mList->addTableColumn(column(QStringLiteral("Rating"), QVListColumn::kRatingCell, 65));
    mList->addTableColumn(column(QStringLiteral("Download Progress"), QVListColumn::kProgressCell, 150));
    mList->indicateSortedColumn(QStringLiteral("Size"), false);
    mList->selectRowIndexes({ 2 }, false);
    mList->reload();
    const QImage shot = mList->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is written out only when the variable names a file, so an ordinary run leaves
    // nothing behind.
    if (const QString out = qEnvironmentVariable("QUORVEL_LIST_SCREENSHOT"); !out.isEmpty())
        shot.save(out);

    // The selection is drawn where it is: moved a row down, only those two rows change.
    mList->selectRowIndexes({ 3 }, false);
    const QImage moved = mList->grab().toImage();
    ASSERT_EQ(moved.size(), shot.size());
    const QRect changed = qvtest::changedRect(shot, moved);
    ASSERT_FALSE(changed.isEmpty()) << "the selection is drawn";
    // The grab covers the whole list including its header, while visualRect counts from the
    // viewport. Without this shift the expected rows would lie too high by the header's height.
    const QPoint origin = mList->viewport()->mapTo(mList.get(), QPoint(0, 0));
    // The rectangles belong to column 0 alone, so their union is right in height but not in width.
    // That is why only top and bottom are compared below.
    const QRect rows = mList->visualRect(mList->model()->index(2, 0)).translated(origin)
        | mList->visualRect(mList->model()->index(3, 0)).translated(origin);
    EXPECT_GE(changed.top(), rows.top());
    EXPECT_LE(changed.bottom(), rows.bottom());
}

} // namespace
