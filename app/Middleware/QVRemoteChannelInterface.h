#pragma once

class QObject;

// Channel mode's list window as the remote sees it. The channel window keeps the focus to itself and turns remote
// buttons into channel commands; whoever owns channel mode connects it here, so the remote routing needs nothing
// of its classes. Main thread only.
class QVRemoteChannelInterface {
public:
    virtual ~QVRemoteChannelInterface() = default;

    // Whether this object is channel mode's list window (an overlay window whose delegate is the channel
    // controller); other overlay windows never take the focus and answer no remote buttons.
    virtual bool isChannelWindow(const QObject* window) const = 0;
    // Hands a remote button press to that window.
    virtual void channelWindowRemoteButtonDown(QObject* window, int code) = 0;
};
