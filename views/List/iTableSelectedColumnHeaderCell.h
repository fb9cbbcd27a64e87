#pragma once

#include "views/List/iTableColumnHeaderCell.h"

#include <QSizeF>

// The header of the column the list is sorted by: a lighter base, its own header image, and the sort arrow at
// the right end of the title's room ("ascending" or "descending"). With an empty title it draws neither title nor
// arrow. Main thread (painting).
class iTableSelectedColumnHeaderCell : public iTableColumnHeaderCell {
public:
    explicit iTableSelectedColumnHeaderCell(const QString& title);

    void setSortIndicatorImage(bool ascending) { mSortValue = ascending; }
    bool sortValue() const { return mSortValue; }
    QString arrowImageName() const;

    // The arrow's rectangle for an arrow picture of that size, and the title's room left of it.
    static QRectF arrowRect(const QRectF& frame, const QSizeF& arrowSize);
    static QRectF reducedTextRect(const QRectF& frame, const QSizeF& arrowSize);

    Qt::Alignment alignment() const override;
    void drawWithFrame(QPainter& painter, const QRectF& frame, qreal headerWidth) const override;

private:
    bool mSortValue = true;
};
