#pragma once

#include "views/List/QVListCellMark.h"

#include "views/List/QVListCellDelegate.h"

class QVContentPane;
class QVMediaItem;

// The "State Controls" column: a downloaded item's marks (new in the left half, restricted in the right half) and,
// in the downloading collection and the favourites, a video's icon over them. Main thread (painting).
class QVControlsCell : public QVListCellDelegate {
    Q_OBJECT

public:
    QVControlsCell(QVContentPane& pane, QObject* parent = nullptr);

    // What the cell draws for the item in that frame, in drawing order.
    static QList<QVListCellMark> marksFor(const QVMediaItem& item, bool inDownloadsOrFavourites, const QRectF& frame);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QVContentPane& mPane;
};
