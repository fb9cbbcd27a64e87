#include "app/QVAppIcon.h"

#include "platform/AppPaths.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace QVAppIcon {

QImage image(int size)
{
    const QString path = AppPaths::resourcesDir() + QStringLiteral("/images/zerath.png");
    if (QFileInfo::exists(path)) {
        const QImage artwork(path);
        if (!artwork.isNull())
            return artwork.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(0x4a, 0x90, 0xd9));
    fill.setColorAt(1, QColor(0x1f, 0x4e, 0x8c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, size * 0.2, size * 0.2);
    // A play triangle: the program is about watching what it fetched.
    QPainterPath play;
    play.moveTo(size * 0.40, size * 0.30);
    play.lineTo(size * 0.72, size * 0.50);
    play.lineTo(size * 0.40, size * 0.70);
    play.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(play);
    return drawn;
}

QIcon icon()
{
    QIcon result;
    for (const int size : { 16, 22, 32, 48, 64, 128 })
        result.addPixmap(QPixmap::fromImage(image(size)));
    return result;
}

} // namespace QVAppIcon
