/*
 * One event filter, owned by the application object, watches the controls handed to it and turns a
 * plain Return or Enter into a click or an opened list. A key it acts on is consumed; other events
 * go on to the control.
 */
#include "views/Controls/QVReturnKeyClicks.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QToolButton>

void QVReturnKeyClicks::install(QWidget* control)
{
    // Made again should the application object be made again (as test programs may).
    static QPointer<QVReturnKeyClicks> filter;
    if (!filter)
        filter = new QVReturnKeyClicks(qApp);
    control->installEventFilter(filter);
}

bool QVReturnKeyClicks::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter carries the keypad modifier, so that one is let through; Return with
    // Shift, Control or another modifier is left alone.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
        return QObject::eventFilter(watched, event);
    if (auto* popUp = qobject_cast<QComboBox*>(watched)) {
        popUp->showPopup();
        return true;
    }
    // Tested before the general button case, because a tool button is also a QAbstractButton and
    // would be clicked instead.
    if (auto* tool = qobject_cast<QToolButton*>(watched);
        tool && tool->menu() && tool->popupMode() == QToolButton::InstantPopup) {
        tool->showMenu();
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(watched); button && button->isEnabled()) {
        button->animateClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
