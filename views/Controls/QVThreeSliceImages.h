#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// A face drawn from a left end and a right end at natural size and a middle stretched between them, as the
// image-drawn buttons and pop-ups are. Main thread (painting).
struct QVThreeSliceImages {
    QString left;
    QString middle;
    QString right;

    // Draws the face across `frame` with its top at `top`; the middle takes the right image's height.
    void draw(QPainter& painter, const QRectF& frame, qreal top) const;
    qreal leftHeight() const;
};
