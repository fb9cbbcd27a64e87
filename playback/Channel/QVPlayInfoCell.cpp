/*
 * Puts the hosted widget over its cell, touching parent and geometry only when they differ.
 */
#include "playback/Channel/QVPlayInfoCell.h"

void QVPlayInfoCell::placeWithFrame(const QRect& frame, QWidget* list)
{
    if (!mViewForCell || !list)
        return;
    if (mViewForCell->parentWidget() != list)
        mViewForCell->setParent(list);
    const QRect placed = frame.translated(20, 0);
    if (mViewForCell->geometry() != placed)
        mViewForCell->setGeometry(placed);
    // Needed after setParent, which hides the widget.
    mViewForCell->show();
}
