/*
 * Drives a real thumbnail grid over a fake content pane with keys, remote buttons, mouse clicks
 * and direct calls. The fixture's show() fills the pane, builds a new grid on it and waits for an
 * active window, so a test calls it before touching the grid. Results are read back from the
 * selection, the scroll bar, the calls the pane recorded, the router's request count, the sounds
 * played or the painted pixels. The pane and its recorded calls last for the whole test, so tests
 * clear the calls just before the action they check.
 */
#include "GridTestKit.h"
#include "platform/Localization.h"
#include "platform/RemoteCode.h"
#include "platform/SoundPlayer.h"
#include "platform/UserDefaults.h"
#include "support/FakeContentPane.h"
#include "support/ImageDiff.h"
#include "support/TestUtil.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/QVViewType.h"

#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using gridtest::siteItem;
using gridtest::solidImage;

namespace {

// Takes the place of the shared player and keeps the names in playing order, so a test can count
// sounds without hearing them.
class RecordingSounds : public SoundPlayer {
public:
    void play(const QString& name) override { played << name; }
    QStringList played;
};

// Records the rectangles the viewport is asked to paint.
class PaintSpy : public QObject {
public:
    // The filter sees events before the target does. The spy does not own the widget, and paints
    // from before its construction are not recorded.
    explicit PaintSpy(QWidget* target) { target->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The type check is what makes the cast to QPaintEvent valid, since every kind of event
        // passes through here.
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent*>(event)->region();
        // False lets the event go on to the viewport, which still paints as usual.
        return false;
    }
    QList<QRegion> regions;
};

// Kinds alternate by index, 0 for even and 1 for odd, and tests rely on that when they pick an
// item. Without thumbnails each item gets a null image, which leaves it something to fetch. The
// hue steps by 37 degrees, so neighbouring pictures differ in colour.
QList<FakeContentPane::ItemPtr> items(int count, bool thumbnails, const QString& prefix)
{
    QList<FakeContentPane::ItemPtr> list;
    for (int i = 0; i < count; ++i)
        list << siteItem(prefix + QString::number(i), i % 2,
            thumbnails ? solidImage(QSize(160, 120), QColor::fromHsv(i * 37 % 360, 160, 200)) : QImage(),
            QStringLiteral("Item %1").arg(i));
    return list;
}

class GridView : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSounds = std::make_shared<RecordingSounds>();
        SoundPlayer::setShared(mSounds);
        // Set for each test because the preference outlives the fixture and one test turns it off.
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("PlaySoundEffects"), 1);
    }
    // The shared player is global, so the recorder is taken out before another test can play into
    // it.
    void TearDown() override { SoundPlayer::setShared(nullptr); }

    // Shows `count` items in a grid whose visible area is `size` (3 columns at 600 points), as the pane does.
    void show(int count, QSize size = QSize(600, 800), bool thumbnails = true)
    {
        // The round number goes into the item IDs, so a second show() in the same test does not
        // repeat the IDs of the first.
        mPane.mItems = items(count, thumbnails, QStringLiteral("%1-").arg(++sRound));
        mGrid = std::make_unique<QVThumnailBrowserView>();
        mGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the visible width stays exactly `size`
        mGrid->setContentPane(&mPane);
        mGrid->setFocusOnView(true);
        mGrid->resize(size);
        mGrid->show();
        mGrid->activateWindow();
        // Keyboard focus needs an active window, hence the wait before setFocus(). A failed
        // assertion here returns from show() only, and the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(mGrid.get()));
        mGrid->setFocus();
        mGrid->updateTheFrame(true);
        mGrid->updateTheFrame(false);
    }
    // Copies the selected indexes in the array's own order, so comparisons check order as well as
    // content. The two iterators come from separate calls, which requires the accessors to return
    // references to one container.
    std::vector<int> selection() const
    {
        return std::vector<int>(
            mGrid->getSelectedIndexArray().indexes().begin(), mGrid->getSelectedIndexArray().indexes().end());
    }

    // Static because a new fixture is built for each test; a plain member would restart the
    // numbering.
    static inline int sRound = 0;
    gridtest::RouterScope mRouter; // thumbnail fetches are counted, never sent
    FakeContentPane mPane;
    // Declared after the pane, so it is destroyed first and the grid never outlives the pane it
    // points to.
    std::unique_ptr<QVThumnailBrowserView> mGrid;
    std::shared_ptr<RecordingSounds> mSounds;
};

TEST_F(GridView, LayoutFollowsTheSizeAndTheZoom)
{
    // The content height is rows times the cell height, or the visible height if that is larger.
    // At 1280 points and zoom 185 there are 6 columns, 100 items need 17 rows, and 17 * 185 =
    // 3145. The two rows at zoom 300 differ only in width, which shows that the zoom alone does
    // not switch to full images.
    const struct {
        QSize size;
        float zoom;
        int count;
        int columns;
        double contentHeight;
        bool fullImages;
    } cases[] = {
        { QSize(600, 400), 185, 10, 3, 740, false }, { QSize(600, 400), 185, 2, 2, 400, false },
        { QSize(1280, 800), 185, 100, 6, 17 * 185, false }, { QSize(1280, 800), 250, 100, 5, 20 * 250, false },
        { QSize(500, 400), 300, 10, 1, 3000, true }, // one large column: the files' own pictures
        { QSize(950, 400), 300, 10, 3, 1200, false }, // three columns keep the thumbnails
    };
    for (const auto& c : cases) {
        show(c.count, c.size);
        mGrid->drawViewOnZoomValueAndRedrawTheView(c.zoom, true);
        mGrid->updateTheFrame(true);
        EXPECT_EQ(mGrid->layoutManager().noOfColums(), c.columns) << c.size.width() << "@" << c.zoom;
        EXPECT_DOUBLE_EQ(mGrid->contentSize().height(), c.contentHeight) << c.size.width() << "@" << c.zoom;
        EXPECT_EQ(mGrid->isShowingFullImages(), c.fullImages) << c.size.width() << "@" << c.zoom;
        // Returning to the default cell size also ends the full-image mode, whichever case came
        // before.
        mGrid->setTheThumbnailDimmensionToDefaultValue();
        EXPECT_FALSE(mGrid->isShowingFullImages());
    }
}

TEST_F(GridView, ArrowKeysMoveTheCurrentItem)
{
    // Ten items in 3 columns make rows 0-2, 3-5, 6-8 and a last row holding only 9. Down from 7
    // would need item 10, so the current item stays. A page is the two whole rows that fit in 400
    // points, a step of 6: 1 goes to 7, while 5 + 6 = 11 stops at the last item. Page up from 4
    // would give -2 and lands on 1, the top row of the same column.
    const struct {
        const char* name;
        int start; // -1: nothing selected
        Qt::Key key;
        int current;
    } cases[] = {
        { "first arrow up", -1, Qt::Key_Up, 0 },
        { "first arrow left", -1, Qt::Key_Left, 0 },
        { "up in the first row", 1, Qt::Key_Up, 1 },
        { "down in the last row", 9, Qt::Key_Down, 9 },
        { "down above the gap", 7, Qt::Key_Down, 7 },
        { "right on the last", 9, Qt::Key_Right, 9 },
        { "left on the first", 0, Qt::Key_Left, 0 },
        { "down a row", 4, Qt::Key_Down, 7 },
        { "up a row", 4, Qt::Key_Up, 1 },
        { "right", 4, Qt::Key_Right, 5 },
        { "home", 7, Qt::Key_Home, 0 },
        { "end", 2, Qt::Key_End, 9 },
        { "end with nothing selected", -1, Qt::Key_End, 9 },
        { "page down: the rows shown (two)", 1, Qt::Key_PageDown, 7 },
        { "page down near the end", 5, Qt::Key_PageDown, 9 },
        { "page up", 8, Qt::Key_PageUp, 2 },
        { "page up near the top", 4, Qt::Key_PageUp, 1 },
    };
    show(10, QSize(600, 400));
    for (const auto& c : cases) {
        // Clearing first gives the -1 cases a grid with no current item and keeps one case's
        // result from becoming the next one's start.
        mGrid->clearSelection();
        if (c.start >= 0)
            mGrid->setSelectedIndex(c.start);
        QTest::keyClick(mGrid.get(), c.key);
        EXPECT_EQ(mGrid->selectedIndex(), c.current) << c.name;
        EXPECT_EQ(selection(), std::vector<int> { c.current }) << c.name;
    }
}

TEST_F(GridView, ShiftArrowsSelectFromTheAnchor)
{
    show(10);
    QTest::keyClick(mGrid.get(), Qt::Key_Right); // selects 0
    // The first key press only selected item 0, so five more presses bring the current item to 5,
    // which becomes the anchor.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(mGrid.get(), Qt::Key_Right);
    ASSERT_EQ(selection(), std::vector<int> { 5 });
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(mGrid.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (std::vector<int> { 5, 6, 7, 8 }));
    // Without Shift the move starts from the moving end, 8, not from the anchor at 5, and the
    // range collapses to the new item.
    QTest::keyClick(mGrid.get(), Qt::Key_Right);
    EXPECT_EQ(selection(), std::vector<int> { 9 });
}

TEST_F(GridView, KeysAskThePaneByCollectionAndItem)
{
    show(10);
    // Return treats a viewed item as downloaded and plays it. Items 3 and 4 keep their initial
    // state, one odd and one even, for the cases that are not downloaded.
    mPane.mItems[2]->setState(QVMediaItem::kViewed);
    const struct {
        const char* name;
        int collectionType;
        int current;
        Qt::Key key;
        QString call;
        bool selectionKept;
    } cases[] = {
        { "delete in a listing", 0, 3, Qt::Key_Backspace, QString(), true },
        { "delete in a search", 1, 3, Qt::Key_Delete, QString(), true },
        { "delete in the library", 5, 3, Qt::Key_Backspace, QStringLiteral("deleteSelectedItems"), true },
        { "return on a downloaded item", 4, 2, Qt::Key_Return, QStringLiteral("playMovie:"), true },
        { "enter on a video not downloaded", 4, 4, Qt::Key_Enter, QStringLiteral("showPreviewForItem:"), true },
        { "return on a photo not downloaded", 4, 3, Qt::Key_Return, QString(), true },
        { "escape", 4, 3, Qt::Key_Escape, QStringLiteral("enableOrDisableButtons:NO"), false },
        { "tab", 4, 3, Qt::Key_Tab, QStringLiteral("changeResponder"), true },
    };
    for (const auto& c : cases) {
        mPane.mAggregateInfo = { { QStringLiteral("aggr_type"), c.collectionType } };
        mGrid->setSelectedIndex(c.current);
        // Cleared after the selection is set, so calls caused by selecting are not taken for the
        // key's own.
        mPane.mCalls.clear();
        QTest::keyClick(mGrid.get(), c.key);
        // The negative lookahead drops the status messages. Only the first remaining call is
        // compared, and only by its beginning, because a call can carry an item ID after the
        // colon.
        QStringList calls = mPane.mCalls.filter(QRegularExpression(QStringLiteral("^(?!showStatus)")));
        if (c.call.isEmpty())
            EXPECT_TRUE(calls.isEmpty()) << c.name << ": " << calls.join(QLatin1Char(' ')).toStdString();
        else
            EXPECT_TRUE(!calls.isEmpty() && calls.first().startsWith(c.call))
                << c.name << ": " << calls.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(!mGrid->getSelectedIndexArray().isEmpty(), c.selectionKept) << c.name;
    }
    // Delete without a selection in a library clears the current item.
    mPane.mAggregateInfo = { { QStringLiteral("aggr_type"), 5 } };
    mGrid->clearSelectionShouldDisplay(false);
    QTest::keyClick(mGrid.get(), Qt::Key_Backspace);
    EXPECT_EQ(mGrid->selectedIndex(), -1);
}

TEST_F(GridView, RemoteButtonsGoThroughOneSeam)
{
    show(10);
    // Plus and minus move by a row of 3: 4 goes to 1, while 7 has no item below it and stays. Play
    // needs a current item and makes no call without one.
    const struct {
        int start;
        int button;
        int current;
        QString call;
    } cases[] = {
        { -1, RemoteCode::kRight, 0, {} },
        { 4, RemoteCode::kRight, 5, {} },
        { 9, RemoteCode::kRight, 9, {} },
        { 4, RemoteCode::kLeft, 3, {} },
        { 4, RemoteCode::kPlus, 1, {} },
        { 1, RemoteCode::kPlus, 1, {} },
        { 7, RemoteCode::kMinus, 7, {} },
        { 4, RemoteCode::kPlay, 4, QStringLiteral("playSelectedItemAtIndex:4") },
        { -1, RemoteCode::kPlay, -1, {} },
        { 4, RemoteCode::kMenu, 4, QStringLiteral("changeResponder") },
    };
    for (const auto& c : cases) {
        mGrid->clearSelection();
        if (c.start >= 0)
            mGrid->setSelectedIndex(c.start);
        mPane.mCalls.clear();
        mGrid->onRemoteButtonDown(c.button);
        EXPECT_EQ(mGrid->selectedIndex(), c.current) << c.button << " from " << c.start;
        const QStringList calls = mPane.mCalls.filter(QRegularExpression(QStringLiteral("^(?!showStatus)")));
        // The whole list must match here, so a button that makes an extra call besides the status
        // message fails the case.
        EXPECT_EQ(calls, c.call.isEmpty() ? QStringList() : QStringList { c.call }) << c.button << " from " << c.start;
    }
    mGrid->clearSelection();
    mGrid->selectFirstItem();
    EXPECT_EQ(selection(), std::vector<int> { 0 });
}

TEST_F(GridView, SoundsFollowThePreference)
{
    show(10);
    // Drops anything played while the grid was being shown, leaving one sound for the key and one
    // for the button.
    mSounds->played.clear();
    QTest::keyClick(mGrid.get(), Qt::Key_Right);
    mGrid->onRemoteButtonDown(RemoteCode::kRight);
    EXPECT_EQ(mSounds->played, (QStringList { QStringLiteral("Cut.aiff"), QStringLiteral("Cut.aiff") }));
    // The same grid is used on purpose: the preference has to be read at each move, since nothing
    // is rebuilt after the change.
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("PlaySoundEffects"), 0);
    QTest::keyClick(mGrid.get(), Qt::Key_Right);
    mGrid->onRemoteButtonDown(RemoteCode::kLeft);
    EXPECT_EQ(mSounds->played.size(), 2);
}

TEST_F(GridView, SelectAllSelectNoneStatusAndMenus)
{
    show(10);
    mPane.mItems[6]->setState(QVMediaItem::kDownloaded);
    mPane.mCalls.clear();
    mGrid->selectAll();
    EXPECT_EQ(mGrid->getSelectedIndexArray().count(), 10);
    EXPECT_TRUE(mPane.mCalls.contains(QStringLiteral("showStatusWithTheString:10")));
    EXPECT_TRUE(mPane.mCalls.contains(QStringLiteral("enableOrDisableButtons:YES")));
    // Select None becomes valid when everything is selected, and Select All stops being valid. The
    // partial selection of three further down gives the opposite answers.
    EXPECT_TRUE(mGrid->isSelectNoneValid());
    EXPECT_FALSE(mGrid->isSelectAllValid());
    mGrid->selectNone();
    EXPECT_TRUE(mGrid->getSelectedIndexArray().isEmpty());
    EXPECT_EQ(mPane.mCalls.last(), QStringLiteral("enableOrDisableButtons:NO"));
    // Indexes coming from the list end up in ascending order, unlike clicks, which keep the order
    // of clicking. The current item is then the lowest, 2, and not the first one passed.
    mGrid->setSelectedIndexesFromListViewShoulDisplay({ 7, 2, 4 }, true);
    EXPECT_EQ(selection(), (std::vector<int> { 2, 4, 7 }));
    EXPECT_EQ(mGrid->selectedIndex(), 2);
    EXPECT_TRUE(mGrid->isSelectAllValid());
    EXPECT_FALSE(mGrid->isSelectNoneValid());
    mPane.mCalls.clear();
    mGrid->updateStatus();
    // Comparing the full list also proves that one update reports the count once.
    EXPECT_EQ(mPane.mCalls, QStringList { QStringLiteral("showStatusWithTheString:3") });
    mGrid->clearSelection();
    mGrid->updateStatus();
    EXPECT_EQ(mPane.mCalls.last(), QStringLiteral("showStatusWithTheString:0"));
}

TEST_F(GridView, SelectAllAndEscapeReachTheListThroughTheSharedSelection)
{
    // The list beside the grid shows the selection model the grid is handed, as the pane's views share one.
    show(10);
    mPane.mState.viewType = QVViewType::kListAndThumbnailView;
    // A selection model belongs to a single item model, so it is built over the pane's own rows,
    // the ones the grid selects in.
    QItemSelectionModel shared(&mPane.shownItems());
    mGrid->setSelectionModel(&shared);
    const auto sharedRows = [&shared] {
        QList<int> rows;
        for (const QModelIndex& index : shared.selectedRows())
            rows << index.row();
        // The order of selectedRows() is not promised, so the rows are sorted before they are
        // compared.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    mGrid->selectAll();
    EXPECT_EQ(sharedRows(), (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    mGrid->setSelectedIndex(3);
    // Without this check the test of Escape below could pass on a selection that was empty all
    // along.
    ASSERT_FALSE(sharedRows().isEmpty());
    mPane.mCalls.clear();
    QTest::keyClick(mGrid.get(), Qt::Key_Escape);
    EXPECT_TRUE(sharedRows().isEmpty());
    EXPECT_TRUE(mPane.mCalls.contains(QStringLiteral("enableOrDisableButtons:NO")));
}

TEST_F(GridView, MouseSelectsByPicture)
{
    show(10);
    QWidget* viewport = mGrid->viewport();
    // Content coordinates serve as viewport coordinates only because nothing is scrolled: 4 rows
    // of 185 take 740 of the 800 points shown.
    const auto at = [&](int index) { return mGrid->pictureRectForIndex(index).center().toPoint(); };
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(4));
    EXPECT_EQ(selection(), std::vector<int> { 4 });
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(1));
    EXPECT_EQ(selection(), (std::vector<int> { 4, 1 }));
    // Control on a selected item takes it out and leaves the others alone.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(4));
    EXPECT_EQ(selection(), std::vector<int> { 1 });
    // Every click makes its item the anchor, so Shift reaches back to the last one clicked (4).
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(3));
    EXPECT_EQ(selection(), (std::vector<int> { 3, 4 }));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(8));
    EXPECT_EQ(selection(), std::vector<int> { 8 });
    // The caption strip is not the picture: a click there clears.
    const QRectF cell = mGrid->layoutManager().imagePositionOnScreen(5);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(int(cell.center().x()), int(cell.bottom() - 15)));
    EXPECT_TRUE(mGrid->getSelectedIndexArray().isEmpty());
}

TEST_F(GridView, ThumbnailsAreAskedForOnlyOnceScrollingRests)
{
    const auto& scope = mRouter;
    // Items without thumbnails are needed here, as each visible one is then a candidate for a
    // fetch.
    show(300, QSize(600, 400), false);
    mGrid->setScrollStoppedFlag(false);
    QApplication::processEvents(); // the pass the first display scheduled finds the grid scrolling
    // Reset after the pending events have run, so the count covers the scrolling alone.
    scope.router->thumbnailRequests = 0;
    // Each step repaints, so many different cells are drawn on the way. The last position, 4000,
    // is well inside the 100 rows of content.
    for (int step = 1; step <= 20; ++step) {
        mGrid->verticalScrollBar()->setValue(step * 200);
        mGrid->viewport()->repaint();
    }
    QApplication::processEvents();
    EXPECT_EQ(scope.router->thumbnailRequests, 0);

    mGrid->setScrollStoppedFlag(true);
    const QVIndexRange range = mGrid->layoutManager().imageIndexRangeInRectFromSumOfMedias(mGrid->visibleRect(), 300);
    ASSERT_FALSE(range.empty);
    // The range length is a difference, so a length of 9 stands for 10 items and 10 requests.
    EXPECT_EQ(scope.router->thumbnailRequests, int(range.length) + 1);
    // Those are under way now: resting again or repainting asks for nothing more.
    mGrid->viewport()->repaint();
    mGrid->setScrollStoppedFlag(true);
    QApplication::processEvents();
    EXPECT_EQ(scope.router->thumbnailRequests, int(range.length) + 1);
}

TEST_F(GridView, AnArrivalRepaintsOnlyItsCell)
{
    show(30, QSize(600, 400));
    // Paints left over from showing the grid must be finished before the spy starts, or the first
    // recorded region would be one of them.
    QApplication::processEvents();
    PaintSpy spy(mGrid->viewport());
    mGrid->didReceiveThumbnailImageForItem(mPane.mItems[4]);
    // A repaint request is delivered later through the event loop, so the test has to wait for it.
    ASSERT_TRUE(qvtest::waitUntil([&] { return !spy.regions.isEmpty(); }));
    // Item 4 is row 1, column 1 of three columns, which puts its cell at (185, 185).
    EXPECT_EQ(spy.regions.first().boundingRect(), QRect(185, 185, 185, 185));
    // An item scrolled out of sight, or arriving while the grid is not shown, repaints nothing.
    spy.regions.clear();
    // Item 25 is in row 8, which starts at 8 * 185 = 1480, far below the 400 points shown.
    mGrid->didReceiveThumbnailImageForItem(mPane.mItems[25]);
    mGrid->setFocusOnView(false);
    mGrid->didReceiveThumbnailImageForItem(mPane.mItems[4]);
    QApplication::processEvents();
    EXPECT_TRUE(spy.regions.isEmpty());
}

TEST_F(GridView, ScrollPositionComesBackAfterPlayback)
{
    // Item 40 is in row 13, and the restored position puts that row at the top: 13 * 185 = 2405.
    // Item 4 is in row 1, which is already visible, so the grid stays at 0, as it does with no
    // current item.
    const struct {
        int current;
        int expectedScroll;
    } cases[] = { { 40, 13 * 185 }, { 0, 0 }, { -1, 0 }, { 4, 0 } };
    for (const auto& c : cases) {
        // A new grid for each case starts unscrolled, so a position left by the case before cannot
        // pass for a restored one.
        show(60, QSize(600, 555)); // rows 0 to 2 visible
        if (c.current >= 0)
            mGrid->setSelectedIndex(c.current);
        mGrid->calledFromFullScreen();
        // The position is checked only after a paint, and the repaint forces one at once instead
        // of waiting for the event loop.
        mGrid->viewport()->repaint();
        EXPECT_EQ(mGrid->verticalScrollBar()->value(), c.expectedScroll) << c.current;
    }
    // From the pane: the first selected item's row, else the index it saved for the collection.
    show(60, QSize(600, 555));
    // Nothing is selected in the new grid, so the saved index decides. Item 31 is in row 10, which
    // gives a scroll of 1850 and a starting index of 30, the first item of that row.
    mPane.mState.firstVisibleThumbnail = 31;
    mGrid->setCalledFromHandler(true);
    mGrid->viewport()->repaint();
    EXPECT_EQ(mGrid->verticalScrollBar()->value(), 10 * 185);
    // The request is used up once it has been applied, so later paints do not pull the grid back.
    EXPECT_FALSE(mGrid->isCalledFromHandler());
    EXPECT_EQ(mGrid->getStartingIndex(), 30);
}

TEST_F(GridView, EmptyGridTexts)
{
    // The text depends on the collection type together with the pane's flags. Type 10 reports no
    // results even with that flag off, and a live search silences the message of an empty user
    // collection. A missing user counts only for an account site.
    const struct {
        const char* name;
        int type;
        bool noResults, connectionError, liveSearch, albumora, albumoraUser;
        QString text;
    } cases[] = {
        { "search without results", 1, true, false, false, false, true, QStringLiteral("No Results found") },
        { "listing of another site", 0, false, false, false, false, true, QString() },
        { "empty user collection", 4, false, false, false, false, true,
            QStringLiteral("No items in this collection.") },
        { "empty user collection, filtering", 4, false, false, true, false, true, QString() },
        { "account site without a user", 0, false, false, false, true, false,
            Localization::string(QStringLiteral("No User Found")) },
        { "search inside a collection", 10, false, false, false, false, true, QStringLiteral("No Results found") },
    };
    show(0, QSize(600, 400));
    for (const auto& c : cases) {
        mPane.mAggregateInfo = { { QStringLiteral("aggr_type"), c.type } };
        mPane.mState.noResults = c.noResults;
        mPane.mState.connectionError = c.connectionError;
        mPane.mState.liveSearch = c.liveSearch;
        mPane.mState.accountSite = c.albumora;
        mPane.mState.accountUserExists = c.albumoraUser;
        EXPECT_EQ(mGrid->displayMessageForSmartFolder(), c.text) << c.name;
    }
    mPane.mAggregateInfo = { { QStringLiteral("aggr_type"), 0 } };
    // The table's last values stay in the pane, so the flags are set again one by one for the
    // cases below.
    mPane.mState.accountSite = false;
    mPane.mState.connectionError = true;
    mPane.mState.siteName = QStringLiteral("Clipwell");
    EXPECT_EQ(mGrid->displayMessageForSmartFolder(),
        Localization::string(QStringLiteral("Connection Error")) + QStringLiteral("Clipwell."));
    // The connection error is still set, so this also shows that the web-page message takes
    // precedence over it.
    mPane.mState.siteWebPage = true;
    EXPECT_EQ(mGrid->displayMessageForSmartFolder(),
        Localization::string(QStringLiteral("Site Sent Web Page")).arg(QStringLiteral("Clipwell")));
    mPane.mState.siteWebPage = false;

    // Starts as true so that the false expected next proves the function wrote the value.
    bool wrapped = true;
    const QRectF centred = QVThumnailBrowserView::messageRect(QRectF(0, 0, 600, 400), QSizeF(200, 30), &wrapped);
    EXPECT_FALSE(wrapped);
    EXPECT_EQ(centred, QRectF(200, 185, 200, 30));
    // Text 561 points wide is too wide for the 600-point area, so it wraps in a box of 480 with 60
    // points left on each side. Narrower text is centred both ways: (600 - 200) / 2 = 200 and (400
    // - 30) / 2 = 185.
    const QRectF box = QVThumnailBrowserView::messageRect(QRectF(0, 0, 600, 400), QSizeF(561, 30), &wrapped);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(box, QRectF(60, 180, 480, 400));
}

TEST_F(GridView, GrabOfAGridWithASelection)
{
    show(40, QSize(960, 620));
    mPane.mItems[3]->setState(QVMediaItem::kDownloading);
    mGrid->setSelectedIndex(5);
    const QImage image = mGrid->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::black));
    if (const QString out = qEnvironmentVariable("QUORVEL_GRID_SHEET"); !out.isEmpty())
        image.save(out);

    // The selection is drawn where it is: moved to the next cell, only those two cells change.
    mGrid->setSelectedIndex(6);
    const QImage moved = mGrid->grab().toImage();
    ASSERT_EQ(moved.size(), image.size());
    const QRect changed = qvtest::changedRect(image, moved);
    ASSERT_FALSE(changed.isEmpty()) << "the selection is drawn";
    const QRectF selectedCells = mGrid->pictureRectForIndex(5) | mGrid->pictureRectForIndex(6);
    EXPECT_TRUE(changed.intersects(mGrid->pictureRectForIndex(5).toRect()));
    EXPECT_TRUE(changed.intersects(mGrid->pictureRectForIndex(6).toRect()));
    // Item 15 is in the first column like item 5 but two rows lower, so the changed area must not
    // stretch down that far.
    EXPECT_FALSE(changed.intersects(mGrid->pictureRectForIndex(15).toRect())) << "a cell far from both stays";
    EXPECT_LT(changed.width(), selectedCells.width() * 2);
}

} // namespace
