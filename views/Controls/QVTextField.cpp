/*
 * Edits one line of text and reports through textDidEndEditing how each edit ended. Keys caught in
 * event() and a loss of focus both lead to endEditing, which hides the frame, sends the signal,
 * moves the focus for Tab or Backtab and starts a new edit if the focus stayed. mDisplayFocus says
 * that an edit is shown, and mEndingEditing keeps focus changes made meanwhile from ending it
 * again.
 */
#include "views/Controls/QVTextField.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr int kExtraHeight = 2; // room for the focus frame above and below the text

} // namespace

QVTextField::QVTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    setCursor(Qt::ArrowCursor);
}

bool QVTextField::drawsFocusFrame() const
{
    return mDisplayFocus && !isReadOnly() && window()->isActiveWindow();
}

QSize QVTextField::sizeHint() const
{
    return QLineEdit::sizeHint() + QSize(0, kExtraHeight);
}

QSize QVTextField::minimumSizeHint() const
{
    return QLineEdit::minimumSizeHint() + QSize(0, kExtraHeight);
}

bool QVTextField::event(QEvent* event)
{
    // Tab and Backtab reach the field before the window's focus chain does.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped so that it does not count as a modifier; Ctrl+Tab still has
        // one and goes on to QLineEdit.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))) {
            endEditing(kBacktabMovement);
            return true;
        }
        if (key->key() == Qt::Key_Tab && modifiers == Qt::NoModifier) {
            endEditing(kTabMovement);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QLineEdit::event(event); // returnPressed; an unhandled Return goes on to the window's default button
            endEditing(kReturnMovement);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void QVTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
    setDisplayFocus(true);
}

void QVTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening a popup such as the context menu only interrupts the edit, so
    // no end is signalled.
    if (!mEndingEditing && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        endEditing(kOtherMovement);
    // After a window switch mDisplayFocus is unchanged, so setDisplayFocus has asked for no
    // repaint.
    update();
}

void QVTextField::mousePressEvent(QMouseEvent* event)
{
    if (isReadOnly())
        return;
    setDisplayFocus(true);
    QLineEdit::mousePressEvent(event);
}

void QVTextField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!drawsFocusFrame())
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::white, 1.0));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so half a pixel inwards keeps it inside: at width 100 the
    // path runs from 0.5 to 99.5 and the line covers whole pixels.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void QVTextField::endEditing(int movement)
{
    if (mEndingEditing)
        return;
    mEndingEditing = true;
    setDisplayFocus(false);
    Q_EMIT textDidEndEditing(movement);
    if (movement == kTabMovement || movement == kBacktabMovement)
        focusNextPrevChild(movement == kTabMovement);
    // Where the focus did not leave (a window whose key loop leads nowhere), the field is edited again.
    if (movement != kOtherMovement && hasFocus()) {
        selectAll();
        setDisplayFocus(true);
    }
    mEndingEditing = false;
}

void QVTextField::setDisplayFocus(bool on)
{
    if (mDisplayFocus == on)
        return;
    mDisplayFocus = on;
    update();
}
