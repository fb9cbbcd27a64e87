#pragma once

#include <QPointer>
#include <QWidget>

class QVChannelController;

// The borderless, transparent window laid over full-screen playback: the players' overlays, and channel mode's
// list window and information bubble. Only a window whose delegate is the channel controller takes the keyboard:
// it stays its own focus, turns keys and remote buttons into channel commands, and closes the information bubble
// when the pointer leaves it or a click ends on it. Translucency needs a compositor; without one the window works
// the same, only opaque. Main thread only.
class QVOverLayWindow : public QWidget {
    Q_OBJECT
public:
    explicit QVOverLayWindow(QWidget* parent = nullptr);

    // nullptr: an overlay that never takes the keyboard.
    void setDelegate(QVChannelController* delegate);
    QVChannelController* channelDelegate() const { return mDelegate.data(); }
    bool canBecomeKeyWindow() const { return mDelegate != nullptr; }
    // Sent by the remote's routing while this window is the key window.
    void onRemoteButtonDown(int code);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QVChannelController> mDelegate;
};
