/*
 * Draws the source list and turns keys, clicks, remote buttons and drags into selection changes or
 * signals; the collections themselves are changed elsewhere. Row numbers come from walking the
 * visible indexes down from the top, so a number is stale once rows are expanded, collapsed,
 * inserted or removed. Keys and the remote move through nextSelectableRow and clicks through
 * selectionCommand, and both ask isSelectableNode. Drag moves and drops share offerDrop, which
 * leaves the decision to the handler given to setDropHandler.
 */
#include "mainwindow/QVOutlineView.h"

#include "core/QVAggregate.h"
#include "mainwindow/QVOutlineViewModel.h"
#include "platform/Localization.h"
#include "platform/RemoteCode.h"
#include "platform/SoundPlayer.h"
#include "platform/UserDefaults.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace {

const QString kPlaySoundEffects = QStringLiteral("PlaySoundEffects");
const QString kSelectionSound = QStringLiteral("Cut");
constexpr int kPreferredWidth = 200; // room for the group names

QLinearGradient selectionGradient(const QColor& top, const QColor& middle, const QColor& bottom)
{
    // From the row's top edge (0) down to its bottom edge (1).
    QLinearGradient gradient(0, 0, 0, 1);
    // Object mode measures the gradient against the shape being filled, so one gradient serves
    // rows of different heights.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, top);
    gradient.setColorAt(0.5, middle);
    gradient.setColorAt(1, bottom);
    return gradient;
}

} // namespace

QVOutlineView::QVOutlineView(QWidget* parent)
    : QTreeView(parent)
    , mActiveGradient(selectionGradient(QColor(92, 147, 213), QColor(70, 128, 200), QColor(31, 91, 176)))
    , mInactiveGradient(selectionGradient(QColor(145, 160, 192), QColor(142, 158, 192), QColor(113, 133, 171)))
{
    setObjectName(QStringLiteral("SourceList"));
    setAccessibleName(Localization::string(QStringLiteral("Source_List_Name")));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(kIndentation);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setItemsExpandable(true);
    setAllColumnsShowFocus(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(209, 215, 226));
    colours.setColor(QPalette::Window, QColor(209, 215, 226));
    // The gradient drawn behind the row is the selection; the style adds none of its own.
    colours.setColor(QPalette::Highlight, Qt::transparent);
    colours.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    setPalette(colours);
}

QSize QVOutlineView::sizeHint() const
{
    return { kPreferredWidth, QTreeView::sizeHint().height() };
}

int QVOutlineView::numberOfRows() const
{
    // indexBelow steps to the next row that shows, so the children of collapsed rows are not
    // counted: two headers with 3 and 2 children give 7 rows, and 4 once the first is collapsed.
    int rows = 0;
    for (QModelIndex index = model() ? model()->index(0, 0) : QModelIndex(); index.isValid(); index = indexBelow(index))
        ++rows;
    return rows;
}

int QVOutlineView::rowForIndex(const QModelIndex& wanted) const
{
    if (!wanted.isValid() || model() == nullptr)
        return kNoRow;
    // The walk runs down column 0, so an index from the progress column has to be moved there
    // before it can match.
    const QModelIndex target = wanted.siblingAtColumn(0);
    int row = 0;
    for (QModelIndex index = model()->index(0, 0); index.isValid(); index = indexBelow(index), ++row) {
        if (index == target)
            return row;
    }
    return kNoRow;
}

QModelIndex QVOutlineView::indexAtRow(int row) const
{
    if (row < 0 || model() == nullptr)
        return {};
    QModelIndex index = model()->index(0, 0);
    // Past the last row indexBelow gives an invalid index, which ends the loop and is returned, so
    // a row number that is too large needs no check by the caller.
    for (int i = 0; i < row && index.isValid(); ++i)
        index = indexBelow(index);
    return index;
}

QVOutlineViewNode* QVOutlineView::nodeAtRow(int row) const
{
    return QVOutlineViewModel::nodeForIndex(indexAtRow(row));
}

int QVOutlineView::selectedRow() const
{
    if (selectionModel() == nullptr)
        return kNoRow;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? kNoRow : rowForIndex(rows.first());
}

QVOutlineViewNode* QVOutlineView::selectedNode() const
{
    // From the selection itself: the selected row may be hidden inside a row being collapsed.
    if (selectionModel() == nullptr)
        return nullptr;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : QVOutlineViewModel::nodeForIndex(rows.first());
}

void QVOutlineView::selectRowIndex(int row)
{
    const QModelIndex index = indexAtRow(row);
    if (!index.isValid() || selectionModel() == nullptr)
        return;
    // The Rows flag selects both columns; selectedRows reports only rows selected across their
    // full width, and selectedRow and selectedNode depend on it.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool QVOutlineView::isSelectableNode(const QVOutlineViewNode* node)
{
    return node != nullptr && !node->isGroupHeader()
        && node->nameOfNode() != Localization::string(QStringLiteral("My_Projects"));
}

int QVOutlineView::nextSelectableRow(int from, int step) const
{
    const int rows = numberOfRows();
    // With nothing selected, from is kNoRow (-1) and a step of 1 starts at row 0, so Down then
    // picks the first selectable row.
    for (int row = from + step; row >= 0 && row < rows; row += step) {
        if (isSelectableNode(nodeAtRow(row)))
            return row;
    }
    return kNoRow;
}

void QVOutlineView::selectNextItem(bool withSound)
{
    if (withSound)
        giveSoundEffect(kSelectionSound);
    const int row = nextSelectableRow(selectedRow(), 1);
    if (row != kNoRow)
        selectRowIndex(row);
}

void QVOutlineView::selectPrevItem(bool withSound)
{
    const int selected = selectedRow();
    // Row 0 is a group header, so nothing selectable lies above row 1. The test also catches
    // kNoRow, and it stands before the sound so that neither case is heard.
    if (selected <= 1)
        return;
    if (withSound)
        giveSoundEffect(kSelectionSound);
    const int row = nextSelectableRow(selected, -1);
    if (row != kNoRow)
        selectRowIndex(row);
}

void QVOutlineView::onRemoteButtonDown(int button)
{
    if (button == RemoteCode::kMinus) // down
        selectNextItem();
    else if (button == RemoteCode::kPlus) // up
        selectPrevItem();
    else if (button == RemoteCode::kPlay)
        Q_EMIT playRequested();
}

void QVOutlineView::giveSoundEffect(const QString& soundName)
{
    if (UserDefaults::standardUserDefaults().integerValue(kPlaySoundEffects) == 1)
        SoundPlayer::shared().play(soundName);
}

bool QVOutlineView::isSlideShowSelected() const
{
    const QVOutlineViewNode* node = selectedNode();
    return node != nullptr && node->collectionType() == QVAggregate::kSlideShowAggregate;
}

QItemSelectionModel::SelectionFlags QVOutlineView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // Clicks on empty space, on headers or with a modifier never leave the list without a selected row.
    if (!index.isValid() || !isSelectableNode(QVOutlineViewModel::nodeForIndex(index.siblingAtColumn(0))))
        return QItemSelectionModel::NoUpdate;
    // Moving the mouse with the button held would otherwise pull the selection along from row to
    // row.
    if (event != nullptr && event->type() == QEvent::MouseMove)
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void QVOutlineView::keyPressEvent(QKeyEvent* event)
{
    // During an edit the list's own keys are off, so Backspace does not ask for a deletion and
    // Return does not ask for a second edit.
    if (!isEditing()) {
        switch (event->key()) {
        case Qt::Key_Down:
            selectNextItem(false);
            return;
        case Qt::Key_Up:
            selectPrevItem(false);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT editRequested();
            return;
        case Qt::Key_Tab:
            Q_EMIT responderWillChange();
            return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            Q_EMIT deleteRequested();
            return;
        default:
            break;
        }
    }
    QTreeView::keyPressEvent(event);
}

bool QVOutlineView::hasListFocus() const
{
    return hasFocus() && window()->isActiveWindow();
}

void QVOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (selectionModel() != nullptr && selectionModel()->isSelected(index)) {
        // The band starts at 0 and takes the viewport's width, so it also covers the indentation.
        // Its height leaves 2 pixels free below: a 24-pixel row gets a 22-pixel band. It is
        // painted before the base class draws, which puts the text on top of it.
        QRectF band(0, option.rect.top(), viewport()->width(), option.rect.height() - 2);
        painter->fillRect(band, hasListFocus() ? mActiveGradient : mInactiveGradient);
    }
    QTreeView::drawRow(painter, option, index);
}

void QVOutlineView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // Group headers never show a triangle; deeper rows with children show one.
    if (!index.parent().isValid() || !model()->hasChildren(index))
        return;
    const bool selected = selectionModel() != nullptr && selectionModel()->isSelected(index);
    // The 7-pixel box lies inside the last indentation step: with rect.right() at 17 it runs from
    // 17 - 9 + 1.5 = 9.5 to 16.5.
    const QRectF box(rect.right() - kIndentation + 1.5, rect.center().y() - 3.5, 7, 7);
    QPainterPath triangle;
    if (isExpanded(index)) {
        triangle.moveTo(box.left(), box.top() + 1);
        triangle.lineTo(box.right(), box.top() + 1);
        triangle.lineTo(box.center().x(), box.bottom());
    } else {
        triangle.moveTo(box.left() + 1, box.top());
        triangle.lineTo(box.right(), box.center().y());
        triangle.lineTo(box.left() + 1, box.bottom());
    }
    triangle.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(triangle, selected ? QColor(Qt::white) : QColor(96, 108, 124));
    painter->restore();
}

void QVOutlineView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    viewport()->update(); // the selection changes gradient
}

void QVOutlineView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void QVOutlineView::abandonEditing()
{
    if (!isEditing())
        return;
    // RevertModelCache closes the editor without committing, so the typed text never reaches the
    // model's rename handler.
    for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    viewport()->update();
}

void QVOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key's menu is for the selected row, wherever the mouse or the middle of the list is.
        const QModelIndex selected = indexAtRow(selectedRow());
        if (QVOutlineViewNode* node = QVOutlineViewModel::nodeForIndex(selected)) {
            // Scrolling comes before visualRect, because the rectangle depends on the scroll
            // position and the menu would otherwise open away from the row.
            scrollTo(selected);
            const QRect row = visualRect(selected);
            Q_EMIT contextMenuRequested(
                node, viewport()->mapToGlobal(QPoint(row.left() + kIndentation, row.center().y())));
        }
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    QVOutlineViewNode* node = QVOutlineViewModel::nodeForIndex(index.siblingAtColumn(0));
    if (node == nullptr)
        return;
    // The row is selected before the signal goes out, since the menu's commands act on the
    // selected row. A header or the "My_Projects" row leaves the selection alone but still asks
    // for a menu, so the node sent can differ from the selected one.
    if (isSelectableNode(node))
        selectRowIndex(rowForIndex(index));
    Q_EMIT contextMenuRequested(node, event->globalPos());
}

void QVOutlineView::setDropHandler(DropHandler handler)
{
    mDropHandler = std::move(handler);
    // The argument has been moved from, so the member is tested. An empty handler switches drops
    // off again, on the view as well as on its viewport.
    setAcceptDrops(static_cast<bool>(mDropHandler));
    viewport()->setAcceptDrops(static_cast<bool>(mDropHandler));
    setDragDropMode(mDropHandler ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop);
}

void QVOutlineView::dragEnterEvent(QDragEnterEvent* event)
{
    // Moves are checked row by row; a drag that could never be taken is refused at once.
    if (mDropHandler && event->source() != nullptr && event->mimeData() != nullptr)
        event->acceptProposedAction();
    else
        event->ignore();
}

void QVOutlineView::offerDrop(QDropEvent* event, bool perform)
{
    const QVOutlineViewNode* node
        = QVOutlineViewModel::nodeForIndex(indexAt(event->position().toPoint()).siblingAtColumn(0));
    if (mDropHandler && mDropHandler(node, event->mimeData(), event->source() != nullptr, perform)) {
        // The drag may propose a move; it is set to a copy so that the source does not take its
        // items away by itself. accept() keeps that choice, whereas acceptProposedAction() would
        // bring the proposed action back.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void QVOutlineView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class is not called, so its own drop handling, with positions between rows, stays
    // out of play.
    offerDrop(event, false);
}

void QVOutlineView::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void QVOutlineView::dropEvent(QDropEvent* event)
{
    offerDrop(event, true);
}
