// The cover flow above a list: what an empty collection shows in its place, the list and the flow following each
// other (keys, clicks and the wheel in the flow, selection in the list), thumbnails asked for only around the
// selection, double clicks and drags of covers.
#include "core/Network/QVNetworkMonitor.h"
#include "core/QVAggregate.h"
#include "core/QVCustomAggregate.h"
#include "core/QVSmartAggregate.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "support/FakeContentPane.h"
#include "support/TestUtil.h"
#include "views/Commands/QVItemDragPasteboard.h"
#include "views/CoverFlow/QVCoverFlowController.h"
#include "views/CoverFlow/QVCoverFlowSplitView.h"
#include "views/CoverFlow/QVIKFlowView.h"
#include "views/CoverFlow/QVMessageView.h"
#include "views/GridTestKit.h"
#include "views/QVViewType.h"

#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using Message = QVCoverFlowController::Message;
using gridtest::siteItem;

// Expected texts are looked up by key, so the tests hold whatever wording the strings table has.
QString loc(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

// Builds the class that belongs to the type, since a test may cast the result: site listings and
// searches are custom aggregates and smart folders smart ones. The fixed key is the one the drag
// test expects to find in its payload.
std::shared_ptr<QVAggregate> aggregateOf(int type, const QString& name = QStringLiteral("Beach"))
{
    std::shared_ptr<QVAggregate> aggregate;
    if (type == QVAggregate::kSmartAggregate)
        aggregate = std::make_shared<QVSmartAggregate>();
    else if (type == QVAggregate::kSiteListingAggregate || type == QVAggregate::kSiteSearchAggregate)
        aggregate = std::make_shared<QVCustomAggregate>();
    else
        aggregate = std::make_shared<QVAggregate>();
    aggregate->setAggregateType(type);
    aggregate->setAggregateKey(QStringLiteral("Aggregate7"));
    aggregate->setAggregateName(name);
    return aggregate;
}

QColor colourOf(int i)
{
    // Steps of 47 degrees keep neighbours well apart, so a wrong cover shows up as a wrong colour.
    // Item 4 gets hue 188, items 3 and 5 get 141 and 235.
    return QColor::fromHsv((i * 47) % 360, 200, 230);
}

void saveGrab(const QImage& image, const QString& name)
{
    // Without the environment variable nothing is written. The folder has to exist already, as
    // saving an image does not create it, and a failed save does not fail the test.
    if (const QString dir = qEnvironmentVariable("QUORVEL_GRAB_DIR"); !dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The pane's state for one row of the empty-collection table.
struct MessageCase {
    const char* name;
    int type; // -1: nothing shown yet, the selection is a site listing
    // Sets only what differs from a fresh pane and aggregate.
    std::function<void(FakeContentPane&, QVAggregate&)> state;
    // Empty when the flow itself is to be shown. A message with an empty text is something else:
    // the message page with nothing written on it.
    std::optional<Message> expected;
};

TEST(CoverFlowMessage, AnEmptyCollectionShowsWhatItsStateCallsFor)
{
    // Each message holds the text and a flag that is false while something is still being fetched.
    // Without any flags set, a search counts as still searching and a listing as still loading,
    // while a library, a favourites folder and a smart folder count as finished.
    const QList<MessageCase> cases = {
        { "a search that found nothing", QVAggregate::kSiteSearchAggregate,
            [](FakeContentPane& p, QVAggregate&) { p.mState.noResults = true; },
            Message { loc("No Results found"), true } },
        { "a search still being fetched", QVAggregate::kSiteSearchAggregate,
            [](FakeContentPane& p, QVAggregate&) { p.mState.searching = true; },
            Message { QStringLiteral("Searching..."), false } },
        { "a search not yet saved", QVAggregate::kSiteSearchAggregate, [](FakeContentPane&, QVAggregate&) {},
            Message { QStringLiteral("Searching..."), false } },
        { "a saved search with nothing", QVAggregate::kSiteSearchAggregate,
            [](FakeContentPane&, QVAggregate& a) {
                // The cast holds because aggregateOf() makes a custom aggregate for a site search.
                static_cast<QVCustomAggregate&>(a).setSearchAggregateIsSaved(true);
            },
            Message { QString(), true } },
        { "a listing being loaded", QVAggregate::kSiteListingAggregate, [](FakeContentPane&, QVAggregate&) {},
            Message { QStringLiteral("Loading..."), false } },
        { "a listing that could not connect", QVAggregate::kSiteListingAggregate,
            [](FakeContentPane& p, QVAggregate&) {
                p.mState.connectionError = true;
                p.mState.siteName = QStringLiteral("Imbrook");
            },
            Message { loc("Connection Error") + QStringLiteral("Imbrook."), true } },
        { "a listing answered with the site's web page", QVAggregate::kSiteListingAggregate,
            [](FakeContentPane& p, QVAggregate&) {
                p.mState.connectionError = true;
                p.mState.siteWebPage = true;
                p.mState.siteName = QStringLiteral("Imbrook");
            },
            Message { loc("Site Sent Web Page").arg(QStringLiteral("Imbrook")), true } },
        { "an account site without an account", QVAggregate::kSiteListingAggregate,
            [](FakeContentPane& p, QVAggregate&) { p.mState.accountUserExists = false; },
            Message { loc("No User Found"), true } },
        { "a rejected account", QVAggregate::kSiteListingAggregate,
            [](FakeContentPane& p, QVAggregate&) { p.mState.invalidUser = true; },
            Message { loc("Invalid User"), true } },
        { "an empty library", QVAggregate::kDefaultAggregate, [](FakeContentPane&, QVAggregate&) {},
            Message { loc("No items in this collection."), true } },
        { "a library whose filter matches nothing", QVAggregate::kDefaultAggregate,
            [](FakeContentPane& p, QVAggregate&) { p.mState.liveSearch = true; }, Message { QString(), true } },
        { "an empty favourites folder", QVAggregate::kFavoriteAggregate, [](FakeContentPane&, QVAggregate&) {},
            Message { loc("No items in this collection."), true } },
        { "a smart folder that found nothing", QVAggregate::kSmartAggregate,
            [](FakeContentPane& p, QVAggregate&) { p.mState.noSmartFolderResults = true; },
            Message { loc("No Results found"), true } },
        { "a smart folder waiting for its run", QVAggregate::kSmartAggregate, [](FakeContentPane&, QVAggregate&) {},
            Message { QString(), true } },
        { "nothing shown yet while a listing is asked for", -1, [](FakeContentPane&, QVAggregate&) {},
            Message { QStringLiteral("Loading..."), false } },
        { "an empty trash shows its empty flow", QVAggregate::kTrashAggregate, [](FakeContentPane&, QVAggregate&) {},
            std::nullopt },
        { "an empty download list shows its empty flow", QVAggregate::kDownloadingAggregate,
            [](FakeContentPane&, QVAggregate&) {}, std::nullopt },
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeContentPane pane;
        // An aggregate is made even for a type of -1, because the state function takes a
        // reference; the collection passed on is then null all the same.
        const auto aggregate = aggregateOf(c.type < 0 ? QVAggregate::kSiteListingAggregate : c.type);
        c.state(pane, *aggregate);
        // Set for every row, but it decides only when there is no collection: the library rows
        // expect their own message in spite of it, and the row without a collection gets the
        // loading text from it.
        pane.mAggregateInfo = { { kAggrType, QVAggregate::kSiteListingAggregate } };
        const auto shown = c.type < 0 ? nullptr : aggregate;
        EXPECT_EQ(QVCoverFlowController::messageForCollection(pane, shown), c.expected);
    }
    // Items to show: the flow, whatever the flags say.
    FakeContentPane pane;
    // On its own this flag could call for a message; the one item added next has to outweigh it.
    pane.mState.noResults = true;
    pane.mItems << siteItem(QStringLiteral("cf-msg-1"), QVMediaItem::kPhotoItem);
    EXPECT_EQ(
        QVCoverFlowController::messageForCollection(pane, aggregateOf(QVAggregate::kDefaultAggregate)), std::nullopt);
}

class CoverFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the controller is built, so it finds the cover flow view in the pane from the
        // start.
        pane.mState.viewType = QVViewType::kListAndCoverFlowView;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        controller = new QVCoverFlowController(pane, &window);
        split = new QVCoverFlowSplitView(*controller, &window);
        layout->addWidget(split);
        list = new QListWidget;
        // Several rows have to be selectable at once for the test in which the flow goes to the
        // first of them.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        split->setListView(list);
        split->setSizes({ 360, 240 });
        // The flow belongs to the controller and is only borrowed here, as are the other pointers
        // to children of the window.
        flow = controller->getCoverFlowView();
        window.resize(1000, 600);
    }

    // Count items with a thumbnail (prefix names them apart from other tests' items in the shared cache).
    void fill(int count, bool withThumbnails, const QString& prefix)
    {
        // Items and list rows are added in step, so row i, cover i and pane item i are the same
        // thing. The tests compare their indexes directly. A null image leaves the item without a
        // cached thumbnail.
        for (int i = 0; i < count; ++i) {
            const QString id = prefix + QString::number(i);
            pane.mItems << siteItem(id, QVMediaItem::kPhotoItem,
                withThumbnails ? gridtest::solidImage({ 160, 120 }, colourOf(i)) : QImage(),
                QStringLiteral("Photo %1").arg(i));
            list->addItem(QStringLiteral("Photo %1").arg(i));
        }
    }

    // Shows the collection, the flow resting on startAt before it is first drawn.
    void showCollection(int type, int startAt = 0)
    {
        // The pane and the controller must be given the same collection, as the controller also
        // asks the pane about its items.
        pane.mAggregate = aggregateOf(type);
        controller->setAggregate(pane.mAggregate);
        controller->setScrollerPosForCoverFlowView(startAt);
        window.show();
        // Key presses need an active window. A failure here ends only this helper, and the calling
        // test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    bool settlesOn(int index)
    {
        // Both conditions are needed: a moving flow can pass the index on its way to another one.
        return qvtest::waitUntil([&] { return !flow->isMoving() && flow->selectedIndex() == index; });
    }

    QList<int> listRows() const
    {
        QList<int> rows;
        for (const QModelIndex& index : list->selectionModel()->selectedRows())
            rows << index.row();
        // The selection model gives the rows in the order of its ranges, so they are sorted before
        // being compared.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // A point on the visible part of a cover.
    QPoint pointOnCover(int index) const
    {
        const qreal size = flow->coverSize();
        // Fits the 160 by 120 picture of fill() into the cover's square: a size of 200 gives 200
        // by 150. Another picture size would put the point in a different place.
        const QSizeF picture = QSizeF(160, 120).scaled(size, size, Qt::KeepAspectRatio);
        // A side cover is a tilted polygon, so the middle of its bounding rectangle is used as the
        // point to aim at.
        return flow->coverGeometry(index, picture).polygon.boundingRect().center().toPoint();
    }

    // Declared before the window so that it outlives the window's children, among them the
    // controller, which works on this very pane.
    FakeContentPane pane;
    QWidget window;
    QVCoverFlowController* controller = nullptr;
    QVCoverFlowSplitView* split = nullptr;
    QListWidget* list = nullptr;
    QVIKFlowView* flow = nullptr;
};

TEST_F(CoverFlowTest, EachStateIsShownInTheCarrier)
{
    // No items have been added yet, so an ordinary library must come up with its message instead
    // of the flow.
    showCollection(QVAggregate::kDefaultAggregate);
    EXPECT_EQ(controller->currentPage(), QVCoverFlowController::kMessagePage);
    EXPECT_EQ(controller->messageView()->messageString(), loc("No items in this collection."));
    EXPECT_TRUE(controller->messageView()->displayMsg());
    saveGrab(controller->view()->grab().toImage(), QStringLiteral("cover-flow-empty"));

    // With no collection set, the kind of thing being loaded can come only from this information.
    pane.mAggregateInfo = { { kAggrType, QVAggregate::kSiteListingAggregate } };
    pane.mAggregate = nullptr;
    controller->setAggregate(nullptr);
    EXPECT_EQ(controller->currentPage(), QVCoverFlowController::kMessagePage);
    // While something loads, the picture view takes the place of the message text.
    EXPECT_FALSE(controller->messageView()->displayMsg());
    EXPECT_TRUE(controller->messageView()->imageView()->isVisible());
    saveGrab(controller->view()->grab().toImage(), QStringLiteral("cover-flow-loading"));

    pane.mState.connectionError = true;
    pane.mState.siteName = QStringLiteral("Imbrook");
    // The flags are read when the collection is set, so it is set again, still null, after the
    // state has changed.
    controller->setAggregate(nullptr);
    EXPECT_EQ(controller->messageView()->messageString(), loc("Connection Error") + QStringLiteral("Imbrook."));
    EXPECT_FALSE(controller->messageView()->imageView()->isVisible());
    saveGrab(controller->view()->grab().toImage(), QStringLiteral("cover-flow-error"));

    // Cleared so that the trash, which has no items either, is judged by its type alone: it shows
    // an empty flow with its name.
    pane.mState.connectionError = false;
    pane.mAggregate = aggregateOf(QVAggregate::kTrashAggregate, QStringLiteral("Trash"));
    controller->setAggregate(pane.mAggregate);
    EXPECT_EQ(controller->currentPage(), QVCoverFlowController::kFlowPage);
    EXPECT_EQ(controller->nameView()->messageString(), QStringLiteral("Trash"));
    EXPECT_EQ(flow->numberOfItems(), 0);

    fill(12, true, QStringLiteral("cf-state-"));
    pane.mAggregate = aggregateOf(QVAggregate::kDefaultAggregate, QStringLiteral("Beach"));
    controller->setAggregate(pane.mAggregate);
    // Moved to item 4, so the middle cover is not simply the first one and its colour proves that
    // the right item was drawn.
    controller->setScrollerPosForCoverFlowView(4);
    EXPECT_EQ(controller->currentPage(), QVCoverFlowController::kFlowPage);
    EXPECT_EQ(flow->numberOfItems(), 12);
    EXPECT_EQ(controller->getScrollerPosForCoverFlowView(), 4);
    controller->refreshTheTitleTo(QStringLiteral("Seaside"));
    EXPECT_EQ(controller->nameView()->messageString(), QStringLiteral("Seaside"));

    // Converted to plain RGB, so that pixels can be compared with no transparency involved.
    const QImage shot = flow->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveGrab(controller->view()->grab().toImage(), QStringLiteral("cover-flow-covers"));
    EXPECT_EQ(shot.pixel(2, 2), qRgb(0, 0, 0));
    // The middle cover shows the selected item's picture; its reflection below is a dimmer copy.
    const QPolygonF centre
        = flow->coverGeometry(4, QSizeF(160, 120).scaled(flow->coverSize(), flow->coverSize(), Qt::KeepAspectRatio))
              .polygon;
    const QPoint middle = centre.boundingRect().center().toPoint();
    const QColor seen = shot.pixelColor(middle);
    const QColor expected = colourOf(4);
    // Scaling and smoothing may shift a colour slightly, so each channel may be off by 6.
    EXPECT_NEAR(seen.red(), expected.red(), 6);
    EXPECT_NEAR(seen.green(), expected.green(), 6);
    EXPECT_NEAR(seen.blue(), expected.blue(), 6);
    // Four pixels below the cover's lower edge, where its mirrored copy starts.
    const QColor reflection = shot.pixelColor(middle.x(), int(centre.boundingRect().bottom()) + 4);
    // More than 20 proves that something is drawn on the black floor, and less than half of the
    // cover's brightness of 230, so below 115, that it is dimmed.
    EXPECT_GT(reflection.value(), 20);
    EXPECT_LT(reflection.value(), expected.value() / 2);
}

TEST_F(CoverFlowTest, SelectingInTheListMovesTheFlowWithoutEchoingBack)
{
    fill(20, true, QStringLiteral("cf-list-"));
    showCollection(QVAggregate::kDefaultAggregate);
    // Created after the collection is shown, so that only the selection made below is counted.
    QSignalSpy selectionChanges(list->selectionModel(), &QItemSelectionModel::selectionChanged);

    list->setCurrentRow(7);
    ASSERT_TRUE(settlesOn(7));
    // The flow was moved by the list and not by a click of its own, so the mark for such a click
    // must be off.
    EXPECT_FALSE(controller->clickedMe());
    EXPECT_EQ(listRows(), QList<int> { 7 });
    EXPECT_EQ(selectionChanges.count(), 1) << "the flow's settling did not select in the list again";

    // Several rows: the flow goes to the first.
    list->item(12)->setSelected(true);
    // Row 7 is still selected and current. The flow must take the lowest selected row, 3, and not
    // the current one or the one selected last.
    list->item(3)->setSelected(true);
    ASSERT_TRUE(settlesOn(3));
    EXPECT_EQ(listRows(), (QList<int> { 3, 7, 12 }));
}

TEST_F(CoverFlowTest, ArrowKeysMoveTheFlowAndTheListFollows)
{
    fill(20, true, QStringLiteral("cf-keys-"));
    showCollection(QVAggregate::kDefaultAggregate);
    list->setFocus();

    // The keys come without a pause, faster than the flow can settle, and each must still count as
    // one step: 0 to 3.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(list, Qt::Key_Right);
    ASSERT_TRUE(settlesOn(3));
    // The list takes over the selection only after the flow has come to rest, so it is polled for.
    ASSERT_TRUE(qvtest::waitUntil([&] { return listRows() == QList<int> { 3 }; })) << listRows().size();
    EXPECT_EQ(list->currentRow(), 3);

    // Sent to the split view this time, which must handle the key just as it does for one typed in
    // the list.
    QTest::keyClick(split, Qt::Key_Left);
    ASSERT_TRUE(settlesOn(2));
    ASSERT_TRUE(qvtest::waitUntil([&] { return listRows() == QList<int> { 2 }; }));

    // Up and down stay the list's own.
    QTest::keyClick(list, Qt::Key_Down);
    // Here the list moves first, from row 2 to 3, and the flow follows its selection.
    ASSERT_TRUE(settlesOn(3));
    EXPECT_EQ(list->currentRow(), 3);
}

TEST_F(CoverFlowTest, ClickingASideCoverSelectsItsRowOnceTheFlowRests)
{
    fill(20, true, QStringLiteral("cf-click-"));
    showCollection(QVAggregate::kDefaultAggregate);
    // Draws the flow at once, so the click is aimed at covers that have been painted.
    flow->repaint();
    const QPoint target = pointOnCover(2);
    // Checks the two points before they are used: one must hit cover 2 and the other no cover at
    // all, or the clicks below would prove nothing.
    ASSERT_EQ(flow->indexAtPoint(target), 2);
    ASSERT_EQ(flow->indexAtPoint(QPoint(2, 2)), -1);

    QTest::mouseClick(flow, Qt::LeftButton, {}, target);
    ASSERT_TRUE(settlesOn(2));
    // The row is selected only after the move has ended, so it may come a little later than the
    // flow's own index.
    ASSERT_TRUE(qvtest::waitUntil([&] { return listRows() == QList<int> { 2 }; }));
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_FALSE(controller->clickedMe());

    // A click on the floor moves nothing.
    QTest::mouseClick(flow, Qt::LeftButton, {}, QPoint(2, 2));
    // Read at once and without a wait, as even the start of a movement would be wrong here.
    EXPECT_FALSE(flow->isMoving());
    EXPECT_EQ(flow->selectedIndex(), 2);
}

TEST_F(CoverFlowTest, TheWheelMovesTheFlowAndTheListFollows)
{
    fill(20, true, QStringLiteral("cf-wheel-"));
    showCollection(QVAggregate::kDefaultAggregate);
    const QPointF at(flow->width() / 2.0, flow->height() / 2.0);
    // A delta of -240 is two notches of 120 in a single event, so the flow must go two covers
    // forward, from 0 to 2.
    QWheelEvent down(
        at, flow->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(flow, &down);
    ASSERT_TRUE(settlesOn(2));
    ASSERT_TRUE(qvtest::waitUntil([&] { return listRows() == QList<int> { 2 }; }));
}

TEST_F(CoverFlowTest, OnlyCoversNearTheSelectionAskForThumbnails)
{
    // Installed before the items are made and the flow is drawn, so that it catches the first
    // request too.
    gridtest::RouterScope routing;
    fill(100, false, QStringLiteral("cf-near-"));
    showCollection(QVAggregate::kSiteListingAggregate, 50);
    // Lists which items in the range are marked as being fetched. With the router's count it shows
    // both how many requests were made and for which covers.
    const auto fetching = [&](int from, int to) {
        QList<int> asked;
        for (int i = from; i <= to; ++i) {
            if (pane.mItems[i]->getthumbnailFetchingSate())
                asked << i;
        }
        return asked;
    };
    const auto range = [](int from, int to) {
        QList<int> r;
        for (int i = from; i <= to; ++i)
            r << i;
        return r;
    };

    flow->repaint();
    // Five covers on either side of the selection and the selection itself: 50 - 5 to 50 + 5 makes
    // 11.
    EXPECT_EQ(routing.router->thumbnailRequests, 11);
    EXPECT_EQ(fetching(0, 99), range(45, 55));
    // Until they come, the covers show placeholders.
    const QImage waiting = flow->grab().toImage();
    saveGrab(waiting, QStringLiteral("cover-flow-placeholders"));
    // A cover without its thumbnail must still stand out from the black background.
    EXPECT_NE(waiting.pixelColor(pointOnCover(50)), QColor(Qt::black));

    // Moving far: the covers passed on the way are drawn without asking.
    controller->changeSelectionForSet({ 80 });
    ASSERT_TRUE(settlesOn(80));
    flow->repaint();
    // The first group is still waiting, as the router answers nothing, and 75 to 85 has joined it.
    // Items 56 to 74 were passed on the way and must be missing.
    EXPECT_EQ(fetching(0, 99), range(45, 55) + range(75, 85));
    // Two groups of 11. A higher number would mean that a waiting item was asked for again.
    EXPECT_EQ(routing.router->thumbnailRequests, 22);
}

TEST_F(CoverFlowTest, AThumbnailArrivalRedrawsItsCover)
{
    gridtest::RouterScope routing;
    fill(5, false, QStringLiteral("cf-arrive-"));
    showCollection(QVAggregate::kSiteListingAggregate);
    flow->repaint();
    const auto item = pane.mItems[0];
    // Makes sure the item was really waiting, so that the picture seen later comes from the
    // arrival.
    ASSERT_TRUE(item->getthumbnailFetchingSate());

    const QColor red(220, 30, 30);
    // Plays the part of a finished fetch: the picture goes into the cache and the item is marked
    // as having its real one before the controller is told, because the redraw reads both.
    QVMediaItem::thumbnailsManager()->setNotDownloadedThumbnailImageForItemWithKey(
        gridtest::solidImage({ 160, 120 }, red), item->itemID());
    item->setIsActualThumbnailImage(true);
    controller->didReceiveThumbnailImageForItem(item);
    // The grab paints the flow, so the red can only come from the picture just put in the cache.
    const QImage shot = flow->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor seen = shot.pixelColor(pointOnCover(0));
    EXPECT_NEAR(seen.red(), red.red(), 6);
    EXPECT_NEAR(seen.green(), red.green(), 6);

    // While the grid is shown, an arrival that reaches the flow goes on to it: its row's thumbnail changed.
    pane.mState.viewType = QVViewType::kThumbnailView;
    QSignalSpy arrived(&pane.mShown, &QAbstractItemModel::dataChanged);
    controller->didReceiveThumbnailImageForItem(item);
    ASSERT_EQ(arrived.count(), 1);
    // The signal's first argument is the changed index and its third the list of roles, here the
    // thumbnail alone.
    EXPECT_EQ(arrived.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(arrived.at(0).at(2).value<QList<int>>(), QList<int> { QVShownItemsModel::kThumbnailRole });
}

TEST_F(CoverFlowTest, ADoubleClickPlaysADownloadedItemOrPreviewsAVideo)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("here.jpg"));
    // Written for real, since the tests set a downloaded item whose file exists against one whose
    // file is gone.
    gridtest::solidImage({ 8, 8 }, Qt::red).save(existing);

    // Adds the item and its list row together, so that the positions 0 to 3 below hold for both.
    const auto make = [&](const QString& id, int type, int state, const QString& path) {
        auto item = siteItem(id, type, gridtest::solidImage({ 160, 120 }, Qt::gray));
        item->setState(state);
        item->setFilePath(path);
        pane.mItems << item;
        list->addItem(id);
    };
    make(QStringLiteral("cf-dc-played"), QVMediaItem::kPhotoItem, QVMediaItem::kViewed, existing);
    make(QStringLiteral("cf-dc-gone"), QVMediaItem::kPhotoItem, QVMediaItem::kDownloaded,
        folder.filePath(QStringLiteral("gone.jpg")));
    make(QStringLiteral("cf-dc-video"), QVMediaItem::kVideoItem, QVMediaItem::kNotDownloaded, QString());
    make(QStringLiteral("cf-dc-photo"), QVMediaItem::kPhotoItem, QVMediaItem::kNotDownloaded, QString());
    showCollection(QVAggregate::kDefaultAggregate);

    // The first cover gets a real double click, which checks the way from the mouse to the
    // controller. The others are sent to the controller directly, so they need not be brought
    // under the mouse.
    QTest::mouseDClick(flow, Qt::LeftButton, {}, pointOnCover(0));
    for (int i = 1; i < 4; ++i)
        controller->imageFlowCellWasDoubleClickedAtIndex(*flow, i);
    // The downloaded item without a file and the photo not downloaded must leave no trace: a photo
    // gets no preview here, only a video does.
    EXPECT_EQ(pane.mCalls,
        (QStringList { QStringLiteral("playMovie:cf-dc-played"), QStringLiteral("showPreviewForItem:cf-dc-video") }));

    // The network state is changed through the notification and set back further down, so that
    // tests run later do not find it off.
    NotificationCenter::defaultCenter().post(QString(kNetworkStatusChangedNotification), QVariant(false));
    controller->imageFlowCellWasDoubleClickedAtIndex(*flow, 2);
    EXPECT_EQ(pane.mCalls.size(), 2) << "no preview without the network";
    NotificationCenter::defaultCenter().post(QString(kNetworkStatusChangedNotification), QVariant(true));
    // The same double click works again once the network is back, so the earlier refusal came from
    // the network alone.
    controller->imageFlowCellWasDoubleClickedAtIndex(*flow, 2);
    EXPECT_EQ(pane.mCalls.size(), 3);
}

struct DragCase {
    const char* name;
    int aggregateType;
    int state;
    bool fileThere;
    // Empty when the drag must be refused and nothing written.
    std::optional<QVItemDragPayload> expected;
};

TEST_F(CoverFlowTest, ADragCarriesOnlyTheFirstCover)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("here.jpg"));
    gridtest::solidImage({ 8, 8 }, Qt::red).save(existing);
    // The key aggregateOf() gives to every collection, by which the payload names its source.
    const QString key = QStringLiteral("Aggregate7");
    const QStringList first { QStringLiteral("cf-drag-0") };
    // The payload's flag is true only for an item that counts as downloaded but whose file is
    // gone. An item not downloaded has no file either and still gets false. A downloaded item in a
    // site search and anything in the trash are refused.
    const DragCase cases[] = {
        { "library, file there", QVAggregate::kDefaultAggregate, QVMediaItem::kViewed, true,
            QVItemDragPayload { key, false, first } },
        { "library, file gone", QVAggregate::kDefaultAggregate, QVMediaItem::kDownloaded, false,
            QVItemDragPayload { key, true, first } },
        { "site listing, not downloaded", QVAggregate::kSiteListingAggregate, QVMediaItem::kNotDownloaded, false,
            QVItemDragPayload { key, false, first } },
        { "site search, downloaded", QVAggregate::kSiteSearchAggregate, QVMediaItem::kDownloaded, true, std::nullopt },
        { "trash", QVAggregate::kTrashAggregate, QVMediaItem::kDownloaded, true, std::nullopt },
    };
    for (int i = 0; i < 3; ++i)
        pane.mItems << siteItem(QStringLiteral("cf-drag-%1").arg(i), QVMediaItem::kPhotoItem);
    // The items were put into the pane directly and no collection has been shown, so the flow has
    // to be told to read them.
    controller->refreshCoverFlowView();
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        pane.mAggregate = aggregateOf(c.aggregateType);
        // All the items get the same state and path, so the identifier in the payload is the only
        // thing that tells which cover was taken.
        for (const auto& item : pane.mItems) {
            item->setState(c.state);
            item->setFilePath(c.fileThere ? existing : folder.filePath(QStringLiteral("gone.jpg")));
        }
        QMimeData data;
        // Three covers are offered on purpose; the payload must still name just the first.
        const bool written = controller->imageFlowWriteItemsAtIndexesToPasteboard(*flow, { 0, 1, 2 }, data);
        EXPECT_EQ(written, c.expected.has_value());
        // The data object is new for each row, so reading a refused drag back must give nothing.
        EXPECT_EQ(QVItemDragPasteboard::read(&data), c.expected);
    }
}

} // namespace
