#pragma once

#include "app/Middleware/QVRemoteChannelInterface.h"

// The remote's way into channel mode: the focused object is channel mode's list window when it is an overlay
// window whose delegate is the channel controller; that window turns the buttons into channel commands.
class QVOverlayChannelTarget : public QVRemoteChannelInterface {
public:
    bool isChannelWindow(const QObject* window) const override;
    void channelWindowRemoteButtonDown(QObject* window, int code) override;
};
