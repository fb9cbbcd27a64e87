/*
 * Shows the pane's items as rows or icon cells holding only a title, and paints a message when
 * there are none. reload() copies the titles from the pane in order, so a row number is also an
 * index into the pane's item array, and selection and scrolling work with those numbers. The view
 * holds no items itself, so it must be reloaded after the pane's array changes. Painting asks
 * emptyMessage(), which picks one text from the pane's current state.
 */
#include "mainwindow/QVTitleListView.h"

#include "core/QVAggregate.h"
#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVSmartAggregate.h"
#include "platform/Localization.h"
#include "views/QVContentPane.h"

#include <QPainter>
#include <QScrollBar>

namespace {
// These two texts are shown as they stand, without a lookup in the localised strings.
const QString kLoading = QStringLiteral("Loading...");
const QString kSearching = QStringLiteral("Searching...");
} // namespace

QVTitleListView::QVTitleListView(QVContentPane& pane, Role role, QWidget* parent)
    : QListWidget(parent)
    , mPane(pane)
    , mRole(role)
{
    // Indexed by the role, so the order must follow the values of Role.
    static const char* const kNames[] = { "ListView", "ThumbnailView", "CoverFlowView" };
    setObjectName(QString::fromLatin1(kNames[role]));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    if (role != kListRole) {
        setViewMode(QListView::IconMode);
        setFlow(role == kCoverFlowRole ? QListView::LeftToRight : QListView::LeftToRight);
        // Only the grid breaks into several lines; the cover flow stays one row that scrolls
        // sideways.
        setWrapping(role == kGridRole);
        setResizeMode(QListView::Adjust);
        setWordWrap(true);
        setCellSize(kDefaultCellSize);
    }
}

void QVTitleListView::setCellSize(int size)
{
    // The list role only remembers the size. For the others the cell is a third as high as wide:
    // 185 gives 185 x 61, as the division drops the rest.
    mCellSize = size;
    if (mRole != kListRole)
        setGridSize(QSize(size, size / 3));
}

void QVTitleListView::reload()
{
    // Both are read before clear(), which empties the selection and the rows they come from.
    const QList<int> kept = selectedRows();
    const int start = startingIndex();
    clear();
    const QList<QVContentPane::ItemPtr> items = mPane.itemArray();
    // A null item still gets a row, with an empty title, so that the later rows keep their
    // indexes.
    for (const QVContentPane::ItemPtr& item : items)
        addItem(item ? item->title() : QString());
    // The selection returns by position, not by item: after a change of order, the items now at
    // those rows are selected.
    selectIndexes(kept);
    if (kept.isEmpty())
        scrollToIndex(start);
    viewport()->update();
}

QList<int> QVTitleListView::selectedRows() const
{
    QList<int> rows;
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    for (const QModelIndex& index : indexes)
        rows << index.row();
    // The selection model promises no row order, so the rows are sorted for callers.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QVTitleListView::selectIndexes(const QList<int>& indexes)
{
    clearSelection();
    int first = -1;
    for (const int index : indexes) {
        if (QListWidgetItem* row = item(index)) {
            row->setSelected(true);
            // The first valid index in the order given, not the smallest: {7, 2} scrolls to row 7.
            if (first < 0)
                first = index;
        }
    }
    if (first >= 0)
        scrollToItem(item(first), QAbstractItemView::PositionAtTop);
}

int QVTitleListView::startingIndex() const
{
    // The first item whose cell reaches into the visible rectangle (icon cells leave gaps between them).
    const QRect visible = viewport()->rect();
    for (int row = 0; row < count(); ++row) {
        if (visualItemRect(item(row)).intersects(visible))
            return row;
    }
    return 0;
}

void QVTitleListView::scrollToIndex(int index)
{
    if (QListWidgetItem* row = item(index))
        scrollToItem(row, QAbstractItemView::PositionAtTop);
    else
        verticalScrollBar()->setValue(0);
}

QString QVTitleListView::emptyMessage(QVContentPane& pane)
{
    const QVContentPane::AggregatePtr aggregate = pane.getAggregate();
    // With no collection yet, the selection's type; with neither, a site listing (the pane is loading).
    const int type = aggregate ? aggregate->aggregateType() : pane.aggregateInfo().value(kAggrType, 0).toInt();
    // The order of these tests decides which text wins when several apply; a finished search
    // without results comes before a connection error.
    if (pane.isNoResultsFound() || type == QVAggregate::kSearchInAggregate)
        return Localization::string(QStringLiteral("No Results found"));
    if (pane.isConnectionErrorOccured())
        return Localization::string(QStringLiteral("Connection Error")) + pane.siteName() + QStringLiteral(".");
    if (type == QVAggregate::kSiteListingAggregate && !pane.isAlbumoraUserExists())
        return Localization::string(QStringLiteral("No User Found"));
    if (type == QVAggregate::kSiteListingAggregate && pane.isInvalidUser())
        return Localization::string(QStringLiteral("Invalid User"));
    if (type == QVAggregate::kUserAggregate || type == QVAggregate::kDefaultAggregate
        || type == QVAggregate::kFavoriteAggregate)
        return pane.isLiveSearch() ? QString() : Localization::string(QStringLiteral("No items in this collection."));
    if (type == QVAggregate::kSmartAggregate) {
        // With no collection yet the cast gives null, so no time is shown. A scheduled time wins
        // over the "no results" text.
        const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(aggregate);
        const QString time = smart ? smart->scheduledDownloadTimeString() : QString();
        if (!time.isEmpty())
            return Localization::string(QStringLiteral("Smart Folder Format")).arg(time);
        return pane.isNoResultsFromSmartFolder() ? Localization::string(QStringLiteral("No Results found")) : QString();
    }
    if (type != QVAggregate::kSiteListingAggregate && type != QVAggregate::kSiteSearchAggregate)
        return {};
    const auto site = std::dynamic_pointer_cast<QVCustomAggregate>(aggregate);
    // A site search counts as running until its collection is known to be saved; a null collection
    // therefore reads as searching.
    if (pane.isSearching() || (type == QVAggregate::kSiteSearchAggregate && !(site && site->isSearchAggregateSaved())))
        return kSearching;
    return type == QVAggregate::kSiteListingAggregate && !pane.isLiveSearch() ? kLoading : QString();
}

void QVTitleListView::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (count() > 0)
        return;
    const QString message = emptyMessage(mPane);
    if (message.isEmpty())
        return;
    // The base class has finished its own painting by now, so a second painter can open on the
    // viewport.
    QPainter painter(viewport());
    QFont font = painter.font();
    font.setPointSize(18);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap, message);
}
