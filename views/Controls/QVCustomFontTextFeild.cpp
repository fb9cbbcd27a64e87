/*
 * Fixes the font, alignment and shadow once in the constructor and works out the text colour again
 * when the label is enabled or disabled.
 */
#include "views/Controls/QVCustomFontTextFeild.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>

QVCustomFontTextFeild::QVCustomFontTextFeild(QWidget* parent)
    : QLabel(parent)
{
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(11);
    setFont(bold);
    setAlignment(Qt::AlignCenter);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(1.0);
    shadow->setOffset(-1.0, 2.0); // left and down on the screen
    setGraphicsEffect(shadow);
    applyLook();
}

QColor QVCustomFontTextFeild::textColour() const
{
    return palette().color(QPalette::WindowText);
}

void QVCustomFontTextFeild::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The setPalette in applyLook raises a palette change, not an enabled change, so this does not
    // loop.
    if (event->type() == QEvent::EnabledChange)
        applyLook();
}

void QVCustomFontTextFeild::applyLook()
{
    QPalette colours = palette();
    // The grey is read from the Text role and written to WindowText, so the white of an earlier
    // call cannot come back as the grey.
    const QColor colour = isEnabled() ? QColor(Qt::white) : colours.color(QPalette::Disabled, QPalette::Text);
    colours.setColor(QPalette::Active, QPalette::WindowText, colour);
    colours.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    colours.setColor(QPalette::Disabled, QPalette::WindowText, colour);
    setPalette(colours);
}
