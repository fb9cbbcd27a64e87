/*
 * Shows a pane's items as a table and turns header, mouse, key, remote and menu input into calls
 * on that pane. Cell values come from the table model, one delegate per kind of cell draws them,
 * and the header holds the live order and widths of the columns. Selection changes made by code
 * run under a counter that mutes the selection signal, so the pane is told once, after the change
 * is complete. A left click is remembered as a point in list coordinates and handed to the title
 * cell at the end of click handling, or again when the network returns. Renaming takes two single
 * clicks and a timer.
 */
#include "views/List/QVListViewClass.h"

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVMediaItem.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/RemoteCode.h"
#include "platform/SoundPlayer.h"
#include "platform/UserDefaults.h"
#include "views/Commands/QVItemDownloads.h"
#include "views/Commands/QVItemDragPasteboard.h"
#include "views/Controls/QVCustomScroller.h"
#include "views/List/QVControlsCell.h"
#include "views/List/QVListHeaderView.h"
#include "views/List/QVListTableModel.h"
#include "views/List/QVProgressLevelIndicatorCell.h"
#include "views/List/QVRatingLevelIndicatorCell.h"
#include "views/List/QVTextImageCell.h"
#include "views/QVContentPane.h"
#include "views/QVShownItemsModel.h"
#include "views/QVViewType.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {
inline const QString kCutSound = QStringLiteral("Cut.aiff");
inline const QString kPlaySoundEffects = QStringLiteral("PlaySoundEffects");
inline const QString kColumnIdentifierProperty = QStringLiteral("columnIdentifier");
inline const QString kDownloadKey = QStringLiteral("Download");
inline const QString kStopDownloadKey = QStringLiteral("Stop Download");
// A second single click waits this long before the editor opens, which leaves time for a drag or
// setClickCount() to call it off.
constexpr int kRenameDelayMs = 500;
// The site item is not in the two tables below. updateTheColumnListMenu() adds and removes it, so
// its tags stand apart and must not repeat one of the tables' tags 0 to 12.
constexpr int kVideoSiteInformationTag = 15;
constexpr int kPhotoSiteInformationTag = 14;
constexpr int kPressedImageMs = 150;
constexpr int kKeyboardMenuIndent = 120; // where the menu key's menu opens along its row

// The header menus' items: the column identifier and the tag the pane's column chooser knows it by. The date
// item is always third.
struct MenuEntry {
    const char* identifier;
    int tag;
};
constexpr MenuEntry kVideoMenu[] = { { "Categories", 0 }, { "Description", 1 }, { "Downloaded On", 2 },
    { "Duration", 3 }, { "Rating", 4 }, { "Size", 5 }, { "Time Remaining", 6 } };
constexpr MenuEntry kPhotoMenu[] = { { "Description", 7 }, { "Dimension", 8 }, { "Downloaded On", 9 }, { "Format", 10 },
    { "Rating", 11 }, { "Tags", 12 } };

// The collection object decides when there is one. Without it the type comes from the pane's info
// map, and a missing entry counts as 0.
int shownAggregateType(const QVContentPane& pane)
{
    const QVContentPane::AggregatePtr aggregate = pane.getAggregate();
    return aggregate ? aggregate->aggregateType() : pane.aggregateInfo().value(kAggrType, 0).toInt();
}

// Goes by identifier and not by position, so it holds while the header is in the middle of a move.
bool isPinned(const QString& identifier)
{
    return identifier == QVListViewClass::kStateControlsColumn || identifier == QVListViewClass::kNameColumn;
}

// A column the list keeps from its making, like a window's nib column.
QVListColumn nibColumn(const QString& identifier, int width, QVListColumn::Cell cell, bool editable)
{
    // The controls column gets the same minimum, maximum and starting width, so with 40 passed in
    // it cannot be resized. The name column starts at 280 and may go from 100 to 2000.
    QVListColumn column;
    column.identifier = identifier;
    column.title = identifier == QVListViewClass::kStateControlsColumn ? QStringLiteral(" ") : QString();
    column.width = width;
    column.minWidth = identifier == QVListViewClass::kNameColumn ? 100 : width;
    column.maxWidth = identifier == QVListViewClass::kNameColumn ? 2000 : width;
    column.cell = cell;
    column.editable = editable;
    return column;
}
} // namespace

QVListViewClass::QVListViewClass(QVContentPane& pane, QWidget* parent)
    : QTableView(parent)
    , mPane(pane)
    , mModel(new QVListTableModel(pane, this))
{
    setObjectName(QStringLiteral("ListView"));
    setAccessibleName(Localization::string(QStringLiteral("Item_List_Name")));
    setHorizontalHeader(new QVListHeaderView(*this));
    // The selection model is made by setModel(), so this has to come before the connection to
    // selectionModel() further down. The header is in place first, so it receives the model too.
    setModel(mModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTabKeyNavigation(false); // Tab leaves the list along the window's chain; the arrows walk the rows
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts only from the rename timer.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    // Fixed row height: the table never measures rows, so a reset costs the same for any row count.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Image-drawn scrollers as on the grid; the vertical one also tells the pane when scrolling starts and stops.
    setVerticalScrollBar(new QVCustomScroller(this));
    setHorizontalScrollBar(new QVCustomHorizontalScroller(this));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);

    // The delegates are made before the first addTableColumn() below, because that call ends in
    // applyCellDelegates(), which hands them out.
    mTitleCell = new QVTextImageCell(pane, *this);
    mControlsCell = new QVControlsCell(pane, this);
    mRatingCell = new QVRatingLevelIndicatorCell(this);
    mProgressCell = new QVProgressLevelIndicatorCell(this);

    mTimerForRename = new QTimer(this);
    mTimerForRename->setSingleShot(true);
    mTimerForRename->setInterval(kRenameDelayMs);
    connect(mTimerForRename, &QTimer::timeout, this, [this] { rename(); });

    mColumnListMenu = new QMenu(this);
    mPhotoColumnListMenu = new QMenu(this);
    // Each action carries the tag the pane understands and, as a property, the untranslated column
    // identifier. Later lookups go by that property, so they do not depend on the text shown,
    // which may be translated or changed.
    const auto fill = [](QMenu* menu, const auto& entries) {
        for (const MenuEntry& entry : entries) {
            const QString identifier = QString::fromLatin1(entry.identifier);
            QAction* action
                = menu->addAction(identifier == kDownloadedOnColumn ? Localization::string(identifier) : identifier);
            action->setCheckable(true);
            action->setData(entry.tag);
            action->setProperty(kColumnIdentifierProperty.toLatin1().constData(), identifier);
        }
    };
    fill(mColumnListMenu, kVideoMenu);
    fill(mPhotoColumnListMenu, kPhotoMenu);
    for (QMenu* menu : { mColumnListMenu, mPhotoColumnListMenu }) {
        // A checkable action flips its own mark when it is chosen. The marks are set again
        // afterwards from the columns really shown, so they stay right even when the pane did not
        // add or remove the column.
        connect(menu, &QMenu::triggered, this, [this](QAction* action) {
            mPane.selectColumn(action->data().toInt());
            updateTheColumnListMenu();
        });
    }
    mDownloadMenu = new QMenu(this);
    mDownloadMenu->setObjectName(QStringLiteral("DownloadMenu"));

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The token is kept so that the destructor can take the observer away. The callback uses this
    // view and must not outlive it.
    mObserverTokens.push_back(center.addObserver(
        QString(kNetworkStatusChangedNotification), {},
        [this](const QVNotification& notification) { networkStatus(notification.object.toBool()); }, this));

    // While the counter is above zero the change comes from reload(), selectRowIndexes() or
    // selectWholeRows(). Those compare or restore the selection themselves, so reporting here
    // would tell the pane about half-finished states.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (mReloading == 0)
            notifySelectionChanged();
    });
    // A column added to the rows shown is selected with them.
    connect(mModel, &QAbstractItemModel::columnsInserted, this, [this] { selectWholeRows(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &QVListViewClass::onSectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (logical < 0 || logical >= mModel->columnCountNow())
            return;
        setFocus(Qt::MouseFocusReason);
        mPane.tableViewDidClickTableColumn(mModel->columnAt(logical).identifier);
    });
    // Resizing inside this handler sends the signal again, but the second time the size is already
    // within bounds and nothing more happens. A name column dragged to 60 goes to 100, and the
    // repeated call stops there. The inner std::max keeps the clamp defined when a column's
    // maximum is below its minimum.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical < 0 || logical >= mModel->columnCountNow())
            return;
        const QVListColumn& column = mModel->columnAt(logical);
        const int bounded = std::clamp(size, column.minWidth, std::max(column.minWidth, column.maxWidth));
        if (bounded != size)
            horizontalHeader()->resizeSection(logical, bounded);
    });
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        if (QMenu* menu = headerMenu())
            menu->popup(horizontalHeader()->mapToGlobal(point));
    });

    // The order of these two calls gives the pinned columns the first two places. They come after
    // the header connections and the delegates, which adding a column already relies on.
    addTableColumn(nibColumn(kStateControlsColumn, 40, QVListColumn::kControlsCell, false));
    addTableColumn(nibColumn(kNameColumn, 280, QVListColumn::kTextImageCell, true));
}

QVListViewClass::~QVListViewClass()
{
    for (const auto token : mObserverTokens)
        NotificationCenter::defaultCenter().removeObserver(token);
}

int QVListViewClass::aggregateType() const
{
    return shownAggregateType(mPane);
}

// Asks the window which widget holds its focus, which stays true while the window itself is
// inactive. It is false while a cell editor has the focus, as the editor is a widget of its own.
bool QVListViewClass::isFirstResponder() const
{
    return window() && window()->focusWidget() == this;
}

// ---- columns ----

int QVListViewClass::logicalColumn(const QString& identifier) const
{
    return mModel->columnIndex(identifier);
}

// Identifiers are unique in the list: adding one that is already there replaces that column's
// settings where it stands. A column without an identifier is ignored, since nothing could find it
// again.
void QVListViewClass::addTableColumn(const QVListColumn& column)
{
    if (column.identifier.isEmpty())
        return;
    if (hasTableColumn(column.identifier)) {
        setTableColumn(column);
        return;
    }
    const int logical = mModel->appendColumn(column);
    // A new section may not land at the display end when earlier ones were moved.
    const int visual = horizontalHeader()->visualIndex(logical);
    const int last = horizontalHeader()->count() - 1;
    if (visual != last) {
        // The flag keeps onSectionMoved() from treating this move as a user's drag and undoing it.
        mMovingBack = true;
        horizontalHeader()->moveSection(visual, last);
        mMovingBack = false;
    }
    // The width in use lives in the header, so the column's stored width has to be applied there
    // by hand.
    horizontalHeader()->resizeSection(logical, column.width);
    applyCellDelegates();
}

void QVListViewClass::removeTableColumn(const QString& identifier)
{
    // The first two columns belong to the list.
    if (isPinned(identifier))
        return;
    // Removal shifts the model numbers of the columns behind it, so the delegates are handed out
    // again straight after.
    mModel->removeColumnAt(logicalColumn(identifier));
    applyCellDelegates();
}

void QVListViewClass::applyCellDelegates()
{
    // Delegates go by the model's column number, which shifts when a column is taken away.
    for (int logical = 0; logical < mModel->columnCountNow(); ++logical) {
        // A plain text column leaves this null, which makes the view fall back to its default
        // delegate. The call below is still needed then, because it clears a delegate that another
        // column left on this number.
        QStyledItemDelegate* cell = nullptr;
        switch (mModel->columnAt(logical).cell) {
        case QVListColumn::kControlsCell:
            cell = mControlsCell;
            break;
        case QVListColumn::kTextImageCell:
            cell = mTitleCell;
            break;
        case QVListColumn::kRatingCell:
            cell = mRatingCell;
            break;
        case QVListColumn::kProgressCell:
            cell = mProgressCell;
            break;
        case QVListColumn::kTextCell:
            break;
        }
        setItemDelegateForColumn(logical, cell);
    }
}

void QVListViewClass::removeColumnsAfterPinned()
{
    // The identifiers are copied before the first removal, because each removal changes the header
    // being listed. The pinned ones are in the list too, but removeTableColumn() refuses them.
    const QStringList shown = tableColumnIdentifiers();
    for (const QString& identifier : shown)
        removeTableColumn(identifier);
}

// Lists the columns in the order they are seen, from left to right, which differs from the model's
// order once a column has been moved.
QStringList QVListViewClass::tableColumnIdentifiers() const
{
    QStringList identifiers;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && logical < mModel->columnCountNow())
            identifiers << mModel->columnAt(logical).identifier;
    }
    return identifiers;
}

// Gives the place on screen, as moveTableColumn() takes it, and not the model's number that
// logicalColumn() gives. It is -1 for a column the list does not have.
int QVListViewClass::columnWithIdentifier(const QString& identifier) const
{
    const int logical = logicalColumn(identifier);
    return logical < 0 ? -1 : horizontalHeader()->visualIndex(logical);
}

QVListColumn QVListViewClass::tableColumn(const QString& identifier) const
{
    const int logical = logicalColumn(identifier);
    if (logical < 0)
        return {};
    QVListColumn column = mModel->columnAt(logical);
    // The user may have resized the column since it was added, so the width is read from the
    // header and replaces the stored one. For an unknown identifier the caller gets a default
    // column with no identifier of its own.
    column.width = horizontalHeader()->sectionSize(logical);
    return column;
}

void QVListViewClass::setTableColumn(const QVListColumn& column)
{
    const int logical = logicalColumn(column.identifier);
    if (logical < 0)
        return;
    mModel->replaceColumnAt(logical, column);
    horizontalHeader()->resizeSection(logical, column.width);
    applyCellDelegates();
}

void QVListViewClass::setColumnTitle(const QString& identifier, const QString& title)
{
    const int logical = logicalColumn(identifier);
    if (logical < 0)
        return;
    // Starts from tableColumn() so that the present width is stored along with the new title,
    // instead of the width the column was added with.
    QVListColumn column = tableColumn(identifier);
    column.title = title;
    mModel->replaceColumnAt(logical, column);
}

void QVListViewClass::setColumnEditable(const QString& identifier, bool editable)
{
    const int logical = logicalColumn(identifier);
    if (logical < 0)
        return;
    QVListColumn column = tableColumn(identifier);
    column.editable = editable;
    mModel->replaceColumnAt(logical, column);
}

// Both numbers are places on screen. The move goes through onSectionMoved() like a drag, so one
// that touches the first two places is undone.
void QVListViewClass::moveTableColumn(int from, int to)
{
    const int count = horizontalHeader()->count();
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return;
    horizontalHeader()->moveSection(from, to);
}

void QVListViewClass::onSectionMoved(int, int oldVisual, int newVisual)
{
    if (mMovingBack)
        return;
    // A column that left the first two places, or was dropped into them, goes back where it came from.
    if (oldVisual < kPinnedColumnCount || newVisual < kPinnedColumnCount) {
        // Moving the section back sends the same signal again, and without the flag the two moves
        // would answer each other without end. A column dropped from place 4 onto place 1 is moved
        // from 1 back to 4, which also restores those it pushed aside.
        mMovingBack = true;
        horizontalHeader()->moveSection(newVisual, oldVisual);
        mMovingBack = false;
    }
}

// ---- header cells ----

void QVListViewClass::removeSortIndicator(const QString& identifier)
{
    if (identifier == mSortedColumn) {
        mSortedColumn.clear();
        horizontalHeader()->viewport()->update();
    }
}

void QVListViewClass::indicateSortedColumn(const QString& identifier, bool ascending)
{
    // A column that is not shown cannot be marked, and the mark of the column sorted before then
    // stays as it was. There is one sorted column at a time, so setting a new one replaces the
    // old.
    if (!hasTableColumn(identifier))
        return;
    mSortedColumn = identifier;
    mSortAscending = ascending;
    horizontalHeader()->viewport()->update();
}

void QVListViewClass::removeAllSortIndicators()
{
    mSortedColumn.clear();
    horizontalHeader()->viewport()->update();
}

// ---- header menus ----

void QVListViewClass::setHeaderMenu()
{
    // Trash, burn, downloading and favorite collections have no column chooser. For the others,
    // category 0 in the pane's info picks the video menu and any other value the photo menu.
    const int type = aggregateType();
    if (type == QVAggregate::kTrashAggregate || type == QVAggregate::kBurnAggregate
        || type == QVAggregate::kDownloadingAggregate || type == QVAggregate::kFavoriteAggregate)
        mHeaderMenu = nullptr;
    else
        mHeaderMenu
            = mPane.aggregateInfo().value(kAggrCategory, 0).toInt() == 0 ? mColumnListMenu : mPhotoColumnListMenu;
}

QMenu* QVListViewClass::headerMenu() const
{
    return mHeaderMenu.data();
}

void QVListViewClass::updateTheColumnListMenu()
{
    // The collection may have changed since the last call, so the menu is chosen again before its
    // items are brought up to date.
    setHeaderMenu();
    QMenu* menu = headerMenu();
    if (!menu)
        return;
    const int type = aggregateType();
    // A site listing shows every item's own site: no site column to choose there.
    QAction* siteItem = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->property(kColumnIdentifierProperty.toLatin1().constData()).toString() == kSiteInformationColumn)
            siteItem = action;
    }
    if (type == QVAggregate::kSiteListingAggregate) {
        // Deleting an action also takes it out of its menu, and deleting null does nothing, so a
        // menu that has no site item needs no check.
        delete siteItem;
    } else if (!siteItem) {
        const QList<QAction*> actions = menu->actions();
        siteItem = new QAction(Localization::string(kSiteInformationColumn), menu);
        siteItem->setCheckable(true);
        siteItem->setData(menu == mColumnListMenu ? kVideoSiteInformationTag : kPhotoSiteInformationTag);
        siteItem->setProperty(kColumnIdentifierProperty.toLatin1().constData(), kSiteInformationColumn);
        // The item goes in before the last one, never near the front, so the date item keeps the
        // third place that the code below counts on. In the video menu it lands at index 6 and
        // "Time Remaining" moves to 7.
        menu->insertAction(actions.isEmpty() ? nullptr : actions.last(), siteItem);
    }
    const QStringList shown = tableColumnIdentifiers();
    for (QAction* action : menu->actions()) {
        const QString identifier = action->property(kColumnIdentifierProperty.toLatin1().constData()).toString();
        action->setChecked(shown.contains(identifier));
    }
    // The date item, always third, names the date the collection shows.
    if (QAction* date = menu->actions().value(2)) {
        const bool siteDate = type == QVAggregate::kSiteListingAggregate || type == QVAggregate::kSiteSearchAggregate;
        date->setText(Localization::string(siteDate ? QStringLiteral("Added to Site on") : kDownloadedOnColumn));
        date->setChecked(shown.contains(kDownloadedOnColumn));
    }
}

// ---- rows and selection ----

void QVListViewClass::reload()
{
    // The pane's rows arrive row by row: the selection stays on its items wherever they now stand.
    const QList<int> before = selectedRows();
    // Whether each file exists is remembered between paints. Emptying this here is what lets a
    // file that was moved or deleted show correctly after a reload.
    mFileExists.clear();
    ++mReloading;
    mModel->reload();
    --mReloading;
    viewport()->update();
    // The signals were muted during the reload, so the row numbers are compared here and the pane
    // hears of a difference once.
    if (selectedRows() != before)
        notifySelectionChanged();
}

QVContentPane::ItemPtr QVListViewClass::itemAtRow(int row) const
{
    return QVShownItemsModel::itemAtRow(*mModel, row);
}

int QVListViewClass::count() const
{
    return mModel->rowCount();
}

QList<int> QVListViewClass::selectedRows() const
{
    return rowsOf(*selectionModel());
}

QList<int> QVListViewClass::rowsOf(const QItemSelectionModel& selection)
{
    // A row counts as selected by any of its cells: the grid selects rows over the columns there are, and a column
    // added later is not part of the selection until selectWholeRows().
    QList<int> rows;
    // The ranges may overlap in rows when columns were added or cells selected apart, and they
    // come in no fixed order. Ranges over rows 4 to 5 and 2 to 4 give 4, 5, 2, 3, 4, which sorting
    // and removing repeats turn into 2, 3, 4, 5.
    for (const QItemSelectionRange& range : selection.selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void QVListViewClass::selectWholeRows()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // selectRowIndexes() makes the last row current, which would move the starting point of the
    // arrow keys, so the current cell is put back afterwards. The raised counter also covers the
    // nested call, so the pane is not told: the selected rows are the same as before.
    const QModelIndex current = selectionModel()->currentIndex();
    ++mReloading;
    selectRowIndexes(rows, false);
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    --mReloading;
}

int QVListViewClass::selectedRow() const
{
    // The row last clicked or moved to when it is selected, else the first selected one.
    const int current = selectionModel()->currentIndex().row();
    // The current index can stay on a row after its selection was cleared, so it counts only while
    // that row is selected.
    if (current >= 0 && selectionModel()->isRowSelected(current, QModelIndex()))
        return current;
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void QVListViewClass::selectIndexes(const QList<int>& rows)
{
    // Selects the rows, then scrolls the first valid one to the top. Rows outside the list are
    // passed over in both steps.
    selectRowIndexes(rows, false);
    for (const int row : rows) {
        if (row >= 0 && row < count()) {
            scrollTo(mModel->index(row, 0), QAbstractItemView::PositionAtTop);
            break;
        }
    }
}

// Rows outside the list are skipped, and an empty list clears the selection unless extend is set.
// The last row given becomes the current one, so the order of the list matters to selectedRow()
// and the arrow keys.
void QVListViewClass::selectRowIndexes(const QList<int>& rows, bool extend)
{
    QItemSelection selection;
    const int columns = mModel->columnCountNow();
    for (const int row : rows) {
        if (row >= 0 && row < count() && columns > 0)
            selection.select(mModel->index(row, 0), mModel->index(row, columns - 1));
    }
    const auto flags = extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    const QList<int> before = selectedRows();
    ++mReloading;
    selectionModel()->select(selection, flags);
    if (!rows.isEmpty() && rows.last() >= 0 && rows.last() < count())
        selectionModel()->setCurrentIndex(mModel->index(rows.last(), 0), QItemSelectionModel::NoUpdate);
    --mReloading;
    // Inside another muted change the counter is still above zero here, and telling the pane is
    // left to the outer caller.
    if (mReloading == 0 && selectedRows() != before)
        notifySelectionChanged();
}

void QVListViewClass::scrollRowToVisible(int row)
{
    if (row >= 0 && row < count())
        scrollTo(mModel->index(row, 0));
}

int QVListViewClass::startingIndex() const
{
    // rowAt() gives -1 when no row lies at the top edge, as in an empty list, and callers then get
    // 0. The result can be passed to scrollToIndex() to return to the same place.
    const int row = rowAt(0);
    return row < 0 ? 0 : row;
}

void QVListViewClass::scrollToIndex(int row)
{
    if (row >= 0 && row < count())
        scrollTo(mModel->index(row, 0), QAbstractItemView::PositionAtTop);
    else
        verticalScrollBar()->setValue(0);
}

void QVListViewClass::updateColumn(const QString& identifier)
{
    const int logical = logicalColumn(identifier);
    if (logical < 0)
        return;
    const int x = columnViewportPosition(logical);
    viewport()->update(QRect(x, 0, columnWidth(logical), viewport()->height()));
}

void QVListViewClass::notifySelectionChanged()
{
    // A selection that has just changed needs one more click before the rating column reacts.
    // Clearing the flag here keeps the click that selects a row from also changing its rating.
    mClickedRowSelected = false;
    mPane.tableViewSelectionDidChange(selectedRows());
}

// ---- what the pane and the commands ask ----

void QVListViewClass::setClickCount(int count)
{
    mClickCount = count;
    // A rename still waiting would be based on the old count, so it is dropped together with it.
    mTimerForRename->stop();
}

void QVListViewClass::networkStatus(bool present)
{
    mbNetworkPresent = present;
    mbShouldResume = present;
    const int viewType = mPane.state().viewType;
    if (viewType == QVViewType::kListView || viewType == QVViewType::kListAndThumbnailView) {
        // What the redraw on the network's return does to the rows in sight, done before painting.
        if (present && viewType == QVViewType::kListView)
            resumePausedDownloadsInSight();
        viewport()->update();
    }
    mbShouldResume = false;
    // A click on a button made while the network was away acts now.
    if (present)
        actOnStoredPoint();
    // The result is null when there is no registry or it is of another class, and then no alert is
    // shown.
    const auto registry
        = std::dynamic_pointer_cast<QVAggregateController>(QVAggregateRegistryInterface::aggregateRegistry());
    if (!present && registry && (viewType == QVViewType::kListView || viewType == QVViewType::kListAndThumbnailView)
        && registry->checkForOrCancelIncompleteDownloadedFilesWithOption(QVAggregateController::kCheckOnly)) {
        AlertPresenter::shared().showAlert(Alert::fromKeys(QStringLiteral("Network Disconnection"),
                                               QStringLiteral("Network Error"), { QStringLiteral("OK") }),
            window(), {});
    }
}

void QVListViewClass::resumePausedDownloadsInSight()
{
    const int first = rowAt(0);
    if (first < 0)
        return;
    // rowAt() gives -1 when the rows end above the bottom edge, and the list's last row is used
    // then. With 5 rows in a view that has room for 20, rows 0 to 4 are visited.
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = count() - 1;
    for (int row = first; row <= last; ++row) {
        const QVContentPane::ItemPtr item = itemAtRow(row);
        if (!item || item->state() != QVMediaItem::kDownloadPaused)
            continue;
        // The item leaves the paused state itself; one marked downloading first would not resume at all.
        item->resumeDownload();
    }
}

void QVListViewClass::selectFirstItem()
{
    // The sound below is played even when the list is empty and nothing could be selected.
    if (count() > 0)
        selectRowIndexes({ 0 }, false);
    giveSoundEffect(kCutSound);
}

void QVListViewClass::giveSoundEffect(const QString& soundName)
{
    if (UserDefaults::standardUserDefaults().integerValue(kPlaySoundEffects, 1) == 1)
        SoundPlayer::shared().play(soundName);
}

int QVListViewClass::arrowKeyRow() const
{
    // The row from which a one-row step starts: the current row if it is selected, else the lowest
    // selected one on screen. It is -1 when nothing is selected.
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return -1;
    const int current = currentRow();
    return rows.contains(current) ? current : rows.last();
}

void QVListViewClass::selectItemAtTop()
{
    // Moves the selection one row up and leaves just that row selected. Nothing happens on row 0
    // or without a selection, since both fail the test for a row above 0.
    const int row = arrowKeyRow();
    if (count() > 0 && row > 0)
        selectIndexes({ row - 1 });
}

void QVListViewClass::selectItemAtBottom()
{
    const int row = arrowKeyRow() + 1; // row 0 when none is selected
    if (row < count())
        selectIndexes({ row });
}

void QVListViewClass::onRemoteButtonDown(int button)
{
    // Every button gives the sound, also one that the switch below does nothing with.
    giveSoundEffect(kCutSound);
    switch (button) {
    case RemoteCode::kPlus:
    case RemoteCode::kLeft:
        selectItemAtTop();
        break;
    case RemoteCode::kMinus:
    case RemoteCode::kRight:
        selectItemAtBottom();
        break;
    case RemoteCode::kMenu:
        mPane.changeResponder();
        break;
    case RemoteCode::kPlay:
        mPane.playSelectedItemAtIndex(selectedRow());
        break;
    default:
        break;
    }
}

bool QVListViewClass::isSelectAllValid() const
{
    return count() > 0 && selectedRows().size() != count();
}

bool QVListViewClass::isSelectNoneValid() const
{
    return count() > 0 && selectedRows().size() == count();
}

namespace {
// The shared walk behind the getters below. It returns row numbers in ascending order and leaves
// out rows that have no item.
template <typename Keep> QList<int> selectedWhere(const QVListViewClass& list, Keep keep)
{
    QList<int> rows;
    for (const int row : list.selectedRows()) {
        const QVContentPane::ItemPtr item = list.itemAtRow(row);
        if (item && keep(*item))
            rows << row;
    }
    return rows;
}

// Looks at the item's state alone. Whether the file is still on disk is a separate question,
// answered by checkItemIsAvailable().
bool isDownloaded(const QVMediaItem& item)
{
    return item.state() == QVMediaItem::kDownloaded || item.state() == QVMediaItem::kViewed;
}
} // namespace

QList<int> QVListViewClass::getSelectedItemsFromArray() const
{
    return selectedWhere(*this, [](const QVMediaItem& item) { return item.state() != 0; });
}

QList<int> QVListViewClass::getDownloadedSelectedIndices() const
{
    return selectedWhere(*this, isDownloaded);
}

QList<int> QVListViewClass::getNewStateSelectedIndices() const
{
    return selectedWhere(*this, [](const QVMediaItem& item) { return item.state() == 0; });
}

void QVListViewClass::deleteSelectedItems()
{
    // Which rows may be deleted depends on the collection: in favorites it is the items in state
    // 0, elsewhere the downloaded or viewed ones. Other selected rows are left alone.
    const QList<int> rows = aggregateType() == QVAggregate::kFavoriteAggregate ? getNewStateSelectedIndices()
                                                                               : getDownloadedSelectedIndices();
    if (!rows.isEmpty())
        mPane.deleteItemsInSet(rows);
    reload();
}

bool QVListViewClass::enableTheButtonsForDownloadedItems() const
{
    // One selected item that is downloaded and still on disk is enough, and the walk ends at the
    // first.
    for (const int row : selectedRows()) {
        const QVContentPane::ItemPtr item = itemAtRow(row);
        if (item && isDownloaded(*item) && checkItemIsAvailable(item))
            return true;
    }
    return false;
}

bool QVListViewClass::checkItemIsAvailable(const std::shared_ptr<QVMediaItem>& item)
{
    // Asks the disk on each call, unlike fileExistsForItem(), which may answer from what it
    // remembered.
    return item && !item->filePath().isEmpty() && QFileInfo::exists(item->filePath());
}

// ---- menus ----

bool QVListViewClass::areAllItemsNew() const
{
    // False as soon as one selected item is being downloaded. Paused and downloaded items do not
    // count against it, and an empty selection gives true.
    for (const int row : selectedRows()) {
        const QVContentPane::ItemPtr item = itemAtRow(row);
        if (item && item->state() == QVMediaItem::kDownloading)
            return false;
    }
    return true;
}

bool QVListViewClass::areAllItemsDownloading() const
{
    // The counterpart of areAllItemsNew(): false as soon as one selected item is not downloaded
    // yet. When both are true, the selection holds nothing to start and nothing to stop.
    for (const int row : selectedRows()) {
        const QVContentPane::ItemPtr item = itemAtRow(row);
        if (item && item->state() == QVMediaItem::kNotDownloaded)
            return false;
    }
    return true;
}

bool QVListViewClass::areAllItemsDownloaded() const
{
    return areAllItemsNew() && areAllItemsDownloading();
}

void QVListViewClass::setDownloadMenuEntries(bool download, bool stopDownload)
{
    // One menu object serves all cases and is filled anew for each use. Clearing it deletes its
    // old actions, and their connections go with them. The object names are the untranslated keys,
    // so an action can be found in any language.
    mDownloadMenu->clear();
    if (download) {
        QAction* action = mDownloadMenu->addAction(Localization::string(kDownloadKey));
        action->setObjectName(kDownloadKey);
        connect(action, &QAction::triggered, this, [this] { downloadItems(); });
    }
    if (stopDownload) {
        QAction* action = mDownloadMenu->addAction(Localization::string(kStopDownloadKey));
        action->setObjectName(kStopDownloadKey);
        connect(action, &QAction::triggered, this, [this] { stopDownloadItems(); });
    }
}

QMenu* QVListViewClass::menuForPoint(const QPoint& viewportPoint)
{
    const int row = rowAt(viewportPoint.y());
    const int type = aggregateType();
    if (row < 0 || row >= count()) {
        // A click below the last row clears the selection and opens no menu.
        clearSelection();
        return nullptr;
    }
    // A click inside the selection keeps it, so the menu acts on all the selected rows. A click on
    // any other row makes that row the whole selection first.
    if (!selectionModel()->isRowSelected(row, QModelIndex())) {
        selectionModel()->setCurrentIndex(mModel->index(row, 0), QItemSelectionModel::NoUpdate);
        selectRowIndexes({ row }, false);
        setFocus(Qt::MouseFocusReason);
    }
    static const QList<int> kItemMenuTypes { QVAggregate::kSmartAggregate, QVAggregate::kUserAggregate,
        QVAggregate::kDefaultAggregate, QVAggregate::kBurnAggregate, QVAggregate::kSearchInAggregate };
    if (kItemMenuTypes.contains(type) && count() > 0)
        return mItemMenuProvider ? mItemMenuProvider(getDownloadedSelectedIndices()) : nullptr;
    static const QList<int> kDownloadMenuTypes { QVAggregate::kSiteListingAggregate, QVAggregate::kSiteSearchAggregate,
        QVAggregate::kSmartAggregate, QVAggregate::kDownloadingAggregate, QVAggregate::kFavoriteAggregate,
        QVAggregate::kSearchInAggregate };
    if (!kDownloadMenuTypes.contains(type) || !mbNetworkPresent)
        return nullptr;
    if (type == QVAggregate::kDownloadingAggregate) {
        setDownloadMenuEntries(false, true);
        return mDownloadMenu;
    }
    const QList<int> rows = selectedRows();
    if (rows.size() >= 2) {
        if (areAllItemsDownloaded())
            return nullptr;
        // With one item not downloaded and one downloading, both tests are false and both entries
        // appear. With one not downloaded and one already downloaded, just the first test is true
        // and the menu offers the download alone.
        const bool allNew = areAllItemsNew();
        const bool allDownloading = areAllItemsDownloading();
        if (!allNew && !allDownloading)
            setDownloadMenuEntries(true, true);
        else if (allNew)
            setDownloadMenuEntries(true, false);
        else
            setDownloadMenuEntries(false, true);
        return mDownloadMenu;
    }
    const QVContentPane::ItemPtr item = itemAtRow(selectedRow());
    if (!item)
        return nullptr;
    if (item->state() == QVMediaItem::kNotDownloaded)
        setDownloadMenuEntries(true, false);
    else if (item->state() == QVMediaItem::kDownloading)
        setDownloadMenuEntries(false, true);
    else
        return nullptr;
    return mDownloadMenu;
}

void QVListViewClass::downloadItems()
{
    QList<QVContentPane::ItemPtr> items;
    // The items are collected before any download starts, so rows that shift meanwhile cannot
    // change which ones are started.
    for (const int row : selectedRows())
        items << itemAtRow(row);
    QVItemDownloads::startDownloads(items);
    reload();
}

void QVListViewClass::stopDownloadItems()
{
    QList<int> rows = selectedRows();
    // In the downloading collection a cancel takes the row away: walk from the last row, and hold the items
    // before any of them is cancelled.
    if (aggregateType() == QVAggregate::kDownloadingAggregate)
        std::reverse(rows.begin(), rows.end());
    // Paused items are left as they are.
    QList<QVContentPane::ItemPtr> items;
    for (const int row : rows) {
        if (QVContentPane::ItemPtr item = itemAtRow(row); item && item->state() == QVMediaItem::kDownloading)
            items << item;
    }
    QVItemDownloads::cancelDownloads(items);
}

void QVListViewClass::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted even when no menu opens, so the event does not travel on to the parent widget.
    event->accept();
    if (event->reason() != QContextMenuEvent::Keyboard) {
        if (QMenu* menu = menuForPoint(event->pos()))
            menu->popup(event->globalPos());
        return;
    }
    // The menu key's menu is for the chosen row, wherever the mouse or the middle of the list is; with no row
    // chosen there is nothing for it to act on.
    const int row = selectedRow();
    if (row < 0 || row >= count())
        return;
    // Scrolling comes first, because the row's position used below is measured in the visible
    // area. The menu opens at half the row's height, and across at 120 or half the view's width if
    // that is less: 100 in a view 200 wide.
    scrollTo(mModel->index(row, 0));
    const QPoint at(
        std::min(viewport()->width() / 2, kKeyboardMenuIndent), rowViewportPosition(row) + rowHeight(row) / 2);
    if (QMenu* menu = menuForPoint(at))
        menu->popup(viewport()->mapToGlobal(at));
}

// ---- mouse ----

QPointF QVListViewClass::listPointFromViewport(const QPoint& viewportPoint) const
{
    // Adding the scroll offsets gives a point that stays on its row while the list scrolls. A
    // click at y 30 with the list scrolled by 400 is kept as 430.
    return QPointF(viewportPoint.x() + horizontalOffset(), viewportPoint.y() + verticalOffset());
}

void QVListViewClass::mousePressEvent(QMouseEvent* event)
{
    // The table handles the press first, so the selection already includes this click when
    // handleClick() reads it.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        handleClick(event->position().toPoint(), 1);
}

void QVListViewClass::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        handleClick(event->position().toPoint(), 2);
}

void QVListViewClass::handleClick(const QPoint& viewportPoint, int clickCount)
{
    // Stored before anything else, because the button test just below and actOnStoredPoint() at
    // the end both read it.
    mMousePoint = listPointFromViewport(viewportPoint);
    int buttonRow = -1;
    const QRectF buttonCell = storedPointCellFrame(&buttonRow);
    if (clickCount == 2 && buttonRow >= 0 && mTitleCell->storedPointInButton(buttonRow, buttonCell)) {
        // The first click of the double click pressed the cell's button: the second neither presses it again
        // nor plays or previews the item.
        mMousePoint = QPointF();
        viewport()->update();
        return;
    }
    const int row = rowAt(viewportPoint.y());
    const int logical = columnAt(viewportPoint.x());
    const QString column = logical >= 0 ? mModel->columnAt(logical).identifier : QString();
    if (row >= 0 && row < count()) {
        const int type = aggregateType();
        // Playing, previewing and renaming act on the selected row, which the table has already
        // updated. The row under the mouse is used for rating alone.
        const int selected = selectedRow();
        const QVContentPane::ItemPtr item = itemAtRow(selected);
        const int state = item ? item->state() : QVMediaItem::kNotDownloaded;
        const bool downloaded = state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed;
        const bool isVideo = item && item->itemType() == QVMediaItem::kVideoItem;
        static const QList<int> kLibraryLike { QVAggregate::kSiteSearchAggregate, QVAggregate::kSmartAggregate,
            QVAggregate::kUserAggregate, QVAggregate::kDefaultAggregate, QVAggregate::kSearchInAggregate };
        // In the other collections a single click does no more than select. A double click plays a
        // downloaded item. For a video that is not downloaded it opens the preview, which needs
        // the network and a click outside the controls column.
        if (!kLibraryLike.contains(type)) {
            if (clickCount == 2 && item && column != kRatingColumn) {
                if (downloaded)
                    mPane.playSelectedItemAtIndex(selected);
                else if (column != kStateControlsColumn && isVideo && mbNetworkPresent)
                    mPane.showPreviewForItem(item);
            }
        } else if (item && state != QVMediaItem::kNotDownloaded) {
            if (clickCount == 1 && (column == kNameColumn || column == kDescriptionColumn)
                && type != QVAggregate::kSiteSearchAggregate) {
                // A second single click on an eligible row renames after a pause.
                if (mClickCount == 0) {
                    mTimerForRename->stop();
                    mClickCount = 1;
                } else {
                    // The first click sets the count to 1. The second remembers the column for
                    // rename(), starts the 500 ms timer and sets the count back to 0, so a third
                    // click begins a new pair.
                    mColIndex = logical;
                    mTimerForRename->start();
                    mClickCount = 0;
                }
            } else if (clickCount == 2 && column != kRatingColumn) {
                mPane.playSelectedItemAtIndex(selected);
            }
            // Rating needs a row that an earlier click had already selected and a list that holds
            // the focus. The flag is set further down, after this test, so the click that selects
            // the row does not rate it.
            if (column == kRatingColumn && isFirstResponder() && mClickedRowSelected)
                rateItemAt(row, logical, viewportPoint);
        } else if (item && clickCount == 2 && isVideo && mbNetworkPresent && column != kRatingColumn
            && column != kStateControlsColumn) {
            mPane.showPreviewForItem(item);
        }
    }
    if (row >= 0 && row == selectedRow())
        mClickedRowSelected = true;
    actOnStoredPoint();
    viewport()->update();
}

void QVListViewClass::rateItemAt(int row, int logical, const QPoint& viewportPoint)
{
    const QVContentPane::ItemPtr item = itemAtRow(row);
    const QRect frame = visualRect(mModel->index(row, logical));
    // The click's distance from the left edge of the cell, against the cell's width, gives the
    // rating. A negative result or the rating the item already has leaves everything as it was, so
    // no save is counted for it.
    const int rating = QVRatingLevelIndicatorCell::ratingForClick(viewportPoint.x() - frame.x(), frame.width());
    if (!item || rating < 0 || item->rating() == rating)
        return;
    // The rating goes straight to the item and not through the model's setData(), so the save
    // count and the redraw have to be taken care of here.
    item->setRating(rating);
    if (const auto registry = QVAggregateRegistryInterface::aggregateRegistry())
        registry->incrementAutoSaveCount();
    updateColumn(kRatingColumn);
}

QRectF QVListViewClass::storedPointCellFrame(int* row) const
{
    *row = -1;
    const QPointF point = mMousePoint;
    const int logical = logicalColumn(kNameColumn);
    if (point.isNull() || logical < 0)
        return {};
    // Takes the scroll offset off again to find the row now under the stored point. Just the
    // height decides, so a click in another column also finds its row, and the caller compares the
    // point with the frame.
    const int under = rowAt(static_cast<int>(point.y() - verticalOffset()));
    if (under < 0 || under >= count())
        return {};
    *row = under;
    // The frame is moved into list coordinates, the same ones as the stored point, so the two can
    // be compared directly.
    return QRectF(visualRect(mModel->index(under, logical))).translated(horizontalOffset(), verticalOffset());
}

bool QVListViewClass::actOnStoredPoint()
{
    int row = -1;
    const QRectF frame = storedPointCellFrame(&row);
    if (row < 0)
        return false;
    // False means that the title cell did nothing with the point. The pressed state below is then
    // not shown.
    if (!mTitleCell->actOnStoredPoint(row, frame))
        return false;
    // The button shows pressed briefly.
    mPressedRow = row;
    // With this view as its context the timer's callback is dropped if the view is destroyed
    // first.
    QTimer::singleShot(kPressedImageMs, this, [this] {
        mPressedRow = -1;
        viewport()->update();
    });
    viewport()->update();
    return true;
}

// ---- keys ----

void QVListViewClass::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Left and right belong to whoever holds the list (the cover flow beside it).
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // An ignored key event goes on to the parent widget, which is how the arrows reach the
        // holder.
        event->ignore();
        return;
    }
    if (!isFirstResponder()) {
        event->ignore();
        return;
    }
    // The table moves the selection first. Tab goes on along the window's chain; it comes here only where the
    // chain has nowhere to go, and then the pane hands the keyboard on.
    if (key != Qt::Key_Tab)
        QTableView::keyPressEvent(event);
    setFocus(Qt::OtherFocusReason);
    static const QList<int> kDeletableTypes { QVAggregate::kDefaultAggregate, QVAggregate::kSmartAggregate,
        QVAggregate::kUserAggregate, QVAggregate::kBurnAggregate, QVAggregate::kFavoriteAggregate };
    switch (key) {
    case Qt::Key_Escape:
        clearSelection();
        mPane.enableOrDisableButtons(false);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (kDeletableTypes.contains(aggregateType()) && count() > 0)
            mPane.deleteSelectedItems();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        mPane.playOrPreviewSelectedItem();
        break;
    case Qt::Key_Tab:
        mPane.changeResponder();
        break;
    default:
        break;
    }
    // From here on the key counts as used, also when neither the table nor the switch did anything
    // with it, so the parent does not act on it a second time.
    event->accept();
}

// ---- drag ----

void QVListViewClass::startDrag(Qt::DropActions)
{
    const QList<int> rows = selectedRows();
    // The pane answers with one flat list: the source collection's key, "1" when files are
    // missing, then the item identifiers. A list of "k", "0", "a", "b" means two items, a and b.
    // Fewer than three entries means there is no item, so no drag starts.
    const QStringList written = mPane.tableViewWriteRowsToPasteboard(rows);
    if (written.size() < 3)
        return;
    QVItemDragPayload payload;
    payload.sourceAggregateKey = written.at(0);
    payload.filesMissing = written.at(1) == QStringLiteral("1");
    payload.itemIDs = written.mid(2);
    auto* data = new QMimeData();
    QVItemDragPasteboard::write(*data, payload);
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, so it is not deleted here.
    drag->setMimeData(data);
    const int underMouse = rowAt(viewport()->mapFromGlobal(QCursor::pos()).y());
    const QImage image
        = QVItemDragPasteboard::listDragImage(int(payload.itemIDs.size()), int(rows.size()), rows.contains(underMouse));
    if (!image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot(QVItemDragPasteboard::dragHotSpot());
    }
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // The press that began the drag was counted as a first click. Without this reset, the next
    // single click would start a rename.
    mClickCount = 0;
}

// ---- rename ----

bool QVListViewClass::isRenamePending() const
{
    return mTimerForRename->isActive();
}

void QVListViewClass::fireRenameNow()
{
    if (!mTimerForRename->isActive())
        return;
    // Stopped first, so that the timer cannot fire as well and open the editor a second time.
    mTimerForRename->stop();
    rename();
}

void QVListViewClass::rename()
{
    // The row is read when the timer fires, so the rename follows a selection that has changed
    // since the click. The column is the one clicked, and the check covers a column removed in the
    // meantime.
    const int row = selectedRow();
    if (row < 0 || mColIndex < 0 || mColIndex >= mModel->columnCountNow())
        return;
    const QModelIndex index = mModel->index(row, mColIndex);
    if (!(mModel->flags(index) & Qt::ItemIsEditable))
        return;
    // An explicit call opens the editor even though all edit triggers are switched off.
    edit(index);
}

// ---- what the cells read ----

bool QVListViewClass::fileExistsForItem(const std::shared_ptr<QVMediaItem>& item) const
{
    if (!item)
        return false;
    const QString path = item->filePath();
    if (path.isEmpty())
        return false;
    // Both answers are remembered by path, so painting the same row again does not go to the disk.
    // An answer holds until reload() empties the store, even if the file comes or goes before
    // that.
    const auto found = mFileExists.constFind(path);
    if (found != mFileExists.constEnd())
        return found.value();
    const bool exists = QFileInfo::exists(path);
    mFileExists.insert(path, exists);
    return exists;
}
