#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

// The picture that follows the pointer while items are dragged out of the thumbnail grid: the current item's
// thumbnail at half opacity and, when several items are selected, the number dragged on a badge at its top
// right. (The list view draws its own, differently laid out badge.) Main thread.
class QVGridDragImage {
public:
    // Where the badge and its number go on a drag image W points wide (top-left coordinates).
    struct BadgeLayout {
        QString badgeImage;
        QPointF badgeTopLeft;
        QPointF textTopLeft;
    };

    // The thumbnail scaled so that its larger side is 174 points for a wide picture, else 134.
    static QSizeF dragImageSize(const QSizeF& thumbnailSize);
    static BadgeLayout badgeLayout(int count, qreal width, const QSizeF& textSize);
    // A null or empty thumbnail is replaced by the not-available picture.
    static QImage dragImage(const QImage& thumbnail, int dragged, int selectedCount);
};
