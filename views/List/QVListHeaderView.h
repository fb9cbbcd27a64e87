#pragma once

#include <QHeaderView>

class QVListViewClass;

// The list's column headers: each section drawn by a plain header cell, the sorted column's by the selected one
// with its arrow. Columns may be dragged to new places, except while the mouse went down on one of the first two.
// Main thread.
class QVListHeaderView : public QHeaderView {
    Q_OBJECT

public:
    explicit QVListHeaderView(QVListViewClass& list);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QVListViewClass& mList;
};
