#pragma once

#include "platform/ScreenSaver.h"

#include <QPointer>
#include <QWidget>

class QScreen;
class QVSlideshowView;

// The borderless black window a full-screen slideshow plays in. The pointer is hidden until the mouse moves.
class QVSlideShowWindow : public QWidget {
    Q_OBJECT
public:
    explicit QVSlideShowWindow(QWidget* parent = nullptr);

    // Makes `view` the window's whole content (the window owns it) and gives it the keyboard.
    void setContentView(QVSlideshowView* view);
    QVSlideshowView* contentView() const { return mContentView; }
    // Covers `screen` (the primary screen when null) and comes to the front as the active window.
    void showOnScreen(QScreen* screen = nullptr);
    bool isCursorHidden() const { return cursor().shape() == Qt::BlankCursor; }

Q_SIGNALS:
    // The window is closing (by the user or the system); the show should stop.
    void windowWillClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The screen stays on while the show is on screen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QVSlideshowView> mContentView;
    ScreenSaver::Hold mScreenOn;
};
