// The content pane's own controls in the running program, against the site simulator: the grid and the main window's
// spinner while a site's listing or search loads, the search strip's Save Search, and the view-type switch while a
// slideshow's editor stands in the pane.

#include "support/AppSession.h"
#include "support/AppSessionTest.h"
#include "support/DialogShowingAlerts.h"
#include "support/ProgramWorld.h"
#include "support/QtPrinters.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVSiteAggregateInterface.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVOutlineViewNode.h"
#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "slideshow/QVSlideshowHandler.h"
#include "tools/sitesim/SiteSimulator.h"
#include "views/Controls/QVProgressIndicatorController.h"
#include "views/Controls/QVProgressWheel.h"
#include "views/Controls/QVSegmentedControl.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace std::chrono_literals;
using qvtest::waitUntil;
using Command = QVMenuCommands::Command;
using Pane = QVContentPaneController;

using qvtest::kClipwell;
using qvtest::kImbrook;
using qvtest::kVomaro;
// Drives the content pane through clicks, typed text, menu commands and drag events, then reads
// back what the pane, tool bar and source list show. Faults set on the site simulator hold a
// loading state long enough to be looked at, and most checks poll because the program answers
// through its event loop. The tests share one session, so each brings up the collection and view
// it needs before acting. Two free functions replay a drag from outside by sending Qt's drag
// events straight to the widget that would receive them.
constexpr auto kNetworkWait = 90s;

class ContentPaneInTheProgram : public qvtest::AppSessionTest {
protected:
    // The alerts show as dialogs here, so that a test can see one on screen.
    void SetUp() override
    {
        // The helpers below all go through the session without checking it, so a test must not
        // start without one.
        ASSERT_NE(sSession, nullptr);
        mDialogs = qvtest::DialogShowingAlerts::install();
    }

    void TearDown() override
    {
        // A fault left in place would go on affecting requests made by later tests on the same
        // simulator.
        sSimulator->clearFaults();
        AppSessionTest::TearDown();
    }

    static Pane* pane() { return sSession->pane(); }
    static QVThumnailBrowserView* grid() { return pane()->thumbnailGrid(); }
    static QVToolBarHandlr* toolBar() { return sSession->window()->toolBarHandlr(); }
    static QVSegmentedControl* viewSwitch() { return toolBar()->segmentedControl(); }

    // The main window's fetching spinner turns where a person sees it.
    static bool spinning()
    {
        // Both conditions matter: a wheel can be animating while hidden, or visible while at rest.
        // With no wheel in the window the answer is false.
        const auto* wheel = sSession->window()->findChild<QVProgressWheel*>();
        return wheel != nullptr && wheel->isVisible() && wheel->isAnimating();
    }

    // The source list shows the search among its saved search results.
    static bool savedSearchRow(const QString& key)
    {
        // A missing group counts as no saved row, so the check before anything is saved works even
        // if the group is not there. Only the group's direct children are compared.
        const QVOutlineViewNode* group
            = sSession->sourceList()->groupOfKind(QVOutlineViewController::kSearchResultsGroup);
        if (group == nullptr)
            return false;
        return std::any_of(group->childNodes().cbegin(), group->childNodes().cend(),
            [&key](const QVOutlineViewNode::Ptr& node) { return node->aggregateKey() == key; });
    }

    static void showInGrid()
    {
        // The view is chosen only when it differs, so a pane already in the grid is left alone.
        if (pane()->viewType() != QVViewType::kThumbnailView)
            sSession->chooseView(QVViewType::kThumbnailView);
    }

    std::shared_ptr<qvtest::DialogShowingAlerts> mDialogs;
};

TEST_F(ContentPaneInTheProgram, ASiteThatDoesNotAnswerShowsItIsLoading)
{
    // Sets the starting point for the switch: the slideshow test relies on it being on whenever an
    // ordinary collection is shown.
    EXPECT_FALSE(viewSwitch()->isControlDisabled()) << "the view switch is off with a collection shown at start";

    sSimulator->setFault(QStringLiteral("/vomaro/*"), qvsim::Fault::hang(), qvsim::SiteSimulator::kSticky);
    // The row is only selected, because no listing will arrive to wait for; the loading state
    // itself is what is awaited below.
    sSession->sourceList()->selectItem(sSession->siteRow(kVomaro));
    showInGrid();
    ASSERT_TRUE(waitUntil([] { return grid()->isLoadingPictureShown() && spinning(); }))
        << "loading picture " << grid()->isLoadingPictureShown() << ", spinner " << spinning();
    EXPECT_EQ(pane()->itemCount(), 0);
    EXPECT_TRUE(grid()->loadingView()->isVisible());
    // The lengths across and down are added, so one pixel off each way gives 2 and passes, while
    // two across and one down gives 3 and fails. The small allowance is needed because
    // whole-number centres of odd and even sizes do not meet exactly.
    const QPoint offCentre = grid()->loadingView()->geometry().center() - grid()->viewport()->rect().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << "the picture is not centred over the grid";
    // The expected text goes through the same conversion as the title, so that like is compared
    // with like.
    EXPECT_EQ(QVProgressIndicatorController::sharedProgressIndicatorController()->title(),
        QVProgressIndicatorController::attributedStringValue(
            Localization::string(QVProgressIndicatorController::kFetchingDataKey)));

    // A site that answers: once its listing is in, the picture is gone and the spinner rests.
    ASSERT_TRUE(sSession->show(sSession->siteRow(kClipwell), kClipwell));
    showInGrid();
    // The first site's fault is still in force here, so the spinner must come to rest for the new
    // site without waiting for the old request to be answered.
    EXPECT_TRUE(waitUntil([] { return !spinning(); }));
    EXPECT_FALSE(grid()->isLoadingPictureShown());
}

TEST_F(ContentPaneInTheProgram, TheStripsSaveSearchKeepsTheSearch)
{
    ASSERT_TRUE(sSession->show(sSession->siteRow(kClipwell), kClipwell));
    showInGrid();

    // The site answers slowly enough for the search under way to be seen.
    sSimulator->setFault(QStringLiteral("/clipwell/posts/"), qvsim::Fault::slow(512, 100));
    QVSearchField* field = toolBar()->searchField();
    // The text is typed into the focused field and sent with Return, so the search starts by the
    // field's own key handling.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("clip"));
    QTest::keyClick(field, Qt::Key_Return);
    // All three signs must hold in the same poll. They pass once the answer is in, which is why
    // the site was slowed before the search began.
    EXPECT_TRUE(waitUntil([] { return pane()->isSearching() && grid()->isLoadingPictureShown() && spinning(); }))
        << "searching " << pane()->isSearching() << ", loading picture " << grid()->isLoadingPictureShown()
        << ", spinner " << spinning();
    // The pane must have moved from the site's collection to a search collection, be done
    // searching and hold items. Checking for items alone would not do, since the site's listing
    // may still be in the pane.
    ASSERT_TRUE(waitUntil(
        [] {
            const std::shared_ptr<QVAggregate> shown = pane()->getAggregate();
            return shown && shown->aggregateType() == QVAggregate::kSiteSearchAggregate && !pane()->isSearching()
                && pane()->itemCount() > 0;
        },
        kNetworkWait));
    EXPECT_FALSE(grid()->isLoadingPictureShown());
    const std::shared_ptr<QVAggregate> search = pane()->getAggregate();
    ASSERT_EQ(pane()->stripRow(), QVContentStrip::kSearchStrip);
    QPushButton* save = pane()->stripMainButton();
    // A click on a disabled button does nothing, so the test waits until the button can be
    // pressed.
    ASSERT_TRUE(waitUntil([save] { return save->isVisible() && save->isEnabled(); }));
    EXPECT_EQ(save->text(), Localization::string(QStringLiteral("Save Search")));
    // Makes the later row meaningful: it must come from the click, not from the search itself.
    EXPECT_FALSE(savedSearchRow(search->aggregateKey())) << "a saved search before the click";

    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return savedSearchRow(search->aggregateKey()); }))
        << "the saved search has no row among the source list's search results";
    // The saved flag is read through the site interface, and the cast gives null if the search
    // collection does not implement it.
    const auto* site = dynamic_cast<const QVSiteAggregateInterface*>(search.get());
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->isSearchAggregateSaved());
    // The registry must know the search by its key and return the very object shown in the pane.
    EXPECT_EQ(QVAggregateController::sharedAggregateController()->aggregateForKey(search->aggregateKey()), search);
}

TEST_F(ContentPaneInTheProgram, TheViewSwitchRestsWhileASlideshowIsShown)
{
    // A photo downloaded from the photo site's grid, and a slideshow made of it in the photo library.
    ASSERT_TRUE(sSession->show(sSession->siteRow(kImbrook), kImbrook));
    showInGrid();
    const QVMediaItemPtr photo = pane()->itemAtIndex(0);
    ASSERT_NE(photo, nullptr);
    // The download works on the grid's selection, so the photo is selected first. The test keeps
    // its own pointer to the item and watches its state there.
    grid()->setSelectedIndexesFromListViewShoulDisplay({ 0 }, true);
    grid()->downloadItems();
    ASSERT_TRUE(waitUntil([&] { return photo->state() == QVMediaItem::kDownloaded; }, kNetworkWait));
    const std::shared_ptr<QVAggregate> photos
        = QVAggregateController::sharedAggregateController()->itemHandler()->defaultAggregateOfTheItemOfType(
            QVMediaItem::kPhotoItem);
    ASSERT_TRUE(sSession->show(sSession->sourceList()->nodeOfKey(photos->aggregateKey()), photos->aggregateKey()));
    showInGrid();
    // The photo's place in the library need not be its place in the site's grid, so it is looked
    // up again; -1 would mean that the download never reached the library.
    const int index = static_cast<int>(pane()->itemArray().indexOf(photo));
    ASSERT_GE(index, 0);
    grid()->setSelectedIndexesFromListViewShoulDisplay({ index }, true);
    ASSERT_TRUE(sSession->runCommand(Command::CreateSlideshow));
    // The editor is checked for null first, or a pane with neither an editor nor a current view
    // would pass as showing one.
    const auto editorShown
        = [] { return pane()->slideshowEditor() && pane()->carrier()->currentView() == pane()->slideshowEditor(); };
    ASSERT_TRUE(waitUntil([&] {
        return editorShown() && pane()->getAggregate()
            && pane()->getAggregate()->aggregateType() == QVAggregate::kSlideShowAggregate;
    }));
    // Kept because the pane moves on to other collections before the slideshow is selected again
    // by this key.
    const QString showKey = pane()->getAggregate()->aggregateKey();
    EXPECT_TRUE(viewSwitch()->isControlDisabled());

    // The collection shown before the slideshow is in the list.
    ASSERT_TRUE(sSession->show(sSession->siteRow(kClipwell), kClipwell));
    // Gives this site a view other than the thumbnails tried later, so a choice wrongly let
    // through during the slideshow would show up as a change.
    sSession->chooseView(QVViewType::kListView);
    ASSERT_EQ(pane()->viewType(), QVViewType::kListView);
    EXPECT_FALSE(viewSwitch()->isControlDisabled());

    sSession->sourceList()->selectItem(sSession->sourceList()->nodeOfKey(showKey));
    ASSERT_TRUE(waitUntil(editorShown));
    EXPECT_TRUE(viewSwitch()->isControlDisabled());
    EXPECT_EQ(viewSwitch()->imageNameForSegment(QVViewType::kThumbnailView, true), QStringLiteral("Disable-3.tif"));
    // A click on the thumbnails segment and the View menu's choice of it change nothing.
    const QPoint thumbnails(QVSegmentedControl::segmentOriginX(QVViewType::kThumbnailView, viewSwitch()->width()) + 6,
        viewSwitch()->height() / 2);
    // The point lies 6 pixels in from the segment's left edge and half way down, clear of the
    // border, so the click would choose thumbnails if the switch were on.
    QTest::mouseClick(viewSwitch(), Qt::LeftButton, Qt::NoModifier, thumbnails);
    EXPECT_FALSE(toolBar()->validateMenuItem(toolBar()->menuItemForType(QVViewType::kThumbnailView)));
    sSession->chooseView(QVViewType::kThumbnailView);
    // The list is what was chosen before the slideshow, so this shows that neither the click nor
    // the menu command got through.
    EXPECT_EQ(toolBar()->typeOfView(), QVViewType::kListView);
    EXPECT_TRUE(editorShown());

    // Another collection: the one before the slideshow keeps its list, and the switch is back.
    ASSERT_TRUE(sSession->show(sSession->siteRow(kImbrook), kImbrook));
    // Read from the stored view states because another site is in the pane now; the pane's own
    // view type would tell of that one.
    EXPECT_EQ(pane()->viewStates().viewTypeForKey(kClipwell), QVViewType::kListView);
    EXPECT_FALSE(viewSwitch()->isControlDisabled());
    EXPECT_NE(viewSwitch()->imageNameForSegment(QVViewType::kThumbnailView, true), QStringLiteral("Disable-3.tif"));
    ASSERT_TRUE(sSession->show(sSession->siteRow(kClipwell), kClipwell));
    // The stored choice must also be applied when the site comes back, not just remembered.
    EXPECT_EQ(pane()->viewType(), QVViewType::kListView);
}

// Where Qt delivers a drag over this view: the nearest widget from it up that takes drops.
QWidget* dropTargetOf(QWidget* view)
{
    // The walk ends at the window: if that takes no drops either, the result is null, and a parent
    // window is not tried. A list's viewport that takes no drops itself thus leads to its list or
    // to something further up.
    QWidget* widget = view;
    while (widget != nullptr && !widget->acceptDrops())
        widget = widget->isWindow() ? nullptr : widget->parentWidget();
    return widget;
}

// Drags the data of another program (a drag with no source here) over the view and lets go of it: whether the
// drag was let in, and whether the drop was taken.
std::pair<bool, bool> dropFromAnotherProgram(QWidget* view, const QMimeData& data)
{
    QWidget* target = dropTargetOf(view);
    if (target == nullptr)
        return { false, false };
    // Event positions are in the receiver's coordinates, so the view's centre is mapped to the
    // target. This needs the target to be the view or one of its ancestors, which the walk up
    // guarantees.
    const QPoint centre = view->mapTo(target, view->rect().center());
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Each event is marked as not accepted before it is sent, so a true result can only come from
    // a handler that took it. Sending is direct, so the flag is final when the call returns.
    enter.setAccepted(false);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(target, &drop);
    // The drag counts as let in only if both the enter and the move were accepted; an enter taken
    // and a move refused gives false. The drop is sent either way and reported on its own.
    return { enter.isAccepted() && move.isAccepted(), drop.isAccepted() };
}

TEST_F(ContentPaneInTheProgram, ADropOfAnotherProgramSaysWhatCanBeDropped)
{
    mDialogs->answerWith = 0;
    ASSERT_TRUE(sSession->show(sSession->siteRow(kClipwell), kClipwell));
    const struct {
        const char* name;
        int viewType; // the view shown in the pane
        // A function instead of a pointer, so the widget is looked up after the pane has changed
        // to the view it belongs to.
        QWidget* (*view)();
    } places[] = {
        { "the grid", QVViewType::kThumbnailView, [] { return static_cast<QWidget*>(grid()); } },
        { "the list", QVViewType::kListView, [] { return pane()->listView()->viewport(); } },
        { "the source list", QVViewType::kThumbnailView,
            [] { return sSession->sourceList()->outlineView()->viewport(); } },
    };
    // The drag events only point to this data and do not own it, so both objects must outlive the
    // loops below.
    QMimeData text;
    text.setText(QStringLiteral("a few words"));
    QMimeData files;
    // Only the path is given; the test creates no such file.
    files.setUrls({ QUrl::fromLocalFile(QDir::home().filePath(QStringLiteral("notes.txt"))) });
    const struct {
        const char* name;
        const QMimeData* data;
    } drags[] = { { "plain text", &text }, { "a file that is no video or photo", &files } };

    for (const auto& place : places) {
        // The source list's row names the thumbnail view too, so the pane goes back to the grid
        // after the list has been tried.
        if (pane()->viewType() != place.viewType)
            sSession->chooseView(place.viewType);
        QWidget* view = place.view();
        ASSERT_NE(view, nullptr) << place.name;
        ASSERT_TRUE(view->isVisible()) << place.name;
        for (const auto& drag : drags) {
            SCOPED_TRACE(std::string(place.name) + ", " + drag.name);
            // Emptied for each drag, so the count of one below belongs to this drop alone.
            mDialogs->shown.clear();
            const auto [letIn, taken] = dropFromAnotherProgram(view, *drag.data);
            // The views must accept even data they cannot use: Qt delivers no drop after a refused
            // drag, and the person would then get no message.
            EXPECT_TRUE(letIn);
            EXPECT_TRUE(taken);
            // Exactly one alert for each drop; this also stops the test before it reads the first
            // entry of an empty list.
            ASSERT_EQ(mDialogs->shown.size(), 1);
            EXPECT_EQ(mDialogs->shown.constFirst().key, QStringLiteral("Drop_Not_Taken_Msg"));
            EXPECT_EQ(mDialogs->shown.constFirst().title, Localization::string(QStringLiteral("Drop_Not_Taken_Title")));
        }
    }
}

} // namespace
