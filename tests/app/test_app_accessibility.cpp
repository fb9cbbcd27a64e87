// The main window as a screen reader reads it, in the running program: the thumbnail grid's items are its
// accessible children.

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

class ScreenReaderInTheProgram : public qvtest::AppSessionTest {
protected:
    static void SetUpTestSuite()
    {
        qvtest::AppSessionTest::SetUpTestSuite();
        QAccessible::setActive(true); // the offscreen platform has no bridge to switch it on
    }

    static QVMainWindow* window() { return sSession->window(); }
    static Pane* pane() { return sSession->pane(); }

    // The library with `count` items, shown in the view type.
    static std::shared_ptr<QVAggregate> showLibrary(int itemType, int count, int viewType)
    {
        std::shared_ptr<QVAggregate> shown
            = QVAggregateController::sharedAggregateController()->itemHandler()->defaultAggregateOfTheItemOfType(
                itemType);
        for (int index = shown->count(); index < count; ++index) {
            const QString id = QStringLiteral("ax-%1-%2").arg(itemType).arg(index);
            QVMediaItemPtr item = QVCustomAggregate::createItemFromInfoOfType(
                { { C::kMediaId, id }, { C::kMediaTitle, QStringLiteral("Item %1").arg(index) } },
                shown->aggregateCategoryType(), shown->aggregateKey(), QString());
            const QString path = QDir::home().filePath(id + QStringLiteral(".jpg"));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            item->setFilePath(path);
            item->setState(QVMediaItem::kViewed);
            shown->addItem(item);
        }
        EXPECT_TRUE(sSession->show(sSession->sourceList()->nodeOfKey(shown->aggregateKey()), shown->aggregateKey()));
        sSession->chooseView(viewType);
        EXPECT_EQ(pane()->viewType(), viewType);
        return shown;
    }

    static QString accessibleName(QObject* object)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
        return face ? face->text(QAccessible::Name) : QString();
    }
};

TEST_F(ScreenReaderInTheProgram, TheGridsItemsAreItsChildrenByTitle)
{
    showLibrary(QVMediaItem::kPhotoItem, 5, Pane::kThumbnailView);
    QVThumnailBrowserView* grid = pane()->thumbnailGrid();
    ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && grid->itemCount() == 5; }));
    grid->setSelectedIndexesFromListViewShoulDisplay({ 2 }, true);

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::List);
    ASSERT_EQ(face->childCount(), grid->itemCount());
    QStringList titles;
    for (int row = 0; row < face->childCount(); ++row) {
        SCOPED_TRACE(row);
        QAccessibleInterface* item = face->child(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item, face->child(row)) << "asked again, the same item";
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->parent(), face);
        EXPECT_EQ(face->indexOfChild(item), row);
        EXPECT_TRUE(item->state().selectable);
        EXPECT_EQ(bool(item->state().selected), row == 2);
        titles << item->text(QAccessible::Name);
        // Its rectangle is its cell on the screen: a point in it finds it again.
        const QRect cell = item->rect();
        EXPECT_TRUE(face->rect().contains(cell.center()));
        EXPECT_EQ(face->childAt(cell.center().x(), cell.center().y()), item);
    }
    EXPECT_EQ(titles.join(QLatin1Char('|')), QStringLiteral("Item 0|Item 1|Item 2|Item 3|Item 4"));

    grid->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([grid] { return grid->hasFocus(); }));
    EXPECT_EQ(face->focusChild(), face->child(2));
    EXPECT_TRUE(face->child(2)->state().focused);

    // Pressing an item chooses it alone, as a click does.
    QAccessibleActionInterface* actions = face->child(4)->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(grid->selectedIndex(), 4);
    EXPECT_TRUE(face->child(4)->state().selected);
    EXPECT_FALSE(face->child(2)->state().selected);
}

} // namespace
