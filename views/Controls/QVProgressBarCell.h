#pragma once

#include <QRect>
#include <QString>

class QPainter;

// The busy mark of the source list's progress column: nothing while its row is idle, the still busy picture
// while it is busy (the white one on a selected row). Main thread (painting).
class QVProgressBarCell {
public:
    bool isSpinning() const { return mIsSpinning; }
    void setSpinning(bool spinning) { mIsSpinning = spinning; }

    // The picture drawn, empty when nothing is.
    QString imageName(bool highlighted) const;
    void drawInteriorWithFrame(QPainter& painter, const QRect& frame, bool highlighted) const;

private:
    bool mIsSpinning = false;
};
