#pragma once

#include "platform/ScreenSaver.h"

#include <QWidget>

// The black borderless window that fills the main screen, one level above ordinary windows: the players'
// full-screen display window and their fade window.
class QVFullscreenWindow : public QWidget {
    Q_OBJECT
public:
    explicit QVFullscreenWindow(QWidget* parent = nullptr);

    // The main screen's whole area.
    static QRect mainScreenFrame();
    // Makes the panel `window` (the information panel, the remote's feedback, the channel list) a transient of the
    // window `host` lies in, so that a window manager keeps it above that window: a full-screen window raised by a
    // click would otherwise cover it. A shown panel is shown again for the window manager to take the change.
    static void keepOver(QWidget* window, const QWidget* host);

protected:
    // The screen stays on while the window is shown.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ScreenSaver::Hold mScreenOn;
};
