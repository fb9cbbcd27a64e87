/*
 * Draws the program's icon from the image store at a pixel size, and bundles six such drawings
 * into one QIcon.
 */
#include "app/QVAppIcon.h"

#include "core/QVImageStore.h"

#include <QPixmap>

namespace QVAppIcon {

QImage image(int size)
{
    const QString name = QStringLiteral("zerath");
    const QSize natural = QVImageStore::imageStore().naturalSize(name);
    // A picture 128 wide asked for at 96 gets the ratio 0.75; without a usable natural width the
    // ratio is 1.0 and the scaling below does the fitting.
    const qreal ratio = natural.isValid() && natural.width() > 0 ? qreal(size) / natural.width() : 1.0;
    QImage drawn = QVImageStore::imageStore().imageNamed(name, ratio);
    drawn.setDevicePixelRatio(1.0);
    return drawn.size() == QSize(size, size) ? drawn
                                             : drawn.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QIcon icon()
{
    QIcon result;
    for (const int size : { 16, 22, 32, 48, 64, 128 })
        result.addPixmap(QPixmap::fromImage(image(size)));
    return result;
}

} // namespace QVAppIcon
