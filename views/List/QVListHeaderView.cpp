/*
 * Paints each section with a header cell built on the spot from the model's title, asking the list
 * for the sorted column and direction at paint time, so no sort state is kept here. Dragging is
 * switched on or off at each mouse press, because the base class has one movable setting for all
 * sections.
 */
#include "views/List/QVListHeaderView.h"

#include "views/List/QVListTableModel.h"
#include "views/List/QVListViewClass.h"
#include "views/List/iTableColumnHeaderCell.h"
#include "views/List/iTableSelectedColumnHeaderCell.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kHeaderHeight = 18;
} // namespace

QVListHeaderView::QVListHeaderView(QVListViewClass& list)
    : QHeaderView(Qt::Horizontal, &list)
    , mList(list)
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    // The selected header cell draws the arrow, so Qt's own indicator stays off.
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setMinimumSectionSize(10);
    setFixedHeight(kHeaderHeight);
}

QSize QVListHeaderView::sizeHint() const
{
    return { QHeaderView::sizeHint().width(), kHeaderHeight };
}

void QVListHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid() || !model())
        return;
    const QString title = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString identifier
        = model()->headerData(logicalIndex, Qt::Horizontal, QVListTableModel::kColumnIdentifierRole).toString();
    // Matched by identifier because a title can differ from it; the empty check stops a section
    // without an identifier from matching an unset sort column.
    if (!identifier.isEmpty() && identifier == mList.sortIndicatorColumn()) {
        iTableSelectedColumnHeaderCell cell(title);
        cell.setSortIndicatorImage(mList.sortIndicatorAscending());
        cell.drawWithFrame(*painter, QRectF(rect), width());
    } else {
        iTableColumnHeaderCell(title).drawWithFrame(*painter, QRectF(rect), width());
    }
}

void QVListHeaderView::mousePressEvent(QMouseEvent* event)
{
    // The first two columns cannot be dragged away.
    const int logical = logicalIndexAt(event->position().toPoint());
    // The visual position counts, not the logical one, and this must be set before the base class
    // handles the press. A press outside the sections gives -1 and leaves moving enabled.
    setSectionsMovable(logical < 0 || visualIndex(logical) >= QVListViewClass::kPinnedColumnCount);
    QHeaderView::mousePressEvent(event);
}
