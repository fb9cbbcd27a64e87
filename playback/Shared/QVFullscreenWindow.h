#pragma once

#include <QWidget>

// The black borderless window that fills the main screen, one level above ordinary windows: the players'
// full-screen display window and their fade window.
class QVFullscreenWindow : public QWidget {
    Q_OBJECT
public:
    explicit QVFullscreenWindow(QWidget* parent = nullptr);

    // The main screen's whole area.
    static QRect mainScreenFrame();
};
