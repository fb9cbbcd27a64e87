/*
 * Lays out, paints and selects rows of fixed height. The data source gives the row count on reload
 * and refills one shared cell per row at paint time. Selection changes go through selectRow, which
 * stores the index, moves the hosted play-info view, schedules a repaint and then notifies the
 * source. Rows start at y = 0 with no scroll offset, so drawing and hit testing both rest on
 * kRowHeight alone.
 */
#include "playback/Channel/QVChannelTableView.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

QVChannelTableView::QVChannelTableView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The channel window keeps the keyboard for itself.
    setFocusPolicy(Qt::NoFocus);
}

void QVChannelTableView::reloadData()
{
    mRowCount = mDataSource ? std::max(0, mDataSource->numberOfRowsInTableView(this)) : 0;
    // A selection that falls off the end is dropped silently; the data source is not told, as it
    // would be by selectRow.
    if (mSelectedRow >= mRowCount)
        mSelectedRow = -1;
    // Needs the new row count and selection, so it runs after both are settled.
    placePlayInfoView();
    update();
}

void QVChannelTableView::selectRow(int row)
{
    if (row < -1 || row >= mRowCount)
        row = -1;
    // Also stops the recursion if the data source selects the same row again from its callback.
    if (row == mSelectedRow)
        return;
    mSelectedRow = row;
    placePlayInfoView();
    update();
    // Told last, so that selectedRow() already gives the new row.
    if (mDataSource)
        mDataSource->tableViewSelectionDidChange(this);
}

QRect QVChannelTableView::rectOfRow(int row) const
{
    return { 0, row * kRowHeight, width(), kRowHeight };
}

QRect QVChannelTableView::frameOfCell(int column, int row) const
{
    // In a list 400 wide the row cell covers 0 to 300 and the play-info cell 300 to 400.
    const int split = width() - kPlayInfoColumnWidth;
    if (column == 0)
        return { 0, row * kRowHeight, split, kRowHeight };
    return { split, row * kRowHeight, kPlayInfoColumnWidth, kRowHeight };
}

int QVChannelTableView::rowAtPoint(const QPoint& point) const
{
    // This also rejects small negative y values, which the integer division below would round to
    // row 0.
    if (!rect().contains(point))
        return -1;
    const int row = point.y() / kRowHeight;
    return row < mRowCount ? row : -1;
}

QPainterPath QVChannelTableView::roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    const double d = 2 * radius;
    path.moveTo(rect.right() - radius, rect.top());
    // Qt measures angles counter-clockwise from three o'clock, so a sweep of -90 runs clockwise.
    // Each arc starts where the line before it ended.
    path.arcTo(QRectF(rect.right() - d, rect.top(), d, d), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - radius);
    path.arcTo(QRectF(rect.right() - d, rect.bottom() - d, d, d), 0, -90);
    path.lineTo(rect.left() + radius, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - d, d, d), 270, -90);
    path.lineTo(rect.left(), rect.top() + radius);
    path.arcTo(QRectF(rect.left(), rect.top(), d, d), 180, -90);
    path.closeSubpath();
    return path;
}

// Separator i lies under row i, so a selected row suppresses i and i - 1. The count comes from the
// height, not from the rows: at 310 high n is 5 and i runs from 0 to 3; with row 2 selected, 0 and
// 3 remain.
QList<int> QVChannelTableView::separatorRows(double frameHeight, int firstRow, int selectedRow)
{
    QList<int> rows;
    const int n = static_cast<int>(std::trunc(frameHeight / kRowHeight));
    for (int i = std::max(0, firstRow); i <= n - 2; ++i)
        if (selectedRow != i && selectedRow != i + 1)
            rows << i;
    return rows;
}

QRectF QVChannelTableView::selectionRect(const QRectF& rowRect, int row)
{
    // Row 0 would touch the panel's border; it moves down instead of shrinking.
    const double top = row == 0 ? rowRect.top() + 2 : rowRect.top();
    // Row 3 spans 186 to 248 and is highlighted from 186 to 246. Row 0 keeps its full 62 and is
    // highlighted from 2 to 64.
    const double bottom = row == 0 ? rowRect.bottom() + 2 : rowRect.bottom() - 2;
    return { rowRect.left() + 2, top, rowRect.width() - 4, bottom - top };
}

void QVChannelTableView::drawBackground(QPainter& painter)
{
    // The inset of 1 keeps the outer half of the 2-point border inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPainterPath path = roundedPath(box, kCornerRadius);
    painter.fillPath(path, backgroundColor());
    painter.setPen(QPen(Qt::white, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void QVChannelTableView::highlightSelection(QPainter& painter)
{
    if (mSelectedRow < 0)
        return;
    painter.fillPath(
        roundedPath(selectionRect(rectOfRow(mSelectedRow), mSelectedRow), kCornerRadius), selectionColor());
}

void QVChannelTableView::drawSeparators(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 1.0));
    for (int i : separatorRows(height(), 0, mSelectedRow)) {
        const double y = (i + 1) * kRowHeight;
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
}

void QVChannelTableView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBackground(painter);
    highlightSelection(painter);
    // Cells go over the background and selection. Each must be filled just before it is drawn,
    // because the next row reuses it.
    for (int row = 0; row < mRowCount; ++row) {
        if (mDataSource)
            mDataSource->willDisplayCell(this, mCell, row);
        mCell.drawWithFrame(painter, frameOfCell(0, row));
    }
    drawSeparators(painter);
}

void QVChannelTableView::placePlayInfoView()
{
    if (!mDataSource)
        return;
    // Only the selected row's cell hosts the view; other rows leave it where it last was.
    for (int row = 0; row < mRowCount; ++row) {
        // Cleared for each row so that a view supplied for one row is not placed again on the
        // next.
        mPlayInfoCell.setViewToCell(nullptr);
        mDataSource->willDisplayPlayInfoCell(this, mPlayInfoCell, row);
        mPlayInfoCell.placeWithFrame(frameOfCell(1, row), this);
    }
}

void QVChannelTableView::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAtPoint(event->position().toPoint());
    if (row < 0 || row == mSelectedRow) {
        QWidget::mousePressEvent(event);
        return;
    }
    // At this point selectedRow() still gives the old row.
    if (mDataSource)
        mDataSource->tableViewSelectionIsChanging(this);
    selectRow(row);
}

void QVChannelTableView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The second column is anchored to the right edge, so its hosted view must follow a change of
    // width.
    placePlayInfoView();
}
