/*
 * Paints a fraction as a horizontal bar in layers: cell background, grey trough, green fill as
 * wide as the value asks, and the outline last so the fill cannot cover it.
 */
#include "views/List/QVProgressLevelIndicatorCell.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

// With a bar 100 wide, 0.25 fills 25 and 1.7 is cut to the full 100.
QRectF QVProgressLevelIndicatorCell::filledRect(const QRectF& bar, double value)
{
    const double bounded = std::clamp(value, 0.0, 1.0);
    return QRectF(bar.x(), bar.y(), bar.width() * bounded, bar.height());
}

void QVProgressLevelIndicatorCell::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBackground(painter, option, index);
    const QVariant value = index.data(Qt::DisplayRole);
    // Without a value the cell keeps just its background; a value of 0 still gets the empty trough
    // and outline.
    if (!value.isValid())
        return;
    const QRectF bar = barFrame(QRectF(option.rect));
    if (bar.width() <= 0 || bar.height() <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(bar, QColor(238, 238, 238));
    const QRectF filled = filledRect(bar, value.toDouble());
    if (!filled.isEmpty()) {
        QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
        fill.setColorAt(0, QColor(134, 206, 92));
        fill.setColorAt(1, QColor(72, 158, 44));
        painter->fillRect(filled, fill);
    }
    painter->setPen(QColor(140, 140, 140));
    painter->drawRect(bar.adjusted(0, 0, -1, -1));
    painter->restore();
}
