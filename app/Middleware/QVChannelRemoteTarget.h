#pragma once

#include "app/Middleware/QVRemoteChannelTarget.h"

// The remote's way into channel mode: the focused object is channel mode's list window when it is an overlay
// window whose delegate is the channel controller; that window turns the buttons into channel commands.
class QVChannelRemoteTarget : public QVRemoteChannelTarget {
public:
    bool isChannelWindow(const QObject* window) const override;
    void channelWindowRemoteButtonDown(QObject* window, int code) override;
};
