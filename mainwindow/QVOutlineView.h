#pragma once

#include <QLinearGradient>
#include <QTreeView>

#include <functional>

class QVOutlineViewNode;

// The source-list view: rows counted as they show (the group headers and the children of expanded rows), one
// selected row at all times once something is selected, a gradient behind the selected row, no disclosure
// triangle on the group headers, and the keys of the list: Up and Down move between selectable rows, Return
// and Enter rename the selected collection, Tab hands the focus on. Main thread.
class QVOutlineView : public QTreeView {
    Q_OBJECT

public:
    static constexpr int kIndentation = 9;
    static constexpr int kNoRow = -1;

    explicit QVOutlineView(QWidget* parent = nullptr);

    // Visible rows, counted from 0 at the top as the rows show.
    int numberOfRows() const;
    int rowForIndex(const QModelIndex& index) const;
    QModelIndex indexAtRow(int row) const;
    QVOutlineViewNode* nodeAtRow(int row) const;
    int selectedRow() const;
    QVOutlineViewNode* selectedNode() const;
    // Selects the row alone; the selection model's signal follows when it changed.
    void selectRowIndex(int row);

    // Row moves of the remote control and the arrow keys: group headers and "My_Projects" are stepped over;
    // with no selectable row in that direction the selection stays. With sound, the selection sound plays
    // first (not at row 1 going up, where nothing happens).
    void selectNextItem(bool withSound = true);
    void selectPrevItem(bool withSound = true);
    // Remote-control buttons routed to the list: 4 next row, 2 previous row, 16 Play.
    void onRemoteButtonDown(int button);
    // Plays the named sound when the "PlaySoundEffects" preference is 1.
    static void giveSoundEffect(const QString& soundName);
    bool isSlideShowSelected() const;
    // An in-place edit of a name is open.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    QSize sizeHint() const override;

    // Whether a row (by node) lets the user select it.
    static bool isSelectableNode(const QVOutlineViewNode* node);

    // Closes an in-place edit without keeping its text.
    void abandonEditing();
    // Drops of dragged items land on the row under the pointer, never between rows. The handler is asked with
    // the row's node (nullptr off the rows), the drag's data, whether the drag comes from a widget of this
    // program, and whether to carry the drop out (else only whether it would be taken).
    using DropHandler = std::function<bool(const QVOutlineViewNode*, const QMimeData*, bool, bool)>;
    void setDropHandler(DropHandler handler);

Q_SIGNALS:
    void deleteRequested();
    void editRequested();
    void responderWillChange();
    // A right click selected the row (when it can be selected) and asks for its menu here.
    void contextMenuRequested(QVOutlineViewNode* node, const QPoint& globalPosition);
    // The remote's Play while the list has the keyboard: the selected collection is to play.
    void playRequested();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int nextSelectableRow(int from, int step) const;
    // Asks the drop handler about the row under the pointer and accepts or refuses the drag or drop.
    void offerDrop(QDropEvent* event, bool perform);
    bool hasListFocus() const;

    QLinearGradient mActiveGradient;
    QLinearGradient mInactiveGradient;
    DropHandler mDropHandler;
};
