/*
 * Draws a square icon tile with an optional progress bar and an optional number badge. render
 * paints the base picture, then the bar from barFrame and barFill, and lastly lets tagImage put
 * the badge on top. The geometry is kept in functions that paint nothing, so it can be computed
 * without a painter. The counters come in as one snapshot, so the bar's frame and fill agree with
 * each other.
 */
#include "app/Middleware/QVDockTile.h"

#include "core/QVImageStore.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>

namespace QVDockTile {

namespace {

// The bar sits 4 points above the bottom edge, 120 wide and 16 high; the fill is its inside.
constexpr int kBarInset = 4;
constexpr int kBarHeight = 16;
constexpr int kBarWidth = 120;
constexpr qreal kFillWidth = 118;

// The bar is there only while work remains, and it goes once current reaches max. Requiring max
// above min also keeps the divisor in barFill positive.
bool hasBar(const Counters& c)
{
    return c.current < c.max && c.max > c.min;
}

} // namespace

QRectF barFrame(const Counters& counters)
{
    if (!hasBar(counters))
        return {};
    // Tile coordinates grow downwards, so the top edge is the tile's height less the inset and the
    // bar's own height.
    return QRectF(kBarInset, kTileSize - kBarInset - kBarHeight, kBarWidth, kBarHeight);
}

QRectF barFill(const Counters& counters)
{
    if (!hasBar(counters))
        return {};
    // The outline takes one unit on each side, which leaves 118 by 14 of the 120 by 16 frame and
    // matches kFillWidth. With min 0, max 10 and current 5, the fill is 118 / 10 * 5 = 59 wide.
    const QRectF inside = barFrame(counters).adjusted(1, 1, -1, -1);
    // A current value below min gives an empty fill instead of a negative width.
    const int done = qMax(0, counters.current - counters.min);
    const qreal width = kFillWidth / (counters.max - counters.min) * done;
    return QRectF(inside.topLeft(), QSizeF(width, inside.height()));
}

BadgeLayout badgeLayout(int number, QSize tileSize, QSizeF textSize, QSize badgeSize)
{
    // More digits take a wider offset from the right edge: on a tile 128 wide, 7 puts the badge at
    // x = 78 and 42 at x = 60. Four or more digits share the last picture and the offset of 90.
    const int digits = int(QString::number(number).size());
    const int width = tileSize.width();
    BadgeLayout layout;
    int offset = 90;
    if (digits == 1) {
        layout.imageName = QStringLiteral("dockBadge1&2.tiff");
        offset = 50;
    } else if (digits == 2) {
        layout.imageName = QStringLiteral("dockBadge3.tiff");
        offset = 68;
    } else if (digits == 3) {
        layout.imageName = QStringLiteral("dockBadge4.tiff");
        offset = 80;
    } else {
        layout.imageName = QStringLiteral("dockBadge5.tiff");
    }
    // The badge's bottom edge is 50 points below the top of the tile.
    const QSizeF badge = badgeSize.isEmpty() ? QSizeF(44, 44) : QSizeF(badgeSize);
    layout.imageOrigin = QPointF(width - offset, 50 - badge.height());

    // The number sits centred on its badge: laid out from the font's own measure, it would lean out of the
    // badge and be cut by the tile's edge.
    layout.textOrigin = layout.imageOrigin
        + QPointF((badge.width() - textSize.width()) / 2, (badge.height() - textSize.height()) / 2);
    return layout;
}

QFont badgeFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the number the same height on the tile whatever the screen's
    // resolution.
    font.setPixelSize(30);
    return font;
}

void tagImage(QImage& image, int number, QVImageStore& images)
{
    const QString text = QString::number(number);
    const QFont font = badgeFont();
    const QSizeF textSize = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    // The layout is computed twice: the picture's name depends only on the digit count, and the
    // picture must be loaded before its size can place badge and text.
    const QString badgeName = badgeLayout(number, image.size(), textSize).imageName;
    const QImage badge = images.imageNamed(badgeName);
    const BadgeLayout layout = badgeLayout(number, image.size(), textSize, badge.size());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(layout.imageOrigin, badge);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(layout.textOrigin, textSize), Qt::AlignLeft | Qt::AlignTop, text);
}

QImage render(const Counters& counters, QVImageStore& images)
{
    QImage tile(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before the icon is blended onto
    // it.
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, kTileSize, kTileSize), images.imageNamed(kApplicationIcon));
        const QRectF frame = barFrame(counters);
        if (!frame.isNull()) {
            QColor veil(Qt::white);
            veil.setAlphaF(0.2f);
            painter.fillRect(frame, veil);
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(Qt::NoBrush);
            // Moving the edges in by half a unit keeps the one-unit outline within the frame, on
            // the border that barFill leaves free.
            painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
            const QRectF fill = barFill(counters);
            if (images.hasImageNamed(kBarFillImage)) {
                // Source mode replaces the veil under the fill instead of blending the picture
                // with it.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(fill, images.imageNamed(kBarFillImage));
            } else {
                painter.fillRect(fill, QPalette().color(QPalette::Highlight));
            }
        }
    }
    // The block above has ended its painter by now; tagImage opens its own, and an image can have
    // only one active painter at a time.
    if (counters.downloaded > 0)
        tagImage(tile, counters.downloaded, images);
    return tile;
}

} // namespace QVDockTile
