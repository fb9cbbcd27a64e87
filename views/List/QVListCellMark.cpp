/*
 * Draws marks in list order, so a later mark covers an earlier one where they overlap;
 * natural-size marks ignore the rectangle's width and height.
 */
#include "views/List/QVListCellMark.h"

#include "views/Controls/QVNamedImage.h"

namespace QVListCellMarks {

void draw(QPainter& painter, const QList<QVListCellMark>& marks)
{
    for (const QVListCellMark& mark : marks) {
        if (mark.naturalSize)
            QVNamedImage::drawAt(painter, mark.imageName, mark.rect.topLeft());
        else
            QVNamedImage::drawInto(painter, mark.imageName, mark.rect);
    }
}

} // namespace QVListCellMarks
