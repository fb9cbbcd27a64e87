#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

// The channel list's second column: the selected row's cell hosts the view with the play and info buttons. The
// view is placed 20 points right of the cell and stays where it was last placed.
class QVPlayInfoCell {
public:
    // nullptr clears it.
    void setViewToCell(QWidget* view) { mViewForCell = view; }
    QWidget* viewForCell() const { return mViewForCell.data(); }
    // Places the hosted view over the cell inside the list (and adds it to the list when it is not there yet).
    void placeWithFrame(const QRect& frame, QWidget* list);

private:
    QPointer<QWidget> mViewForCell;
};
