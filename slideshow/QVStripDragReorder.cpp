#include "slideshow/QVStripDragReorder.h"

#include "views/Commands/QVItemDragPasteboard.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace QVStripDragReorder {

namespace {

// Puts the identifiers in from `target` on (appending past the end) and records where each went; positions past
// the end are then shifted back so that the last one names the last photo.
Drop placeAt(QStringList order, const QStringList& placed, int target)
{
    QList<int> positions;
    for (const QString& itemID : placed) {
        if (order.size() > target)
            order.insert(target, itemID);
        else
            order.append(itemID);
        positions.append(target);
        ++target;
    }
    if (!positions.isEmpty() && positions.last() >= order.size()) {
        const int shift = positions.last() - static_cast<int>(order.size()) + 1;
        for (int& position : positions)
            position -= shift;
    }
    return { order, positions };
}

int cappedTarget(int target, qsizetype count)
{
    return std::clamp(target, 0, std::max(static_cast<int>(count) - 1, 0));
}

} // namespace

Drop moveSelection(const QStringList& order, const QList<int>& selection, int target)
{
    target = cappedTarget(target, order.size());
    QStringList moved;
    QStringList rest = order;
    for (int index : selection) {
        if (index >= 0 && index < order.size())
            moved.append(order.at(index));
    }
    if (moved.isEmpty())
        return { order, selection };
    for (auto it = selection.crbegin(); it != selection.crend(); ++it) {
        if (*it >= 0 && *it < rest.size())
            rest.removeAt(*it);
    }
    return placeAt(rest, moved, target);
}

Drop insertItems(const QStringList& order, const QStringList& added, int target)
{
    // Past the last photo means after it: new photos may go to the end.
    target = std::clamp(target, 0, static_cast<int>(order.size()));
    QSet<QString> held(order.cbegin(), order.cend());
    QStringList fresh;
    for (const QString& itemID : added) {
        if (!held.contains(itemID)) {
            fresh.append(itemID);
            held.insert(itemID);
        }
    }
    if (fresh.isEmpty())
        return { order, {} };
    return placeAt(order, fresh, target);
}

QList<double> cellsWithGap(int count, int gap)
{
    gap = std::clamp(gap, 0, std::max(count, 0));
    QList<double> cells;
    for (int i = 0; i < count; ++i)
        cells.append(i < gap ? i : i + 1);
    return cells;
}

QList<double> cellsAtStep(const QList<double>& from, const QList<double>& to, int step)
{
    const double t = std::clamp(step, 0, kAnimationSteps) / static_cast<double>(kAnimationSteps);
    QList<double> cells;
    for (qsizetype i = 0; i < to.size(); ++i) {
        const double start = i < from.size() ? from.at(i) : to.at(i);
        cells.append(start + (to.at(i) - start) * t);
    }
    return cells;
}

bool isDragStart(const QPointF& pressed, const QPointF& now)
{
    return std::abs(now.x() - pressed.x()) >= kDragThreshold || std::abs(now.y() - pressed.y()) >= kDragThreshold;
}

Badge badgeFor(int count, const QSizeF& imageSize, const QSizeF& textSize)
{
    const int digits = static_cast<int>(QString::number(count).size());
    const double width = imageSize.width();
    const double height = imageSize.height();
    Badge badge;
    badge.image = QVItemDragPasteboard::badgeImageNameForCount(count);
    badge.topLeft = QPointF(width - (digits == 1 ? 30 : digits <= 3 ? 40 : 50), 0);
    // The text's place is worked out in a frame mirrored about the top edge, then brought back.
    const int d = static_cast<int>(std::trunc(std::max(textSize.width(), textSize.height()))) + 5;
    const int a = static_cast<int>(std::trunc(height - d));
    const int b = static_cast<int>(std::trunc(width - 5));
    // The badge's corner in whole points (the halves truncated), the text centred on it.
    const int left = b - d / 2 - 1;
    const int top = a - d / 2;
    double x = left - textSize.width() / 2;
    const double y = top - textSize.height() / 2 + 7;
    if (digits == 2 || digits >= 4)
        x -= 7;
    if (digits >= 5)
        x += 6;
    const double lift = digits == 3 ? 20 : digits == 4 ? 30 : digits >= 5 ? 40 : 10;
    const double mirroredY = y - (height - lift);
    badge.textBaseline = QPointF(x, -mirroredY);
    return badge;
}

} // namespace QVStripDragReorder
