// The content pane with the user's own collections: what it shows for each kind, the view types it builds and
// keeps per collection (across a restart too), the split limits and the photo zoom.

#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVViewStateDictionary.h"
#include "mainwindow/QVZoomControl.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/Controls/QVZoomSlider.h"
#include "views/CoverFlow/QVCoverFlowController.h"
#include "views/Grid/QVThumbnailViewLayoutManager.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListTableModel.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace C = QVContract;
using D = QVViewStateDictionary;
using Pane = QVContentPaneController;

namespace {

// Hears the registry's answers to the test's own requests.
class Requester : public QVAggregateCreationResponse {
public:
    // Keeps the latest answer only; it stays null until the registry answers, which is how
    // makeCollection notices a request that failed.
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override { last = aggregate; }
    std::shared_ptr<QVAggregate> last;
};

// Each test gets its own preferences file, registry and shown pane. Tests act on the pane as the
// program does, by posting the source list's notification or calling the pane, and then read its
// answers and widgets.
class ContentPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the registry and the pane are made, so what they read and store stays in the
        // test's folder and away from the user's preferences.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(mFolder.filePath(QStringLiteral("prefs.ini")));
        QVAggregateController::Options options;
        options.siteList = QVariantMap {}; // no plug-ins: only the user's own collections
        options.siteOrder = QVariantMap {};
        mRegistry = QVAggregateController::create(options);
        mRegistry->install();
        // The library and the favourites come from here; the tests that look them up rely on it.
        mRegistry->createMissingPredefinedAggregates();
        makePane();
    }

    void TearDown() override
    {
        // The view goes first because it owns the pane, which still uses the registry; mPane would
        // dangle after that and is cleared.
        mPaneView.reset();
        mPane = nullptr;
        mRegistry->uninstall();
        // Thumbnail passes may still be running, so they are waited for, and the events they leave
        // are delivered while the registry still exists. The preferences go back to their usual
        // place last.
        mRegistry->waitForThumbnailPasses();
        QCoreApplication::processEvents();
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

    // A fresh pane (as at a new start), the previous one ended.
    void makePane()
    {
        // The old pane is ended before the new one is built. Resetting straight to the new view
        // would keep both alive for a moment, both hearing the same notifications.
        mPaneView.reset();
        // The pane is held by a plain pointer because its view owns it; deleting it here as well
        // would free it twice.
        mPane = new Pane(mRegistry);
        mPaneView.reset(mPane->contentView());
        mPaneView->resize(800, 600);
        // Shown for real, as the tests ask isVisible() of widgets inside it, which is false under
        // a hidden parent.
        mPaneView->show();
    }

    // A user collection with `count` items titled "Title 0", "Title 1"...
    std::shared_ptr<QVAggregate> makeCollection(const QString& name, int category, int count)
    {
        // Goes through the registry's request path: the request names a type, a category and a
        // name, carries the requester as its delegate, and the collection comes back through
        // aggregateDidCreate.
        Requester requester;
        auto request = mRegistry->createRequestDictionaryForAggregateTypeCategoryTypeAggregateName(
            QVAggregate::kUserAggregate, category, name);
        // The requester lives on the stack, so the shared pointer must not delete it. That works
        // because a user collection is answered before the request call returns; a later answer
        // would reach a dead object.
        auto delegate = std::shared_ptr<Requester>(&requester, [](Requester*) {});
        request->insert(kAggrDelegate, QVAggregateController::requestDelegate(delegate));
        mRegistry->requestForAggregateOfType(request);
        std::shared_ptr<QVAggregate> collection = requester.last;
        EXPECT_NE(collection, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and null is returned.
        if (!collection)
            return nullptr;
        for (int i = 0; i < count; ++i) {
            // The collection's name is part of the id, so items of differently named collections
            // do not clash: "Source" gives Source0, Source1 and Source2.
            const QString id = name + QString::number(i);
            collection->addItem(QVCustomAggregate::createItemFromInfoOfType(
                { { C::kMediaId, id }, { C::kMediaTitle, QStringLiteral("Title %1").arg(i) } }, category,
                collection->aggregateKey(), QString()));
        }
        return collection;
    }

    // What the source list posts when the user picks the collection's row.
    static void select(const std::shared_ptr<QVAggregate>& collection)
    {
        // The pane learns of a selection only through this notification, so no source list is
        // needed in these tests.
        NotificationCenter::defaultCenter().post(kHierarchySelectionChangedNotification, {},
            { { kAggrKey, collection->aggregateKey() }, { kAggrType, collection->aggregateType() },
                { kAggrCategory, collection->aggregateCategoryType() }, { kAggrName, collection->aggregateName() } });
    }

    QWidget* shownView() const { return mPane->carrier()->currentView(); }

    QTemporaryDir mFolder;
    std::shared_ptr<QVAggregateController> mRegistry;
    std::unique_ptr<QWidget> mPaneView; // owns the pane's controller too
    Pane* mPane = nullptr;
};

} // namespace

// ---- rules ----

TEST(ViewStateDictionary, SavedPositionsFitTheShownItems)
{
    struct Case {
        long long stored;
        int count;
        int expected;
    };
    // A stored row is held between 0 and the last row: 40 of 25 items gives 24. With no items the
    // answer is 0 and not -1, and a negative row gives 0 too.
    for (const Case& c : { Case { 40, 25, 24 }, Case { 3, 25, 3 }, Case { 7, 0, 0 }, Case { -4, 10, 0 } })
        EXPECT_EQ(D::clampedPosition(c.stored, c.count), c.expected) << c.stored << " of " << c.count;
}

TEST(ViewStateDictionary, MissingEntriesReadAsTheDefaults)
{
    D states;
    states.setEntry(QStringLiteral("k"), { { D::kListVerticalValue, 5 } });
    EXPECT_EQ(states.viewTypeForKey(QStringLiteral("k")), 0) << "an entry without a view type shows the list";
    EXPECT_EQ(states.viewTypeForKey(QStringLiteral("unknown")), 0);
    EXPECT_EQ(states.sortIdentifierForKey(QStringLiteral("k")), QStringLiteral("Name"));
    EXPECT_TRUE(states.sortAscendingForKey(QStringLiteral("k")));
    // The stored order is a number, with 0 for descending; an entry without one reads as
    // ascending, as checked just before.
    states.setEntry(QStringLiteral("k"), { { D::kSortOrder, 0 }, { D::kSelectedViewTag, 3 } });
    EXPECT_FALSE(states.sortAscendingForKey(QStringLiteral("k")));
    EXPECT_EQ(states.viewTypeForKey(QStringLiteral("k")), 3);
}

TEST(ContentPaneSplits, DividersStayBetweenTheirLimitsAndTheListPaneIsRestored)
{
    // Positions are held between 200 and 400: 120 is raised to 200, 310 is kept and 520 is lowered
    // to 400.
    EXPECT_EQ(Pane::constrainedDividerPosition(120), 200);
    EXPECT_EQ(Pane::constrainedDividerPosition(310), 310);
    EXPECT_EQ(Pane::constrainedDividerPosition(520), 400);
    // The stored value is the height of the lower pane, so the first gets the rest: 600 - 250 =
    // 350. In a pane 250 high the rest would be 0, and the first pane takes the full 250 instead.
    EXPECT_EQ(Pane::firstPaneHeight(600, QVariant()), 300) << "no stored position: half each";
    EXPECT_EQ(Pane::firstPaneHeight(600, QVariant(250.0)), 350) << "the stored value is the list pane";
    EXPECT_EQ(Pane::firstPaneHeight(250, QVariant(250.0)), 250);
}

TEST(ZoomControl, TheZoomStaysWithinTheVisibleArea)
{
    // The shorter side sets the limit, cut to a whole number: 420.7 gives 420. A slider value is
    // cut the same way, so 300.9 gives 300.
    const QSizeF visible(600, 420.7);
    EXPECT_EQ(QVZoomControl::largestZoom(visible), 420);
    EXPECT_EQ(QVZoomControl::zoomForValue(500, visible), 420);
    EXPECT_EQ(QVZoomControl::zoomForValue(300.9, visible), 300);

    QVZoomControl zoom;
    // The control asks for the visible size when it needs it, so the provider has to be set before
    // the slider or a button is used.
    zoom.setVisibleSizeProvider([visible] { return visible; });
    QSignalSpy asked(&zoom, &QVZoomControl::zoomRequested);
    zoom.drawTheViewOnSliderValue(500);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toInt(), 420);
    EXPECT_TRUE(asked.at(0).at(1).toBool());
    // The slider's own range follows the visible area, so the user cannot drag past what the grid
    // can show.
    EXPECT_EQ(zoom.slider()->maximum(), 420);

    zoom.smallButton()->click();
    ASSERT_EQ(asked.count(), 2);
    // The grid's smallest zoom and the slider's minimum are separate values, which is why both are
    // checked after the click.
    EXPECT_EQ(asked.at(1).at(0).toInt(), 180) << "the grid gets the smallest zoom";
    EXPECT_EQ(zoom.slider()->value(), QVZoomControl::kSliderMinimum) << "the slider shows its minimum";

    zoom.bigButton()->click();
    ASSERT_EQ(asked.count(), 3);
    EXPECT_EQ(asked.at(2).at(0).toInt(), 420);
    EXPECT_EQ(zoom.slider()->value(), 420);
}

// ---- the pane ----

TEST_F(ContentPaneTest, AnEmptyCollectionSaysSoAndAnswersItsQuestions)
{
    const auto empty = makeCollection(QStringLiteral("Empty"), QVAggregate::kVideoCategory, 0);
    select(empty);
    EXPECT_EQ(mPane->getAggregate(), empty) << "a user collection is answered at once";
    EXPECT_EQ(mPane->itemCount(), 0);
    // The pane answers with a result count even for a user collection, which has no site to ask.
    EXPECT_EQ(mPane->aggregateInfo().value(C::kResultCountKey).toInt(), 50);
    EXPECT_EQ(mPane->stripRow(), QVContentStrip::kNoStrip);
    const auto message = QVCoverFlowController::messageForCollection(*mPane, empty);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->text, Localization::string(QStringLiteral("No items in this collection.")));
    EXPECT_EQ(mPane->statusField()->text(), QStringLiteral("0 ") + Localization::string(QStringLiteral("items")));
    EXPECT_FALSE(mPane->isInDownloadsOrFavourietes());
}

TEST_F(ContentPaneTest, TheLibraryShowsItsItemsAndTheFavouritesAreRecognised)
{
    const auto library = mRegistry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kVideoItem);
    ASSERT_NE(library, nullptr);
    const auto source = makeCollection(QStringLiteral("Source"), QVAggregate::kVideoCategory, 3);
    // The library gets the same item objects that the source collection holds, not copies made
    // here.
    for (const QVMediaItemPtr& item : source->items())
        library->addItem(item);
    select(library);
    EXPECT_EQ(mPane->getAggregate(), library);
    ASSERT_EQ(mPane->itemCount(), 3);
    // Compared with the library's own order, so the test does not depend on where the library puts
    // a new item.
    EXPECT_EQ(mPane->itemAtIndex(2), library->objectAtIndex(2));
    // Index 3 is one past the last of three items; the pane answers null there.
    EXPECT_EQ(mPane->itemAtIndex(3), nullptr);
    EXPECT_EQ(mPane->listView()->count(), 3);
    EXPECT_EQ(mPane->listView()->tableModel()->valueForColumnRow(QStringLiteral("Name"), 1).toString(),
        library->objectAtIndex(1)->title());
    EXPECT_EQ(mPane->statusField()->text(), QStringLiteral("3 ") + Localization::string(QStringLiteral("items")));

    // The favourites are found by their type in the registry's list.
    for (const std::shared_ptr<QVAggregate>& aggregate : mRegistry->aggregateList()) {
        if (aggregate->aggregateType() == QVAggregate::kFavoriteAggregate) {
            select(aggregate);
            EXPECT_TRUE(mPane->isInDownloadsOrFavourietes());
        }
    }
}

TEST_F(ContentPaneTest, EachChangeOfThePaneStateIsAnnouncedOnceWithTheNewValue)
{
    const auto videos = makeCollection(QStringLiteral("Videos"), QVAggregate::kVideoCategory, 2);
    const auto photos = makeCollection(QStringLiteral("Photos"), QVAggregate::kPhotoCategory, 2);
    select(videos);
    // Made after the first selection, so the announcements of that one are not counted.
    QSignalSpy changed(&mPane->stateSignal(), &QVContentPaneStateSignal::changed);

    select(photos);
    ASSERT_EQ(changed.count(), 1) << "another collection's category is a new state";
    const auto published = changed.last().at(0).value<QVContentPaneState>();
    EXPECT_EQ(published.categoryType, QVAggregate::kPhotoCategory);
    EXPECT_EQ(published, mPane->state()) << "the value announced is the one the pane answers";

    // Drawing again and setting the type already on show both run through the pane's update, yet
    // the state stays equal and no signal may follow.
    mPane->reloadViews();
    mPane->setViewType(mPane->viewType());
    EXPECT_EQ(changed.count(), 1) << "a redraw that changes nothing announces nothing";

    // Picks a type other than the one on show, whatever the pane started with, so the next call is
    // a real change.
    const int other = mPane->viewType() == QVViewType::kListView ? QVViewType::kThumbnailView : QVViewType::kListView;
    mPane->setViewType(other);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).value<QVContentPaneState>().viewType, other);

    mPane->setBurnInProgress(true);
    ASSERT_EQ(changed.count(), 3);
    EXPECT_TRUE(changed.last().at(0).value<QVContentPaneState>().burning);
    mPane->setBurnInProgress(false);
}

TEST_F(ContentPaneTest, TheLiveFilterShowsTheMatchingItemsOnly)
{
    const auto collection = makeCollection(QStringLiteral("Mixed"), QVAggregate::kVideoCategory, 12);
    select(collection);
    // Typed in small letters to show that case is ignored; 0 and 2 to 9 do not hold "title 1".
    mPane->setFilterText(QStringLiteral("title 1"));
    EXPECT_TRUE(mPane->isLiveSearch());
    EXPECT_EQ(mPane->itemCount(), 3) << "1, 10 and 11";
    mPane->setFilterText(QStringLiteral("nothing like it"));
    EXPECT_EQ(mPane->itemCount(), 0);
    EXPECT_TRUE(mPane->itemArray().isEmpty());
    // An empty text ends the live search and brings all 12 items back.
    mPane->setFilterText(QString());
    EXPECT_FALSE(mPane->isLiveSearch());
    EXPECT_EQ(mPane->itemCount(), 12);
}

TEST_F(ContentPaneTest, EachViewTypeBuildsItsViewAndKeepsTheOthersAlive)
{
    const auto collection = makeCollection(QStringLiteral("Views"), QVAggregate::kVideoCategory, 5);
    select(collection);
    QSignalSpy shown(mPane, &Pane::viewTypeShown);
    struct Case {
        int type;
        QWidget* view;
    };
    // Turns null if the grid is ever deleted, so the later check proves that switching views keeps
    // it alive.
    const QPointer<QVThumnailBrowserView> grid = mPane->thumbnailGrid();
    // The tags are 0 for the list, 1 for the split, 2 for the grid and 3 for the cover flow. The
    // grid and the list come first, as they are shown alone there and may be placed inside another
    // view later.
    for (const Case& c : { Case { 2, mPane->thumbnailGrid() }, Case { 0, mPane->listView() },
             Case { 1, mPane->splitView() }, Case { 3, mPane->coverFlowSplitView() } }) {
        mPane->setViewType(c.type);
        EXPECT_EQ(mPane->viewType(), c.type);
        EXPECT_EQ(shownView(), c.view) << "type " << c.type;
        EXPECT_TRUE(c.view->isVisible()) << "type " << c.type;
    }
    // The list is one widget shared by several view types: it is moved into the cover flow's
    // splitter and not built again.
    EXPECT_EQ(mPane->coverFlowSplitView()->indexOf(mPane->listView()), 1) << "the list under the cover flow";
    // Every view taken out is still there for the next switch.
    EXPECT_EQ(mPane->listView()->count(), 5);
    ASSERT_FALSE(grid.isNull());
    EXPECT_EQ(grid->contendHandlr(), mPane) << "the grid still shows the pane's 5 items";
    // The first of the four switches may ask for the type already on show, so only the three after
    // it are certain to be changes.
    EXPECT_GE(shown.count(), 3);
    mPane->setViewType(2);
    EXPECT_EQ(shownView(), grid.data());
}

TEST_F(ContentPaneTest, SelectionIsCarriedFromTheGridIntoTheList)
{
    const auto collection = makeCollection(QStringLiteral("Carry"), QVAggregate::kVideoCategory, 6);
    select(collection);
    mPane->setViewType(2);
    mPane->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ 1, 4 }, true);
    mPane->setViewType(0);
    // The rows are read both from the list and from the pane, since the pane answers for whichever
    // view is shown.
    EXPECT_EQ(mPane->listView()->selectedRows(), (QList<int> { 1, 4 }));
    EXPECT_EQ(mPane->getSelectedItemIndices(), (QList<int> { 1, 4 }));
}

TEST_F(ContentPaneTest, ViewStateFollowsEachCollectionAndSurvivesARestart)
{
    const auto first = makeCollection(QStringLiteral("First"), QVAggregate::kVideoCategory, 60);
    const auto second = makeCollection(QStringLiteral("Second"), QVAggregate::kVideoCategory, 4);
    // Called once both collections exist, so that both get a starting state; without it a new
    // collection takes the type on show instead.
    mPane->aggregatesLoaded();

    select(first);
    mPane->setViewType(0);
    mPane->listView()->scrollToIndex(30);
    // The row reached is read back and not assumed to be 30, because the list's height decides how
    // far it can scroll. It must be above 0, or the later checks would also pass for a list that
    // never moved.
    const int firstRow = mPane->listView()->startingIndex();
    ASSERT_GT(firstRow, 0);
    select(second);
    EXPECT_EQ(mPane->viewType(), 2) << "the fresh state of a known collection";
    // Set while the second collection is shown, so it must change that one's entry and leave the
    // first one's list type as it was.
    mPane->setViewType(3);
    EXPECT_EQ(mPane->viewStates().viewTypeForKey(second->aggregateKey()), 3);

    select(first);
    EXPECT_EQ(mPane->viewType(), 0);
    EXPECT_EQ(shownView(), mPane->listView());
    // Leaving the first collection stored its top row; the entry, the pane's answer and the list
    // itself must all agree on it.
    EXPECT_EQ(mPane->viewStates().entry(first->aggregateKey()).value(D::kListVerticalValue).toInt(), firstRow);
    EXPECT_EQ(mPane->getVerticalValueForList(), firstRow);
    EXPECT_EQ(mPane->listView()->startingIndex(), firstRow) << "the list scrolls back to where it was";
    select(second);
    EXPECT_EQ(mPane->viewType(), 3);
    EXPECT_EQ(shownView(), mPane->coverFlowSplitView());

    // Quit and start again.
    mPane->saveselectionDictionaryInUserDefaults();
    // The old pane and its states are gone after this call, so the new pane can know the types and
    // the row only from the preferences saved just before.
    makePane();
    mPane->aggregatesLoaded();
    select(first);
    EXPECT_EQ(mPane->viewType(), 0);
    EXPECT_EQ(mPane->getVerticalValueForList(), firstRow);
    select(second);
    EXPECT_EQ(mPane->viewType(), 3);
}

TEST_F(ContentPaneTest, AViewChangeFromTheToolbarSavesTheOldViewFirst)
{
    const auto collection = makeCollection(QStringLiteral("Grid"), QVAggregate::kVideoCategory, 80);
    select(collection);
    mPane->setViewType(2);
    QVThumnailBrowserView* grid = mPane->thumbnailGrid();
    // The cells must be laid out before the position of cell 40 is asked for.
    grid->updateTheFrame(true);
    grid->scrollPoint(grid->layoutManager().imagePositionOnScreen(40).topLeft());
    // Read back from the grid, as its layout decides which cell ends up first.
    const int gridStart = grid->getStartingIndex();
    ASSERT_GT(gridStart, 0);
    mPane->setViewType(0);
    const QVariantMap entry = mPane->viewStates().entry(collection->aggregateKey());
    // The grid's position has its own entry, apart from the list's. It has to be read before the
    // grid is taken out, while the stored tag must already be the new type, 0.
    EXPECT_EQ(entry.value(D::kThumbnailVerticalValue).toInt(), gridStart);
    EXPECT_EQ(entry.value(D::kSelectedViewTag).toInt(), 0);
}

TEST_F(ContentPaneTest, ACollectionWithoutAStateTakesTheTypeOnShow)
{
    const auto first = makeCollection(QStringLiteral("Shown"), QVAggregate::kVideoCategory, 2);
    // aggregatesLoaded is not called in this test, so neither collection has a stored state when
    // it is first selected.
    select(first);
    mPane->setViewType(1);
    const auto later = makeCollection(QStringLiteral("Made later"), QVAggregate::kVideoCategory, 2);
    select(later);
    EXPECT_EQ(mPane->viewType(), 1);
    // Selecting the later collection must not disturb the state stored for the first.
    EXPECT_EQ(mPane->viewStates().viewTypeForKey(first->aggregateKey()), 1);
}

TEST_F(ContentPaneTest, WithoutSavedStatesEveryCollectionStartsAsAGrid)
{
    const auto collection = makeCollection(QStringLiteral("Fresh"), QVAggregate::kVideoCategory, 2);
    mPane->aggregatesLoaded();
    // Checked before the collection is selected: the state is made by the loading, not by the
    // first showing.
    EXPECT_EQ(mPane->viewStates().viewTypeForKey(collection->aggregateKey()), 2);
    select(collection);
    EXPECT_EQ(shownView(), mPane->thumbnailGrid());
}

TEST_F(ContentPaneTest, ThePhotoZoomIsOfferedForPhotoCollectionsInTheGridOnly)
{
    const auto photos = makeCollection(QStringLiteral("Photos"), QVAggregate::kPhotoCategory, 3);
    const auto videos = makeCollection(QStringLiteral("Videos"), QVAggregate::kVideoCategory, 3);
    const auto emptyPhotos = makeCollection(QStringLiteral("No photos"), QVAggregate::kPhotoCategory, 0);
    // The box shows only when three things hold together: a photo collection, the grid view and at
    // least one item. The test takes away one at a time.
    QWidget* box = mPane->zoomControl()->box();
    select(photos);
    mPane->setViewType(2);
    EXPECT_TRUE(box->isVisible());
    mPane->zoomControl()->bigButton()->click();
    const QSize visible = mPane->thumbnailGrid()->viewport()->size();
    // The cells take the zoom's size; a single column then widens to the visible width.
    const QVThumbnailViewLayoutManager& layout = mPane->thumbnailGrid()->layoutManager();
    // The big button asks for the largest zoom, which is the shorter side of the grid's visible
    // area.
    EXPECT_EQ(layout.thumbnailHeight(), std::min(visible.width(), visible.height()));
    EXPECT_GE(layout.thumbnailWidth(), std::min(visible.width(), visible.height()));

    mPane->setViewType(0);
    EXPECT_FALSE(box->isVisible());
    // Read through the same reference after the switch, as the grid and its layout stay alive
    // while the list is shown.
    EXPECT_EQ(layout.thumbnailWidth(), QVThumbnailViewLayoutManager::kDefaultThumbnailSize) << "back to the default";
    EXPECT_EQ(layout.thumbnailHeight(), QVThumbnailViewLayoutManager::kDefaultThumbnailSize);
    select(videos);
    mPane->setViewType(2);
    EXPECT_FALSE(box->isVisible());
    select(emptyPhotos);
    EXPECT_FALSE(box->isVisible()) << "placed but hidden while the collection is empty";
}

TEST_F(ContentPaneTest, ADeletedCollectionLeavesNothingShown)
{
    const auto collection = makeCollection(QStringLiteral("Doomed"), QVAggregate::kVideoCategory, 2);
    select(collection);
    // The test still holds the collection, so it is not gone by itself; the pane has to let go of
    // it because of the notification.
    NotificationCenter::defaultCenter().post(
        QString(kQVAggregateIsDeletedNotification), {}, { { kAggrKey, collection->aggregateKey() } });
    EXPECT_EQ(mPane->getAggregate(), nullptr);
    EXPECT_EQ(mPane->itemCount(), 0);
}

TEST_F(ContentPaneTest, ThePaneDrawsItsViewsAndItsEmptyMessage)
{
    const auto empty = makeCollection(QStringLiteral("Nothing"), QVAggregate::kVideoCategory, 0);
    const auto full = makeCollection(QStringLiteral("Something"), QVAggregate::kVideoCategory, 30);
    // When this is unset no picture is written and only the size is checked.
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    struct Case {
        std::shared_ptr<QVAggregate> collection;
        int type;
        const char* name;
    };
    for (const Case& c : { Case { empty, 2, "pane-empty" }, Case { full, 1, "pane-split" } }) {
        select(c.collection);
        mPane->setViewType(c.type);
        // grab() draws the widget into a pixmap counted in device pixels, so the sizes agree at a
        // device pixel ratio of 1.
        const QImage picture = mPane->contentView()->grab().toImage();
        EXPECT_EQ(picture.size(), mPane->contentView()->size()) << c.name;
        if (!folder.isEmpty())
            picture.save(folder + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".png"));
    }
}
