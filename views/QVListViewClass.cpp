/*
 * Shows the pane's items as a table, keeps its columns and header menus, and turns selection,
 * header clicks and remote buttons into calls on the pane. The table model knows columns by
 * logical index, while the header holds their display order and current widths, so methods here
 * take an identifier and translate between the two. Two guards mark the view's own changes:
 * mMovingBack for column moves and mReloading for selection changes. After the pane's rows change,
 * reload() has to run before new rows can be selected or scrolled to, because count() answers as
 * of the last reload.
 */
#include "views/QVListViewClass.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "platform/Localization.h"
#include "platform/SoundPlayer.h"
#include "platform/UserDefaults.h"
#include "views/QVContentPane.h"
#include "views/QVListTableModel.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {
inline const QString kCutSound = QStringLiteral("Cut.aiff");
inline const QString kPlaySoundEffects = QStringLiteral("PlaySoundEffects");
inline const QString kColumnIdentifierProperty = QStringLiteral("columnIdentifier");
constexpr int kRenameDelayMs = 500;

// The header menus' items: the column identifier and the tag the pane's column chooser knows it by. The date
// item is always third.
struct MenuEntry {
    const char* identifier;
    int tag;
};
constexpr MenuEntry kVideoMenu[] = { { "Categories", 0 }, { "Description", 1 }, { "Downloaded On", 2 },
    { "Duration", 3 }, { "Rating", 4 }, { "Size", 5 }, { "Time Remaining", 6 } };
// Tags go on from the video menu's 6, so one number names an entry across both menus:
// "Description" is 1 there and 7 here.
constexpr MenuEntry kPhotoMenu[] = { { "Description", 7 }, { "Dimension", 8 }, { "Downloaded On", 9 }, { "Format", 10 },
    { "Rating", 11 }, { "Tags", 12 } };

// The live aggregate decides when the pane has one; otherwise the type comes from the pane's info,
// with 0 when the key is absent.
int aggregateType(const QVContentPane& pane)
{
    const QVContentPane::AggregatePtr aggregate = pane.getAggregate();
    return aggregate ? aggregate->aggregateType() : pane.aggregateInfo().value(kAggrType, 0).toInt();
}

// Goes by identifier, not by place, so it holds whatever the display order is.
bool isPinned(const QString& identifier)
{
    return identifier == QVListViewClass::kStateControlsColumn || identifier == QVListViewClass::kNameColumn;
}

// A column the list keeps from its making, like a window's nib column.
QVListColumn nibColumn(const QString& identifier, int width, QVListColumn::Cell cell, bool editable)
{
    QVListColumn column;
    column.identifier = identifier;
    column.title = identifier == QVListViewClass::kStateControlsColumn ? QStringLiteral(" ") : QString();
    column.width = width;
    // Equal limits freeze the controls column at its given width; only the name column can be
    // resized, between 100 and 2000.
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
    // Must come before selectionModel() is used below: setting a model gives the view a new
    // selection model, and a connection made to an earlier one would hear nothing.
    setModel(mModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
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
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // A floor for the whole header, kept low so that each column's own minimum, applied in the
    // sectionResized handler, is the one that counts.
    horizontalHeader()->setMinimumSectionSize(10);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    mTimerForRename = new QTimer(this);
    mTimerForRename->setSingleShot(true);
    mTimerForRename->setInterval(kRenameDelayMs);

    mColumnListMenu = new QMenu(this);
    mPhotoColumnListMenu = new QMenu(this);
    // The date entry shows a translated text, but its property keeps the plain identifier, so
    // updateTheColumnListMenu() can match it against the columns in any language. The tag goes
    // into the action's data for the triggered handler.
    const auto fill = [this](QMenu* menu, const auto& entries) {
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
        // A checkable action flips its own mark when clicked, whether or not the pane then shows
        // the column. The marks are therefore worked out again from the columns present after the
        // pane has acted.
        connect(menu, &QMenu::triggered, this, [this](QAction* action) {
            mPane.selectColumn(action->data().toInt());
            updateTheColumnListMenu();
        });
    }
    mDownloadMenu = new QMenu(this);

    // While mReloading is above zero the selection is being changed by this class, and the method
    // that raised it sends the report itself, once, when it is done.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (mReloading == 0)
            notifySelectionChanged();
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &QVListViewClass::onSectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (logical >= 0 && logical < mModel->columnCountNow())
            mPane.tableViewDidClickTableColumn(mModel->columnAt(logical).identifier);
    });
    // Holds a drag within the column's limits: the name column pulled to 60 is set back to 100.
    // resizeSection() emits this signal again, but then the size equals the bounded one and the
    // handler stops. The inner max keeps the upper bound from falling below the lower, which
    // std::clamp requires.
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

    // The order matters: these two take display places 0 and 1, which onSectionMoved() then
    // defends.
    addTableColumn(nibColumn(kStateControlsColumn, 40, QVListColumn::kControlsCell, false));
    addTableColumn(nibColumn(kNameColumn, 280, QVListColumn::kTextImageCell, true));
}

QVListViewClass::~QVListViewClass() = default;

// ---- columns ----

int QVListViewClass::logicalColumn(const QString& identifier) const
{
    return mModel->columnIndex(identifier);
}

// Adding an identifier that is already present updates that column where it stands rather than
// making a second one, so lookups by identifier stay unambiguous. An empty identifier is ignored.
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
        // The flag keeps onSectionMoved() from sending the new column back if it happened to start
        // in one of the first two places.
        mMovingBack = true;
        horizontalHeader()->moveSection(visual, last);
        mMovingBack = false;
    }
    horizontalHeader()->resizeSection(logical, column.width);
}

void QVListViewClass::removeTableColumn(const QString& identifier)
{
    // The first two columns belong to the list.
    if (isPinned(identifier))
        return;
    mModel->removeColumnAt(logicalColumn(identifier));
}

// Works from a copy of the identifiers, because each removal renumbers the columns behind it. The
// pinned ones are in the list too; removeTableColumn() refuses them.
void QVListViewClass::removeColumnsAfterPinned()
{
    const QStringList shown = tableColumnIdentifiers();
    for (const QString& identifier : shown)
        removeTableColumn(identifier);
}

// Left to right as displayed, which differs from the model's order once a column has been moved.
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

// Answers the display place, the numbering moveTableColumn() takes, not the model's index. A
// column added third (logical 2) and dragged to the fifth place gives 4.
int QVListViewClass::columnWithIdentifier(const QString& identifier) const
{
    const int logical = logicalColumn(identifier);
    return logical < 0 ? -1 : horizontalHeader()->visualIndex(logical);
}

// The model keeps the width last stored with the column, while a drag changes only the header, so
// the current width is read from there. An unknown identifier gives a default column.
QVListColumn QVListViewClass::tableColumn(const QString& identifier) const
{
    const int logical = logicalColumn(identifier);
    if (logical < 0)
        return {};
    QVListColumn column = mModel->columnAt(logical);
    column.width = horizontalHeader()->sectionSize(logical);
    return column;
}

void QVListViewClass::setTableColumn(const QVListColumn& column)
{
    const int logical = logicalColumn(column.identifier);
    if (logical < 0)
        return;
    // The settings go in before the resize, so that the sectionResized handler bounds the new
    // width by the new limits and not by the old ones.
    mModel->replaceColumnAt(logical, column);
    horizontalHeader()->resizeSection(logical, column.width);
}

void QVListViewClass::setColumnTitle(const QString& identifier, const QString& title)
{
    const int logical = logicalColumn(identifier);
    if (logical < 0)
        return;
    // Starts from tableColumn() rather than the model's copy, so the column is stored back with
    // the width it has on screen. The header section itself is not resized.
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

// Both arguments are display places. A move that touches the pinned places goes through here but
// is undone at once by onSectionMoved().
void QVListViewClass::moveTableColumn(int from, int to)
{
    const int count = horizontalHeader()->count();
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return;
    horizontalHeader()->moveSection(from, to);
}

// A column dragged from place 4 to place 1 arrives as old 4, new 1, and is moved from 1 back to 4,
// which also restores the ones it pushed aside. That second move emits sectionMoved again; the
// flag stops it from being reversed in turn. Moves among the later places stand.
void QVListViewClass::onSectionMoved(int, int oldVisual, int newVisual)
{
    if (mMovingBack)
        return;
    // A column that left the first two places, or was dropped into them, goes back where it came from.
    if (oldVisual < kPinnedColumnCount || newVisual < kPinnedColumnCount) {
        mMovingBack = true;
        horizontalHeader()->moveSection(newVisual, oldVisual);
        mMovingBack = false;
    }
}

// ---- header cells ----

void QVListViewClass::removeSortIndicator(const QString& identifier)
{
    // Only the column marked now is cleared, so a late call for a previously sorted column leaves
    // the present mark alone.
    if (identifier == mSortedColumn) {
        mSortedColumn.clear();
        horizontalHeader()->viewport()->update();
    }
}

void QVListViewClass::indicateSortedColumn(const QString& identifier, bool ascending)
{
    if (!hasTableColumn(identifier))
        return;
    // One identifier is kept, so marking a column takes the mark from the one before. This only
    // repaints the header; the order of the rows is the pane's concern.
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
    // Trash, burn, downloading and favourite lists get no header menu. For the others, category 0
    // (also taken when the key is absent) picks the video menu, and other values the photo menu.
    const int type = aggregateType(mPane);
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
    // Chooses the menu anew first, since the pane may show another aggregate by now. setChecked()
    // does not emit triggered, so setting the marks cannot call back into the pane's
    // selectColumn().
    setHeaderMenu();
    QMenu* menu = headerMenu();
    if (!menu)
        return;
    const QStringList shown = tableColumnIdentifiers();
    for (QAction* action : menu->actions()) {
        const QString identifier = action->property(kColumnIdentifierProperty.toLatin1().constData()).toString();
        action->setChecked(shown.contains(identifier));
    }
}

// ---- rows and selection ----

void QVListViewClass::reload()
{
    // Read before the model resets, because a reset clears the view's selection.
    const QList<int> before = selectedRows();
    QSet<const QVMediaItem*> keep;
    for (const int row : before) {
        if (const QVContentPane::ItemPtr item = mPane.itemAtIndex(row))
            keep.insert(item.get());
    }
    // Silences the selection handler, and selectRowIndexes() as well: that call raises the counter
    // to 2 and back to 1, so it sends no report of its own.
    ++mReloading;
    mModel->reload();
    QList<int> after;
    if (!keep.isEmpty()) {
        const QList<QVContentPane::ItemPtr> items = mPane.itemArray();
        // Bounded by the model's row count as well as by the pane's list, so a row is selected
        // only if the table has it.
        for (int row = 0; row < items.size() && row < count(); ++row) {
            if (keep.contains(items.at(row).get()))
                after << row;
        }
        selectRowIndexes(after, false);
    }
    --mReloading;
    viewport()->update();
    // The pane hears at most one report per reload, and none when the row numbers are the same.
    // With {2, 5} before and {2} after, it gets one call.
    if (after != before)
        notifySelectionChanged();
}

int QVListViewClass::count() const
{
    return mModel->rowCount();
}

// The selection model promises no order, so the rows are sorted: selectedRow() relies on the first
// being the topmost, and reload() compares two such lists.
QList<int> QVListViewClass::selectedRows() const
{
    QList<int> rows;
    const QModelIndexList indexes = selectionModel()->selectedRows();
    rows.reserve(indexes.size());
    for (const QModelIndex& index : indexes)
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

int QVListViewClass::selectedRow() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

// Scrolls to the first usable row in the order given, not the topmost: {-1, 7, 3} brings row 7 to
// the top.
void QVListViewClass::selectIndexes(const QList<int>& rows)
{
    selectRowIndexes(rows, false);
    for (const int row : rows) {
        if (row >= 0 && row < count()) {
            scrollTo(mModel->index(row, 0), QAbstractItemView::PositionAtTop);
            break;
        }
    }
}

void QVListViewClass::selectRowIndexes(const QList<int>& rows, bool extend)
{
    QItemSelection selection;
    const int columns = mModel->columnCountNow();
    for (const int row : rows) {
        // Each range spans from the first column to the last, because selectedRows() counts a row
        // only when all its columns are selected. Rows out of range are dropped.
        if (row >= 0 && row < count() && columns > 0)
            selection.select(mModel->index(row, 0), mModel->index(row, columns - 1));
    }
    const auto flags = extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    // A counter rather than a flag, so this can run inside reload() without ending its silence
    // early. Called on its own, it reports once at the end, even if the selection came out the
    // same.
    ++mReloading;
    selectionModel()->select(selection, flags);
    // NoUpdate moves the current row, where keyboard steps start, without disturbing the selection
    // just made. It takes the last row given, which need not be the lowest.
    if (!rows.isEmpty() && rows.last() >= 0 && rows.last() < count())
        selectionModel()->setCurrentIndex(mModel->index(rows.last(), 0), QItemSelectionModel::NoUpdate);
    --mReloading;
    if (mReloading == 0)
        notifySelectionChanged();
}

void QVListViewClass::scrollRowToVisible(int row)
{
    if (row >= 0 && row < count())
        scrollTo(mModel->index(row, 0));
}

// The row at the top edge of the viewport, or 0 when no row is there. scrollToIndex() accepts this
// value to bring the list back to the same place.
int QVListViewClass::startingIndex() const
{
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

// Repaints one column's strip over the visible height without any model signal. The position is in
// viewport coordinates, so horizontal scrolling is accounted for.
void QVListViewClass::updateColumn(const QString& identifier)
{
    const int logical = logicalColumn(identifier);
    if (logical < 0)
        return;
    const int x = columnViewportPosition(logical);
    viewport()->update(QRect(x, 0, columnWidth(logical), viewport()->height()));
}

// Selection reports to the pane all pass through here, so it gets the announcement first and then
// the sorted rows.
void QVListViewClass::notifySelectionChanged()
{
    mPane.tableViewSelectionIsChanging();
    mPane.tableViewSelectionDidChange(selectedRows());
}

// ---- what the pane and the commands ask ----

void QVListViewClass::setClickCount(int count)
{
    mClickCount = count;
    mTimerForRename->stop();
}

void QVListViewClass::networkStatus(bool present)
{
    mbNetworkPresent = present;
    mbShouldResume = present;
    viewport()->update();
    mbShouldResume = false;
}

void QVListViewClass::selectFirstItem()
{
    if (count() > 0)
        selectRowIndexes({ 0 }, false);
    giveSoundEffect(kCutSound);
}

void QVListViewClass::giveSoundEffect(const QString& soundName)
{
    // 1 is also the default passed for an unset preference, so sounds play until the setting holds
    // another value.
    if (UserDefaults::standardUserDefaults().integerValue(kPlaySoundEffects, 1) == 1)
        SoundPlayer::shared().play(soundName);
}

void QVListViewClass::onRemoteButtonDown(int button)
{
    giveSoundEffect(kCutSound);
    switch (button) {
    case kRemoteUp:
    case kRemoteLeft:
        mPane.selectItemAtTop();
        break;
    case kRemoteDown:
    case kRemoteRight:
        mPane.selectItemAtBottom();
        break;
    case kRemoteMenu:
        mPane.changeResponder();
        break;
    case kRemotePlay:
        // With nothing selected this passes -1, which the pane has to handle.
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
// Answers row numbers, in ascending order since they come from selectedRows(). A row for which the
// pane has no item is left out.
template <typename Keep> QList<int> selectedWhere(const QVListViewClass& list, const QVContentPane& pane, Keep keep)
{
    QList<int> rows;
    for (const int row : list.selectedRows()) {
        const QVContentPane::ItemPtr item = pane.itemAtIndex(row);
        if (item && keep(*item))
            rows << row;
    }
    return rows;
}

// A viewed item counts as downloaded too, since viewing replaces the state rather than adding to
// it.
bool isDownloaded(const QVMediaItem& item)
{
    return item.state() == QVMediaItem::kDownloaded || item.state() == QVMediaItem::kViewed;
}
} // namespace

// Answers rows, not items. Together with getNewStateSelectedIndices() it splits the selection: any
// state but 0 here, state 0 there.
QList<int> QVListViewClass::getSelectedItemsFromArray() const
{
    return selectedWhere(*this, mPane, [](const QVMediaItem& item) { return item.state() != 0; });
}

QList<int> QVListViewClass::getDownloadedSelectedIndices() const
{
    return selectedWhere(*this, mPane, isDownloaded);
}

QList<int> QVListViewClass::getNewStateSelectedIndices() const
{
    return selectedWhere(*this, mPane, [](const QVMediaItem& item) { return item.state() == 0; });
}

void QVListViewClass::deleteSelectedItems()
{
    // Favourites give up only rows in state 0, other lists only downloaded or viewed ones; the
    // rest of the selection is not passed on.
    const QList<int> rows = aggregateType(mPane) == QVAggregate::kFavoriteAggregate ? getNewStateSelectedIndices()
                                                                                    : getDownloadedSelectedIndices();
    if (!rows.isEmpty())
        mPane.deleteItemsInSet(rows);
    reload();
}

// One available item is enough. The state is tested first, so the disk is asked only about
// downloaded items, and the search ends at the first file found.
bool QVListViewClass::enableTheButtonsForDownloadedItems() const
{
    for (const int row : selectedRows()) {
        const QVContentPane::ItemPtr item = mPane.itemAtIndex(row);
        if (item && isDownloaded(*item) && checkItemIsAvailable(item))
            return true;
    }
    return false;
}

bool QVListViewClass::checkItemIsAvailable(const std::shared_ptr<QVMediaItem>& item)
{
    return item && !item->filePath().isEmpty() && QFileInfo::exists(item->filePath());
}

// ---- menus ----

QMenu* QVListViewClass::menuForPoint(const QPoint&)
{
    return nullptr;
}

void QVListViewClass::downloadItems() { }

void QVListViewClass::stopDownloadItems() { }

// ---- rename ----

bool QVListViewClass::isRenamePending() const
{
    return mTimerForRename->isActive();
}

void QVListViewClass::fireRenameNow() { }
