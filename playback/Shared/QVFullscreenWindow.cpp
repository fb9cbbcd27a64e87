#include "playback/Shared/QVFullscreenWindow.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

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

QRect QVFullscreenWindow::mainScreenFrame()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}
