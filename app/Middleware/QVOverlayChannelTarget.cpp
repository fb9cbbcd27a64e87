/*
 * Recognises channel mode's overlay window by its type and its canBecomeKeyWindow answer, and
 * passes the remote's button codes to it; for any other object, null included, the button is
 * dropped.
 */
#include "app/Middleware/QVOverlayChannelTarget.h"

#include "playback/Channel/QVChannelController.h"
#include "playback/Channel/QVOverLayWindow.h"

bool QVOverlayChannelTarget::isChannelWindow(const QObject* window) const
{
    const auto* overlay = qobject_cast<const QVOverLayWindow*>(window);
    return overlay && overlay->canBecomeKeyWindow();
}

void QVOverlayChannelTarget::channelWindowRemoteButtonDown(QObject* window, int code)
{
    if (auto* overlay = qobject_cast<QVOverLayWindow*>(window); overlay && overlay->canBecomeKeyWindow())
        overlay->onRemoteButtonDown(code);
}
