#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// The arithmetic of reordering a slideshow by dragging in its strip: where a drop puts the photos and which
// are selected after it, where the photos stand while the gap follows the pointer, and the count badge of the
// drag image. Pure functions; the strip applies them.
namespace QVStripDragReorder {

struct Drop {
    QStringList order; // the show order after the drop
    QList<int> selection; // the moved or added photos, ascending
};

// Moving the selected photos (ascending positions) to the cell `target` (capped at the last photo): they leave
// their places, then go in, in selection order, from the target on (appended past the end); when that runs past
// the end the new positions are shifted back so that the last one is the last photo.
Drop moveSelection(const QStringList& order, const QList<int>& selection, int target);
// Adding photos that come from another collection at `target` (appended past the last photo)
// without moving any photo of the show. Identifiers already in the show are left out.
Drop insertItems(const QStringList& order, const QStringList& added, int target);

// The cell of each of `count` photos that stay while a drag runs, with the empty cell at `gap` (capped at count).
QList<double> cellsWithGap(int count, int gap);
// The cells `step` tenths of the way from `from` to `to` (lists of one length).
QList<double> cellsAtStep(const QList<double>& from, const QList<double>& to, int step);
inline constexpr int kAnimationSteps = 10;
inline constexpr int kAnimationIntervalMs = 20;
// A drag starts once the pointer has moved this far from the press along one axis.
inline constexpr double kDragThreshold = 5.0;
bool isDragStart(const QPointF& pressed, const QPointF& now);

// The count badge of the strip's drag image (W x H, top-left coordinates): its picture, its top-left corner and
// the start of the text's baseline for a text of this size.
struct Badge {
    QString image;
    QPointF topLeft;
    QPointF textBaseline;
};
Badge badgeFor(int count, const QSizeF& imageSize, const QSizeF& textSize);

} // namespace QVStripDragReorder
