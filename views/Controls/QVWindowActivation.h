#pragma once

#include <QEvent>

namespace QVWindowActivation {

// Qt tells the widgets inside a window that the window became, or stopped being, the active one by these two
// events; only the window itself is sent ActivationChange. Whatever inside a window is drawn or enabled by the
// window's active state follows it on them.
inline bool isActivationEvent(const QEvent& event)
{
    return event.type() == QEvent::WindowActivate || event.type() == QEvent::WindowDeactivate;
}

} // namespace QVWindowActivation
