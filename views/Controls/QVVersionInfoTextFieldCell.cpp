/*
 * Paints a normal table cell and, when switched on, lays the info picture over it.
 */
#include "views/Controls/QVVersionInfoTextFieldCell.h"

#include "views/Controls/QVNamedImage.h"

#include <QPainter>

QVVersionInfoTextFieldCell::QVVersionInfoTextFieldCell(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QRectF QVVersionInfoTextFieldCell::infoImageRect(const QRectF& frame)
{
    // The picture starts 20 from the right edge and is 14 wide, so 6 stay free: in a cell from 0
    // to 100 it covers 80 to 94.
    return { frame.x() + frame.width() - 20.0, frame.y() + 1.0, kImageSide, kImageSide };
}

void QVVersionInfoTextFieldCell::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!bShouldSetInfoImage)
        return;
    painter->save();
    QVNamedImage::drawInto(*painter, kInfoImageName, infoImageRect(QRectF(option.rect)));
    painter->restore();
}
