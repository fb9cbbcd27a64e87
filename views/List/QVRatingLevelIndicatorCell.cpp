/*
 * Draws a rating as stars and dots and turns a click position back into a rating. Both directions
 * take their zone width from zoneWidth, so a star is drawn in the zone whose click sets it; change
 * that width in one place only.
 */
#include "views/List/QVRatingLevelIndicatorCell.h"

#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
// Ten points 36 degrees apart, alternately on the outer and inner radius; starting at -90 degrees
// puts a tip at the top, since y grows downwards.
QPolygonF starAt(const QPointF& centre, qreal outer)
{
    QPolygonF star;
    const qreal inner = outer * 0.42;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(centre.x() + radius * qCos(angle), centre.y() + radius * qSin(angle));
    }
    return star;
}
} // namespace

int QVRatingLevelIndicatorCell::ratingForClick(qreal x, qreal cellWidth)
{
    const int zone = zoneWidth(cellWidth);
    // A cell narrower than five points has no zones.
    if (zone <= 0 || x < 0)
        return -1;
    if (x < kZeroStrip)
        return 0;
    // In a cell 83 wide a zone is 16: x = 40 gives 40 / 16 + 1 = 3, while x = 81 gives 6, past the
    // last zone, so -1.
    const int rating = static_cast<int>(x) / zone + 1;
    return rating <= kMaximum ? rating : -1;
}

void QVRatingLevelIndicatorCell::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBackground(painter, option, index);
    const QVariant value = index.data(Qt::DisplayRole);
    const int zone = zoneWidth(option.rect.width());
    if (!value.isValid() || zone <= 0)
        return;
    // Rounded before it is bounded: 3.5 shows four stars, 7 shows five.
    const int rating = static_cast<int>(std::clamp(std::lround(value.toDouble()), 0L, long { kMaximum }));
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    const qreal radius = std::min<qreal>(zone, option.rect.height()) * 0.42;
    for (int star = 0; star < kMaximum; ++star) {
        const QPointF centre(option.rect.x() + star * zone + zone / 2.0, option.rect.center().y() + 0.5);
        if (star < rating)
            painter->drawPolygon(starAt(centre, radius));
        else
            painter->drawEllipse(centre, 1.2, 1.2);
    }
    painter->restore();
}
