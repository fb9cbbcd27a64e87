/*
 * Draws a rating as stars and lets the mouse and the arrow keys change it. The value changes only
 * in setValue, which rounds, clamps, repaints and emits valueChanged when there is a real
 * difference. Painting, clicking and the size hint share one geometry, in which cell i starts at x
 * = 13 * i + 1, so a change to one has to be made in the others.
 */
#include "mainwindow/SmartFolders/QVLevelIndicator.h"

#include "platform/Localization.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// 13 - 2 * 5 leaves a 3 pixel dot in the middle of a cell.
constexpr double kDotInset = 5.0;

// A five-pointed star filling the cell.
QPainterPath starPath(const QRectF& cell)
{
    // Ten corners, 36 degrees apart, alternate between the outer and the inner radius, starting at
    // -90 degrees, the top. For a 13 pixel cell the radii are 6 and 2.7.
    QPainterPath path;
    const QPointF centre = cell.center();
    const double outer = cell.width() / 2.0 - 0.5;
    const double inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0) ? outer : inner;
        const double angle = qDegreesToRadians(-90.0 + 36.0 * i);
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

} // namespace

QVLevelIndicator::QVLevelIndicator(QWidget* parent)
    : QWidget(parent)
{
    // Takes focus by Tab and by click; the arrow keys need it.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(Localization::string(QStringLiteral("Rating")));
}

void QVLevelIndicator::setValue(double value)
{
    // 2.5 rounds to 3, -1 becomes 0, and 7 becomes 5 with the default maximum.
    const double clamped = std::clamp(std::round(value), 0.0, mMaxValue);
    // Without this an arrow key at either end would repaint and emit though nothing changed.
    if (clamped == mValue)
        return;
    mValue = clamped;
    update();
    Q_EMIT valueChanged(mValue);
}

void QVLevelIndicator::setMaxValue(double maxValue)
{
    mMaxValue = std::max(0.0, std::round(maxValue));
    // The new maximum is already stored, so setValue clamps to it and listeners hear of the lost
    // stars.
    if (mValue > mMaxValue)
        setValue(mMaxValue);
    updateGeometry();
    update();
}

QList<QRectF> QVLevelIndicator::emptyStarDots(double value, double maxValue)
{
    QList<QRectF> dots;
    // Value 3 of 5 gives cells 3 and 4, with dots at x = 45 and 58. A value at or above the
    // maximum gives none.
    const int last = static_cast<int>(std::lround(maxValue)) - 1;
    for (int i = static_cast<int>(std::lround(value)); i <= last; ++i) {
        const QRectF cell(kStarSize * i + 1, 0, kStarSize, kStarSize);
        dots.append(cell.adjusted(kDotInset, kDotInset, -kDotInset, -kDotInset));
    }
    return dots;
}

QSize QVLevelIndicator::sizeHint() const
{
    // The two extra pixels leave one on each side of the stars: 67 by 13 for five.
    return { kStarSize * static_cast<int>(mMaxValue) + 2, kStarSize };
}

void QVLevelIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in height when the row makes the control taller than a star.
    painter.translate(0, std::max(0, (height() - kStarSize) / 2));
    const int filled = static_cast<int>(std::lround(mValue));
    const QColor starColour = isEnabled() ? palette().color(QPalette::WindowText) : palette().color(QPalette::Mid);
    painter.setPen(Qt::NoPen);
    painter.setBrush(starColour);
    for (int i = 0; i < filled; ++i)
        painter.drawPath(starPath(QRectF(kStarSize * i + 1, 0, kStarSize, kStarSize)));
    painter.setBrush(QColor(Qt::lightGray));
    for (const QRectF& dot : emptyStarDots(mValue, mMaxValue))
        painter.drawEllipse(dot);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.0));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel offsets put the 1 pixel pen on whole pixels.
        painter.drawRect(QRectF(0.5, 0.5, kStarSize * mMaxValue + 1, kStarSize - 1));
    }
}

void QVLevelIndicator::mousePressEvent(QMouseEvent* event)
{
    if (!mEditable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // x = 30 gives 29 / 13 = 2, plus 1 is star 3. The clamp turns a click right of the last star
    // into the last one.
    const int star
        = std::clamp(static_cast<int>((event->position().x() - 1) / kStarSize) + 1, 0, static_cast<int>(mMaxValue));
    setValue(star == 1 && mValue == 1.0 ? 0.0 : star);
}

void QVLevelIndicator::keyPressEvent(QKeyEvent* event)
{
    // At either end the key is still used up here, though the value stays.
    if (mEditable && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up)) {
        setValue(mValue + 1);
    } else if (mEditable && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down)) {
        setValue(mValue - 1);
    } else {
        QWidget::keyPressEvent(event);
    }
}
