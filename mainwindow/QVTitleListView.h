#pragma once

#include <QListWidget>

class QVContentPane;

// A plain list of the shown items' titles that stands in for an item view (list, grid or cover flow) until
// those views come. It reads the pane's shown items at each reload, keeps its selection as indexes into them
// and, with no items, shows the message the pane's state calls for. Main thread.
class QVTitleListView : public QListWidget {
    Q_OBJECT

public:
    enum Role : int { kListRole = 0, kGridRole = 1, kCoverFlowRole = 2 };
    static constexpr int kDefaultCellSize = 185;

    QVTitleListView(QVContentPane& pane, Role role, QWidget* parent = nullptr);

    void reload();
    QList<int> selectedRows() const;
    // Selects these indexes (not extending) and scrolls the first into view; indexes outside the list are skipped.
    void selectIndexes(const QList<int>& indexes);
    // The first row (or item) in the visible rectangle; 0 when empty.
    int startingIndex() const;
    void scrollToIndex(int index);
    void setCellSize(int size);
    int cellSize() const { return mCellSize; }
    void setTheThumbnailDimmensionToDefaultValue() { setCellSize(kDefaultCellSize); }

    // What an empty view says for the pane's state; empty when it says nothing.
    static QString emptyMessage(QVContentPane& pane);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVContentPane& mPane;
    Role mRole;
    int mCellSize = kDefaultCellSize;
};
