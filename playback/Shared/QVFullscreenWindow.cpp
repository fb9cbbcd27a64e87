/*
 * Covers the primary screen with a frameless black window that stays on top, and keeps the screen
 * on from its show event to its hide event by holding and dropping a ScreenSaver hold. The static
 * keepOver acts on other top-level windows, tying them to a host at window-system level and
 * leaving their QWidget parent alone.
 */
#include "playback/Shared/QVFullscreenWindow.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>

QVFullscreenWindow::QVFullscreenWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setWindowOpacity(1.0);
    setGeometry(mainScreenFrame());
}

void QVFullscreenWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A further show event without a hide in between keeps the hold already taken.
    if (!mScreenOn.isHeld())
        mScreenOn = ScreenSaver::shared().hold(QStringLiteral("Playing full screen"));
}

void QVFullscreenWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    mScreenOn = {};
}

void QVFullscreenWindow::keepOver(QWidget* window, const QWidget* host)
{
    if (!window || !window->isWindow())
        return;
    QWindow* hostHandle = host ? host->window()->windowHandle() : nullptr;
    window->winId(); // its native window, which carries the transient parent
    QWindow* handle = window->windowHandle();
    // A panel already tied to this host is spared the hide and show below.
    if (!handle || handle == hostHandle || handle->transientParent() == hostHandle)
        return;
    const bool shown = window->isVisible();
    if (shown)
        window->hide();
    handle->setTransientParent(hostHandle);
    if (shown)
        window->show();
}

QRect QVFullscreenWindow::mainScreenFrame()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}
