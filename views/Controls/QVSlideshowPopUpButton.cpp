/*
 * Paints a combo box from three pictures and its elided title, while QComboBox keeps the list and
 * the selection. Mouse and enabled changes set a state in the cell, and the next paint asks the
 * cell for the pictures of that state. The clicked state is used up by that paint, so the order of
 * setting, painting and opening the list matters.
 */
#include "views/Controls/QVSlideshowPopUpButton.h"

#include "views/Controls/QVActivateButtonDelegate.h"
#include "views/Controls/QVNamedImage.h"

#include <QEvent>
#include <QPainter>

QVSlideshowPopUpButton::QVSlideshowPopUpButton(QWidget* parent)
    : QComboBox(parent)
{
}

QSize QVSlideshowPopUpButton::sizeHint() const
{
    const QSize base = QComboBox::sizeHint();
    return { base.width() + 12, QVNamedImage::naturalSize(QStringLiteral("popup_left_normal")).height() + 2 };
}

void QVSlideshowPopUpButton::setDelegate(QVActivateButtonDelegate* delegate)
{
    if (delegate)
        mDelegate = delegate;
}

bool QVSlideshowPopUpButton::isActivateButtonNeeded() const
{
    return mDelegate && mDelegate->isActivateButtonNeeded();
}

void QVSlideshowPopUpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Ask once for each paint and keep the answer: asking turns the clicked state back to normal,
    // so a second call would give other pictures.
    const QVThreeSliceImages images = mCell.imagesForDrawing();
    const QRectF frame = rect();
    // Centres the pictures, then lifts them half a pixel: a frame 26 high with pictures 24 high
    // gives 0.5.
    const qreal top = frame.y() + (frame.height() - images.leftHeight()) / 2 - 0.5;
    images.draw(painter, frame, top);
    const qreal arrowWidth = QVNamedImage::naturalSize(images.right).width();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QRectF textRect = frame.adjusted(10, 0, -arrowWidth - 2, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        fontMetrics().elidedText(currentText(), Qt::ElideRight, static_cast<int>(textRect.width())));
}

void QVSlideshowPopUpButton::mousePressEvent(QMouseEvent* event)
{
    if (isActivateButtonNeeded()) {
        mCell.setButtonState(2);
        // Painted at once, because the base class opens the list during the press and the clicked
        // look must show before that.
        repaint();
    }
    QComboBox::mousePressEvent(event);
}

void QVSlideshowPopUpButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (isActivateButtonNeeded())
        mCell.setButtonState(1);
    QComboBox::mouseReleaseEvent(event);
}

void QVSlideshowPopUpButton::changeEvent(QEvent* event)
{
    // Set before the base class handles the change, so that the redraw picks the right pictures.
    if (event->type() == QEvent::EnabledChange)
        mCell.setButtonState(isEnabled() ? 1 : 0);
    QComboBox::changeEvent(event);
}
