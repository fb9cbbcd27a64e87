// The main window as a screen reader reads it, in the running program: the thumbnail grid's items are its
// accessible children, and every control the keyboard reaches has a name.

#include "support/AppSessionTest.h"
#include "support/QtPrinters.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/QVViewType.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>

namespace {

using qvtest::waitUntil;
namespace C = QVContract;
using Pane = QVContentPaneController;

// Puts a known listing on screen through the session, then reads the window's widgets back through
// Qt's accessibility interfaces and compares roles, names, states and rectangles with what the
// widgets themselves report. The helpers are static and reach the window through sSession, so
// lambdas without captures can call them too. A test has to bring up its listing first, because
// child indexes, titles and the set of visible controls depend on the view and the item count.
// Pressing through an interface is checked on both sides: the widget has to change, and the
// interface has to report the change.
class ScreenReaderInTheProgram : public qvtest::AppSessionTest {
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base class's one of the same name, so googletest runs
        // this one and the base setup happens only through this call.
        qvtest::AppSessionTest::SetUpTestSuite();
        QAccessible::setActive(true); // the offscreen platform has no bridge to switch it on
    }

    static QVMainWindow* window() { return sSession->window(); }
    static Pane* pane() { return sSession->pane(); }

    // Fixes the last two arguments, so that a test varies just the item type, the count and the
    // view.
    static std::shared_ptr<QVAggregate> showLibrary(int itemType, int count, int viewType)
    {
        return sSession->showLibrary(itemType, count, viewType, QStringLiteral("ax"), QStringLiteral(".jpg"));
    }

    // Qt gives a null interface for an object it has none for; that becomes an empty name, which
    // the caller reports as a failure instead of crashing. Qt's cache owns the interface, so it
    // must not be deleted here.
    static QString accessibleName(QObject* object)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
        return face ? face->text(QAccessible::Name) : QString();
    }
};

TEST_F(ScreenReaderInTheProgram, TheGridsItemsAreItsChildrenByTitle)
{
    showLibrary(QVMediaItem::kPhotoItem, 5, QVViewType::kThumbnailView);
    QVThumnailBrowserView* grid = pane()->thumbnailGrid();
    // The rows used below, up to child 4, exist only once five items are in, so a timeout has to
    // end the test here.
    ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && grid->itemCount() == 5; }));
    // Row 2 is neither the first nor the last, so an interface that just reports an end row as
    // selected or focused fails below.
    grid->setSelectedIndexesFromListViewShoulDisplay({ 2 }, true);

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::List);
    // Equal counts mean that scroll bars and other inner widgets are not counted as children, and
    // that a child index is a grid row.
    ASSERT_EQ(face->childCount(), grid->itemCount());
    QStringList titles;
    for (int row = 0; row < face->childCount(); ++row) {
        SCOPED_TRACE(row);
        QAccessibleInterface* item = face->child(row);
        ASSERT_NE(item, nullptr);
        // The checks on indexOfChild, childAt and focusChild compare pointers, so a row must keep
        // one interface object between calls.
        EXPECT_EQ(item, face->child(row)) << "asked again, the same item";
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->parent(), face);
        EXPECT_EQ(face->indexOfChild(item), row);
        EXPECT_TRUE(item->state().selectable);
        // The state flag is a one-bit field of an integer; the cast compares bool with bool.
        EXPECT_EQ(bool(item->state().selected), row == 2);
        titles << item->text(QAccessible::Name);
        // Its rectangle is its cell on the screen: a point in it finds it again.
        const QRect cell = item->rect();
        // Just the centre has to lie inside the grid, so a cell cut off at the edge still passes
        // while its middle is within.
        EXPECT_TRUE(face->rect().contains(cell.center()));
        EXPECT_EQ(face->childAt(cell.center().x(), cell.center().y()), item);
    }
    EXPECT_EQ(titles.join(QLatin1Char('|')), QStringLiteral("Item 0|Item 1|Item 2|Item 3|Item 4"));

    grid->setFocus(Qt::OtherFocusReason);
    // Focus may arrive after setFocus returns, and an item is expected to report itself focused
    // once the grid has the focus.
    ASSERT_TRUE(waitUntil([grid] { return grid->hasFocus(); }));
    EXPECT_EQ(face->focusChild(), face->child(2));
    EXPECT_TRUE(face->child(2)->state().focused);

    // Pressing an item chooses it alone, as a click does.
    QAccessibleActionInterface* actions = face->child(4)->actionInterface();
    // An item without actions returns null here, and the next lines dereference it.
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The selection has to move from row 2 to row 4 in the grid itself, and both items' interfaces
    // have to agree, with row 2 let go.
    EXPECT_EQ(grid->selectedIndex(), 4);
    EXPECT_TRUE(face->child(4)->state().selected);
    EXPECT_FALSE(face->child(2)->state().selected);
}

TEST_F(ScreenReaderInTheProgram, TheViewSwitchsSegmentsAreRadioButtonsNamedAsTheViewMenu)
{
    showLibrary(QVMediaItem::kVideoItem, 2, QVViewType::kListView);
    QWidget* control = window()->findChild<QWidget*>(QStringLiteral("ViewTypeControl"));
    ASSERT_NE(control, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->childCount(), 4);
    QStringList segments;
    for (int index = 0; index < 4; ++index) {
        QAccessibleInterface* segment = face->child(index);
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->role(), QAccessible::RadioButton);
        EXPECT_EQ(face->indexOfChild(segment), index);
        // A segment's index is compared with the view type's value, so the children must stay in
        // the order of those values; the press below picks its child by the same rule. With the
        // list view shown, one segment of the four is checked.
        EXPECT_EQ(bool(segment->state().checked), index == QVViewType::kListView) << index;
        segments << segment->text(QAccessible::Name);
        EXPECT_EQ(face->childAt(segment->rect().center().x(), segment->rect().center().y()), segment) << index;
    }
    EXPECT_EQ(
        segments.join(QLatin1Char('|')), QStringLiteral("as List|as List and Thumbnails|as Thumbnails|as Cover Flow"));

    // Pressing a segment shows that view, as a click does.
    face->child(QVViewType::kListAndCoverFlowView)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // The pane is asked first, since a segment could turn checked without the view changing; the
    // wait allows for a switch that ends after doAction returns.
    EXPECT_TRUE(waitUntil([] { return pane()->viewType() == QVViewType::kListAndCoverFlowView; }));
    EXPECT_TRUE(face->child(QVViewType::kListAndCoverFlowView)->state().checked);
}

// The whole list of reachable controls is compared, not just checked for empty names. A control
// that is added, hidden, renamed or given keyboard focus therefore fails its case until the table
// follows.
TEST_F(ScreenReaderInTheProgram, EveryControlTheKeyboardReachesHasAName)
{
    const auto photos = [] { showLibrary(QVMediaItem::kPhotoItem, 3, QVViewType::kThumbnailView); };
    const auto videos = [] { showLibrary(QVMediaItem::kVideoItem, 3, QVViewType::kListAndThumbnailView); };
    const auto coverFlow = [] { showLibrary(QVMediaItem::kVideoItem, 3, QVViewType::kListAndCoverFlowView); };
    // The photo album site, whose account pop-up shows in the strip.
    const auto albumSite = [] { ASSERT_TRUE(sSession->showAlbumSite()); };
    // A failed ASSERT in a lambda leaves just the lambda: the failure is recorded, but the loop
    // still goes on to compare whatever is on screen.
    const auto siteSearch = [] { ASSERT_TRUE(sSession->searchVideoSite(QStringLiteral("clip"))); };
    const struct {
        const char* what;
        std::function<void()> show;
        // The arrays behind these lists live as long as cases does; a row copied out to outlive it
        // would be left pointing at nothing.
        std::initializer_list<const char*> names; // "object name: accessible name", in object-name order
    } cases[] = {
        { "photos as thumbnails", photos,
            { "CreateSlideshowButton: Create Slideshow", "QVZoomSlider: Thumbnail Size",
                "SaveSearchButton: Save Search", "SearchField: Search", "SourceList: Source List",
                "SourceListAddButton: New Collection", "SourceListDeleteButton: Delete Collection",
                "ThumbnailGrid: Thumbnails", "TransferButton: Transfer", "ViewTypeControl: View",
                "ZoomBigButton: Larger Thumbnails", "ZoomSmallButton: Smaller Thumbnails" } },
        { "videos as a list under thumbnails", videos,
            { "ListAndThumbnailSplit: List and Thumbnails", "ListView: Items", "SaveSearchButton: Save Search",
                "SearchField: Search", "SourceList: Source List", "SourceListAddButton: New Collection",
                "SourceListDeleteButton: Delete Collection", "ThumbnailGrid: Thumbnails", "TransferButton: Transfer",
                "ViewTypeControl: View" } },
        { "videos in cover flow", coverFlow,
            { "CoverFlow: Cover Flow", "ListAndCoverFlowSplit: List and Cover Flow", "ListView: Items",
                "SaveSearchButton: Save Search", "SearchField: Search", "SourceList: Source List",
                "SourceListAddButton: New Collection", "SourceListDeleteButton: Delete Collection",
                "TransferButton: Transfer", "ViewTypeControl: View" } },
        { "a site search", siteSearch,
            { "NextPageButton: Next Page", "PreviousPageButton: Previous Page", "SaveSearchButton: Save Search",
                "SearchField: Search", "SourceList: Source List", "SourceListAddButton: New Collection",
                "SourceListDeleteButton: Delete Collection", "StripMainButton: Save Search",
                "ThumbnailGrid: Thumbnails", "ViewTypeControl: View" } },
        { "the photo album site", albumSite,
            { "SaveSearchButton: Save Search", "SearchField: Search", "SourceList: Source List",
                "SourceListAddButton: New Collection", "SourceListDeleteButton: Delete Collection",
                "SwitchUserButton: No user account", "ThumbnailGrid: Thumbnails", "ViewTypeControl: View" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        QStringList named;
        for (QWidget* widget : window()->findChildren<QWidget*>()) {
            // Widgets of views that are not showing stay in the tree but are hidden, so they are
            // skipped: ThumbnailGrid is absent from the cover flow case. Visibility is taken
            // relative to the window, so it does not depend on the window itself being shown.
            if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(window()))
                continue;
            // A widget without an object name is listed under its class name, so that it can still
            // be found from the failure message.
            const QString key = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                               : widget->objectName();
            const QString name = accessibleName(widget);
            EXPECT_FALSE(name.isEmpty()) << key.toStdString() << " has no name";
            named << key + QStringLiteral(": ") + name;
        }
        // findChildren follows the object tree, not the names. The sort goes by character code,
        // capitals before small letters, so QVZoomSlider comes before SaveSearchButton; the
        // table's rows must be in that order.
        named.sort();
        QStringList expected;
        for (const char* line : c.names)
            expected << QString::fromUtf8(line);
        // As standard strings with one control to a line, a mismatch is printed by googletest as a
        // line-by-line difference.
        EXPECT_EQ(named.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    }
}

} // namespace
