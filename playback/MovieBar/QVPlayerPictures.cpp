#include "playback/MovieBar/QVPlayerPictures.h"

#include "core/QVImageStore.h"
#include "views/Controls/QVDeviceImage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace QVPlayerPictures {

namespace {

constexpr QSize kDrawnButtonSize(24, 24);

// The bar is made before it is on a screen: its pictures are made for the sharpest screen there is, and drawn at
// their size in points on any.
qreal pictureRatio()
{
    return qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
}

// The bar's forward and rewind buttons have no artwork of their own: two white triangles pointing their way.
QImage drawnStepButton(bool forward)
{
    QImage image = QVDeviceImage::image(kDrawnButtonSize, pictureRatio());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 2; ++i) {
        const QRectF box(4 + i * 8, 6, 8, 12);
        QPainterPath path;
        path.moveTo(forward ? box.left() : box.right(), box.top());
        path.lineTo(forward ? box.right() : box.left(), box.center().y());
        path.lineTo(forward ? box.left() : box.right(), box.bottom());
        path.closeSubpath();
        p.fillPath(path, QColor(240, 240, 240));
    }
    return image;
}

// The channel-mode button has no artwork of its own either: a list of three rows, so that it cannot be taken for
// the mode button beside it.
QImage drawnChannelButton()
{
    QImage image = QVDeviceImage::image(kDrawnButtonSize, pictureRatio());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor white(240, 240, 240);
    for (int row = 0; row < 3; ++row) {
        const qreal y = 5 + row * 6;
        p.fillRect(QRectF(3, y, 3, 3), white);
        p.fillRect(QRectF(8, y + 0.5, 13, 2), white);
    }
    return image;
}

} // namespace

QImage picture(const QString& name)
{
    QVImageStore& store = QVImageStore::imageStore();
    if (!store.hasImageNamed(name) && (name == kForwardImage || name == kRewindImage))
        return drawnStepButton(name == kForwardImage);
    if (!store.hasImageNamed(name) && name == kChannelModeImage)
        return drawnChannelButton();
    return store.imageNamed(name, pictureRatio());
}

QString volumePictureName(int level)
{
    return QStringLiteral("%1.tif").arg(level);
}

} // namespace QVPlayerPictures
