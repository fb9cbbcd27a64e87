/*
 * Paints a list column's header in layers: a grey fill, the header image stretched over it, then
 * the title drawn twice to give it a shadow. drawWithFrame clips to the frame and runs these steps
 * between a save and a restore, so the pen, font and clip set here do not leak into what is
 * painted next. drawTitle asks the virtual alignment(), so a subclass can change the title's side
 * without drawing it itself.
 */
#include "views/List/iTableColumnHeaderCell.h"

#include "views/Controls/QVNamedImage.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

namespace {
inline const QString kHeaderImage = QStringLiteral("headerImage");
constexpr qreal kPlainBrightness = 0.6;

QFont titleFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11); // headers are sized in pixels
    font.setBold(true);
    return font;
}
} // namespace

iTableColumnHeaderCell::iTableColumnHeaderCell(const QString& title)
    : mTitle(title.isEmpty() ? QStringLiteral(" ") : title)
{
}

Qt::Alignment iTableColumnHeaderCell::alignment() const
{
    // Matched against the exact title text, so a title worded differently goes to the left.
    static const QStringList kRight { QStringLiteral("Duration"), QStringLiteral("Size"),
        QStringLiteral("Time Remaining"), QStringLiteral("Dimension") };
    return kRight.contains(mTitle) ? Qt::AlignRight : Qt::AlignLeft;
}

void iTableColumnHeaderCell::drawBackground(
    QPainter& painter, const QRectF& frame, qreal brightness, const QString& imageName) const
{
    // Filled before the image is looked up, so a missing image still leaves a plain grey header.
    painter.fillRect(frame, QColor::fromHsvF(0, 0, brightness, 1.0));
    const QImage image = QVNamedImage::imageFor(painter, imageName);
    if (image.isNull())
        return;
    const QRectF r = imageRect(frame);
    const qreal w = image.width();
    const qreal h = image.height();
    // The picture's bottom line along the bottom edge, its top line along the top edge, the body in between.
    painter.drawImage(QRectF(r.x(), r.y() + r.height() - 1, r.width(), 1), image, QRectF(0, h - 1, w, 1));
    painter.drawImage(QRectF(r.x(), r.y(), r.width(), 1), image, QRectF(0, 0, w, 1));
    // In a frame 17 high the body covers 0.5 to 15.5 and, painted last, overlaps the lower half of
    // the top line. Its source leaves out the picture's last row, which belongs to the bottom edge
    // alone.
    painter.drawImage(QRectF(r.x(), r.y() + 0.5, r.width() - 1, r.height() - 2), image, QRectF(0, 0, w, h - 1));
}

void iTableColumnHeaderCell::drawTitle(QPainter& painter, const QRectF& textRect) const
{
    const QFont font = titleFont();
    painter.setFont(font);
    const QString shown = QFontMetricsF(font).elidedText(mTitle, Qt::ElideRight, textRect.width());
    const Qt::Alignment flags = alignment() | Qt::AlignVCenter;
    painter.setPen(QColor(255, 255, 255, 150));
    // The shadow goes first, one unit right and down, so that the black title lies over it.
    painter.drawText(textRect.translated(1.0, 1.0), flags, shown);
    painter.setPen(Qt::black);
    painter.drawText(textRect, flags, shown);
}

void iTableColumnHeaderCell::drawWithFrame(QPainter& painter, const QRectF& frame, qreal) const
{
    painter.save();
    painter.setClipRect(frame);
    drawBackground(painter, frame, kPlainBrightness, kHeaderImage);
    drawTitle(painter, textRect(frame));
    painter.restore();
}
