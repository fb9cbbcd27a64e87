#pragma once

#include "views/List/QVListColumn.h"
#include "views/List/QVListColumnSets.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QItemSelectionModel;
class QMenu;
class QTimer;
class QVContentPane;
class QVListTableModel;
class QVMediaItem;
class QVTextImageCell;
class QStyledItemDelegate;

// The list of the shown items: one row per row of the content pane's shown-items model, in the pane's order (a
// row is always the pane's item index), with the columns the pane lays out by identifier. The table model reads
// the cells from the rows' items and stores the edits; the pane is the delegate: it sorts, and is told of
// selection changes. The list
// adds the header menus that switch columns, the download menu, rename after a pause, rating clicks, keys and remote
// buttons, and keeps "State Controls" and "Name" as its first two columns. Main thread.
class QVListViewClass : public QTableView {
    Q_OBJECT

public:
    // Column identifiers the list itself relies on (the column sets' own).
    static inline const QString& kStateControlsColumn = QVListColumnSets::kStateControls;
    static inline const QString& kNameColumn = QVListColumnSets::kName;
    static inline const QString& kDescriptionColumn = QVListColumnSets::kDescription;
    static inline const QString& kRatingColumn = QVListColumnSets::kRating;
    static inline const QString& kDownloadedOnColumn = QVListColumnSets::kDownloadedOn;
    static inline const QString& kSiteInformationColumn = QVListColumnSets::kSiteInformation;
    static inline const QString& kTagsColumn = QVListColumnSets::kTags;
    static inline const QString& kCategoriesColumn = QVListColumnSets::kCategories;
    static constexpr int kPinnedColumnCount = 2;
    static constexpr int kRowHeight = 18;

    explicit QVListViewClass(QVContentPane& pane, QWidget* parent = nullptr);
    ~QVListViewClass() override;

    QVContentPane& delegate() const { return mPane; }
    QVListTableModel* tableModel() const { return mModel; }
    // The item at that row of the list (the pane's shown items); nullptr out of range.
    std::shared_ptr<QVMediaItem> itemAtRow(int row) const;

    // ---- columns (the pane lays them out; identifiers are unique; positions are display positions) ----
    // Appends the column at the end; a column of that identifier already shown only takes the new settings.
    void addTableColumn(const QVListColumn& column);
    // Takes the column away; nothing when it is not shown.
    void removeTableColumn(const QString& identifier);
    // Takes away every column but the first two.
    void removeColumnsAfterPinned();
    QStringList tableColumnIdentifiers() const; // display order
    bool hasTableColumn(const QString& identifier) const { return columnWithIdentifier(identifier) >= 0; }
    int columnWithIdentifier(const QString& identifier) const; // display position, -1 when absent
    // The column's settings; an empty identifier when it is not shown.
    QVListColumn tableColumn(const QString& identifier) const;
    // New settings for a shown column (width limits, alignment, cell kind, editability, title, font).
    void setTableColumn(const QVListColumn& column);
    void setColumnTitle(const QString& identifier, const QString& title);
    void setColumnEditable(const QString& identifier, bool editable);
    // Moves a column between display positions. A move that takes a column out of, or into, the first two
    // positions is undone, so "State Controls" and "Name" stay in front.
    void moveTableColumn(int from, int to);

    // ---- header cells and the sort indicator ----
    // The column gets a plain header (no arrow).
    void removeSortIndicator(const QString& identifier);
    // The column gets the sorted header with its arrow: "ascending" when ascending is true, else "descending".
    // Only one column shows an arrow; another one that had it goes back to a plain header.
    void indicateSortedColumn(const QString& identifier, bool ascending);
    void removeAllSortIndicators();
    QString sortIndicatorColumn() const { return mSortedColumn; } // empty when none
    bool sortIndicatorAscending() const { return mSortAscending; }

    // ---- header menus (column chooser) ----
    // Picks the video or photo column menu for the shown collection, or none (trash, burn, downloading,
    // favourites).
    void setHeaderMenu();
    // After the pane laid out the columns: picks the menu and ticks the items of the shown columns. A chosen item
    // reaches the pane's selectColumn with its tag.
    void updateTheColumnListMenu();
    QMenu* headerMenu() const; // nullptr when the header has none
    QMenu* videoColumnListMenu() const { return mColumnListMenu; }
    QMenu* photoColumnListMenu() const { return mPhotoColumnListMenu; }

    // ---- rows and selection (rows index the pane's shown items) ----
    // Reads the row count again and redraws; the selected items stay selected at their new rows.
    void reload();
    void reloadData() { reload(); }
    int count() const;
    QList<int> selectedRows() const; // ascending
    // The rows of a selection over the list's model, ascending.
    static QList<int> rowsOf(const QItemSelectionModel& selection);
    int selectedRow() const; // the first selected row, -1 when none
    int currentRow() const { return selectedRow(); }
    // Selects these rows (not extending) and scrolls the first into view; rows outside the list are skipped.
    void selectIndexes(const QList<int>& rows);
    void selectRowIndexes(const QList<int>& rows, bool extend);
    void deselectAll() { clearSelection(); }
    void scrollRowToVisible(int row);
    // The first row in the visible rectangle; 0 when empty.
    int startingIndex() const;
    void scrollToIndex(int row);
    // Marks one column for redraw (the pane's single-column updates); nothing when it is not shown.
    void updateColumn(const QString& identifier);

    // ---- what the pane and the commands ask of the list ----
    void setClickCount(int count);
    int clickCount() const { return mClickCount; }
    bool networkPresent() const { return mbNetworkPresent; }
    // The last click's point in list coordinates, kept for the title cell's button until it is used; (0, 0) means
    // none.
    QPointF mousePoint() const { return mMousePoint; }
    void setMousePointInListViewTo(const QPointF& point) { mMousePoint = point; }
    bool shouldResume() const { return mbShouldResume; }
    void networkStatus(bool present);
    void setNetWorkStatusToNotPresent() { mbNetworkPresent = false; }
    void selectFirstItem();
    void giveSoundEffect(const QString& soundName);
    void onRemoteButtonDown(int button);
    // The row above or below the one the arrow keys move from (the current row when it is selected, else the
    // last selected) becomes the selection; the first row when none was selected and the selection goes down.
    void selectItemAtTop();
    void selectItemAtBottom();
    bool isSelectAllValid() const;
    bool isSelectNoneValid() const;
    QList<int> getSelectedItemsFromArray() const; // selected rows whose item state is not 0
    QList<int> getDownloadedSelectedIndices() const; // state 3 or 4
    QList<int> getNewStateSelectedIndices() const; // state 0
    void deleteSelectedItems();
    bool enableTheButtonsForDownloadedItems() const;
    static bool checkItemIsAvailable(const std::shared_ptr<QVMediaItem>& item);

    // ---- menus ----
    // The menu a right click on that viewport point shows (selecting the row first, as the click does); nullptr
    // for none. The caller shows it.
    QMenu* menuForPoint(const QPoint& viewportPoint);
    void downloadItems();
    void stopDownloadItems();
    void selectNone() { clearSelection(); }

    // The item-command menu for library-like collections (smart folders, user collections, libraries, the burn
    // collection, local searches), given the selected downloaded rows; without one those collections show none.
    using ItemMenuProvider = std::function<QMenu*(const QList<int>& downloadedRows)>;
    void setItemMenuProvider(ItemMenuProvider provider) { mItemMenuProvider = std::move(provider); }
    QMenu* downloadMenu() const { return mDownloadMenu; }
    bool areAllItemsNew() const; // no selected item downloading
    bool areAllItemsDownloading() const; // no selected item new
    bool areAllItemsDownloaded() const; // no selected item new or downloading

    // ---- rename ----
    bool isRenamePending() const;
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    void fireRenameNow(); // tests: the pending rename starts at once

    // ---- what the cells read while drawing ----
    // Whether the file of a downloaded item is there; looked up once per path until the next reload.
    bool fileExistsForItem(const std::shared_ptr<QVMediaItem>& item) const;
    bool isButtonPressedInRow(int row) const { return row == mPressedRow; }
    // The list's own coordinates (scrolled content) of a viewport point, as the pane stores the mouse point.
    QPointF listPointFromViewport(const QPoint& viewportPoint) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    int arrowKeyRow() const;
    void notifySelectionChanged();
    void selectWholeRows();
    int logicalColumn(const QString& identifier) const;
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void applyCellDelegates();
    void handleClick(const QPoint& viewportPoint, int clickCount);
    void rateItemAt(int row, int logical, const QPoint& viewportPoint);
    bool actOnStoredPoint();
    // The Name cell's frame (list coordinates) of the row under the stored click; empty when none.
    QRectF storedPointCellFrame(int* row) const;
    void resumePausedDownloadsInSight();
    void setDownloadMenuEntries(bool download, bool stopDownload);
    void rename();
    int aggregateType() const;
    bool isFirstResponder() const;

    QVContentPane& mPane;
    QVListTableModel* mModel = nullptr;
    QMenu* mColumnListMenu = nullptr;
    QMenu* mPhotoColumnListMenu = nullptr;
    QMenu* mDownloadMenu = nullptr;
    QPointer<QMenu> mHeaderMenu;
    QVTextImageCell* mTitleCell = nullptr;
    QStyledItemDelegate* mControlsCell = nullptr;
    QStyledItemDelegate* mRatingCell = nullptr;
    QStyledItemDelegate* mProgressCell = nullptr;
    ItemMenuProvider mItemMenuProvider;
    mutable QHash<QString, bool> mFileExists;
    std::vector<std::uint64_t> mObserverTokens;
    int mPressedRow = -1;
    QTimer* mTimerForRename = nullptr;
    bool mbNetworkPresent = true;
    QPointF mMousePoint;
    bool mClickedRowSelected = false; // the row clicked was already the selected one (a rating click may rate it)
    bool mbShouldResume = false;
    int mColIndex = -1;
    int mClickCount = 0;
    QString mSortedColumn;
    bool mSortAscending = true;
    bool mMovingBack = false;
    int mReloading = 0;
};
