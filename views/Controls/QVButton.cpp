/*
 * Mouse presses and enabled changes set a state number, and painting turns that number into the
 * three pictures of the face. A press stores 2, and the paint that shows it puts the state back to
 * 1, so painting itself ends the pressed look. The title and the focus ring go over the face
 * afterwards.
 */
#include "views/Controls/QVButton.h"

#include "views/Controls/QVFocusRing.h"
#include "views/Controls/QVNamedImage.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

QVButton::QVButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Tab reaches it; a click leaves the keyboard where it was (with the items), as the strip's buttons do.
    setFocusPolicy(Qt::TabFocus);
    // The face sits 2 points above the middle; this height keeps it whole.
    setMinimumHeight(QVNamedImage::naturalSize(QStringLiteral("normal_left")).height() + 4);
}

QVThreeSliceImages QVButton::imagesForState(int state)
{
    if (state == 0)
        return { QStringLiteral("disable_left"), QStringLiteral("disable_middle"), QStringLiteral("disable_right") };
    if (state == 2)
        return { QStringLiteral("click_left"), QStringLiteral("click_middle"), QStringLiteral("click_right") };
    return { QStringLiteral("normal_left"), QStringLiteral("normal_middle"), QStringLiteral("normal_right") };
}

void QVButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QVThreeSliceImages images = imagesForState(mButtonState);
    if (mButtonState == 2)
        mButtonState = 1;
    const QRectF frame = rect();
    // At the minimum height, the left picture's plus 4, the offset is 4 / 2 - 2 = 0: the face
    // starts at the top edge and 4 points stay free below it.
    images.draw(painter, frame, (frame.height() - images.leftHeight()) / 2 + frame.y() - 2.0);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(frame.adjusted(0, -3, 0, -3), Qt::AlignCenter, text());
    QVFocusRing::drawIfFocused(painter, frame, *this);
}

void QVButton::mousePressEvent(QMouseEvent* event)
{
    // Set before the base class handles the press, so that the repaint it asks for finds state 2.
    mButtonState = 2;
    mMouseDownPoint = event->position().toPoint();
    QPushButton::mousePressEvent(event);
}

void QVButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        mButtonState = isEnabled() ? 1 : 0;
    QPushButton::changeEvent(event);
}
