#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// One picture a list cell draws: the image's name and where (stretched into the rectangle, or at its natural size
// with its top-left corner at the rectangle's origin).
struct QVListCellMark {
    QString imageName;
    QRectF rect;
    bool naturalSize = false;

    bool operator==(const QVListCellMark& other) const = default;
};

class QPainter;

namespace QVListCellMarks {
void draw(QPainter& painter, const QList<QVListCellMark>& marks);
} // namespace QVListCellMarks
