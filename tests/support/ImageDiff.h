#pragma once

// Where two pictures of a view differ: what a change of state redrew.

#include <QImage>
#include <QRect>

namespace qvtest {

// The smallest rectangle holding every pixel in which the two pictures (of one size) differ; empty when none.
inline QRect changedRect(const QImage& before, const QImage& after)
{
    QRect changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

} // namespace qvtest
