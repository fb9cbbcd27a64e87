// The content pane hears that the item-info window wrote descriptions and redraws its list's description column.

#include "core/QVAggregate.h"
#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "platform/NotificationCenter.h"
#include "support/ContentPaneTestKit.h"
#include "support/TestUtil.h"
#include "views/Info/QVItemInfoController.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPaintEvent>

#include <gtest/gtest.h>

namespace {

namespace C = QVContract;

// The test shows a one-item collection in the list, changes the item's description, posts a
// notification, and checks that the description cell is painted again. An event filter on the
// list's viewport gathers the painted area. Earlier paints must be flushed and the counter cleared
// before the change, or they would pass for the redraw.
constexpr int kVideoDescriptionMenuTag = 1; // the list header menu's "Description" for videos

// Counts the paints of a widget and the rectangles they covered.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* watched)
        : QObject(watched)
    {
        watched->installEventFilter(this);
    }
    int paints = 0;
    // Gathers the areas in the viewport's own coordinates, the same ones visualRect() uses, so the
    // two can be compared directly.
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }
};

using ItemInfoPaneTest = qvtest::ContentPaneFixture;

TEST_F(ItemInfoPaneTest, WrittenDescriptionsAreRedrawnInTheList)
{
    const auto collection = makeUserCollection(QStringLiteral("Clips"), QVAggregate::kVideoCategory);
    ASSERT_NE(collection, nullptr);
    const QVMediaItemPtr item = QVCustomAggregate::createItemFromInfoOfType(
        { { C::kMediaId, QStringLiteral("clip") }, { C::kMediaTitle, QStringLiteral("Clip") } },
        QVAggregate::kVideoCategory, collection->aggregateKey(), QString());
    collection->addItem(item);
    postSelection(collection);
    mPane->setViewType(QVViewType::kListView);
    auto* list = qobject_cast<QVListViewClass*>(mPane->getListView());
    ASSERT_NE(list, nullptr);
    // The column may be on or off at the start, so it is chosen from the menu just when it is
    // missing.
    if (!list->hasTableColumn(QVListViewClass::kDescriptionColumn))
        mPane->selectColumn(kVideoDescriptionMenuTag);
    ASSERT_TRUE(list->hasTableColumn(QVListViewClass::kDescriptionColumn));
    // A hidden widget gets no paint events, so the viewport has to be visible first.
    ASSERT_TRUE(qvtest::waitUntil([&] { return list->viewport()->isVisible(); }));

    PaintCounter counter(list->viewport());
    QCoreApplication::processEvents(); // paints still pending from the selection are not counted
    counter.paints = 0;
    counter.painted = QRegion();
    item->setDescription(QStringLiteral("new words"));
    NotificationCenter::defaultCenter().post(kItemsDescriptionChangedNotification);
    ASSERT_TRUE(qvtest::waitUntil([&] { return counter.paints > 0; }));
    // The column's position on screen is turned into the model's column number, which can differ
    // once columns are moved.
    const int column
        = list->horizontalHeader()->logicalIndex(list->columnWithIdentifier(QVListViewClass::kDescriptionColumn));
    const QRect cell = list->visualRect(list->model()->index(0, column));
    // Touching the cell is enough, so a repaint of the whole list passes as well.
    EXPECT_TRUE(counter.painted.intersects(cell));
}

} // namespace
