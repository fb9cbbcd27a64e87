/*
 * Chooses a picture name from the busy flag and the highlight and draws it; an empty name stands
 * for the idle cell.
 */
#include "views/Controls/QVProgressBarCell.h"

#include "views/Controls/QVNamedImage.h"

QString QVProgressBarCell::imageName(bool highlighted) const
{
    if (!mIsSpinning)
        return {};
    return highlighted ? QStringLiteral("progress_indicator_white.tif") : QStringLiteral("progress_indicator.tif");
}

void QVProgressBarCell::drawInteriorWithFrame(QPainter& painter, const QRect& frame, bool highlighted) const
{
    const QString name = imageName(highlighted);
    if (!name.isEmpty())
        QVNamedImage::drawAt(painter, name, QPointF(frame.x(), frame.y() + 2));
}
