/*
 * Hosts one slideshow view edge to edge in a frameless black window. The window watches the view
 * through an event filter, because mouse moves over the view go to the view and not to the window,
 * and it ties the hold on the screen saver to being shown or hidden.
 */
#include "slideshow/QVSlideShowWindow.h"

#include "slideshow/QVSlideshowView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

QVSlideShowWindow::QVSlideShowWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setCursor(Qt::BlankCursor);
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void QVSlideShowWindow::setContentView(QVSlideshowView* view)
{
    // The old view goes first, so two views never share the layout; the guarded pointer also copes
    // with a view that was destroyed elsewhere.
    if (mContentView) {
        mContentView->removeEventFilter(this);
        delete mContentView;
    }
    mContentView = view;
    if (!view)
        return;
    layout()->addWidget(view);
    view->setMouseTracking(true);
    view->installEventFilter(this);
    view->setFocus(Qt::OtherFocusReason);
}

void QVSlideShowWindow::showOnScreen(QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The geometry is set before going full screen so that the window opens on the chosen screen.
    if (screen)
        setGeometry(screen->geometry());
    showFullScreen();
    raise();
    activateWindow();
    if (mContentView)
        mContentView->setFocus(Qt::ActiveWindowFocusReason);
}

void QVSlideShowWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events can come more than once, so a hold is taken only when none is held.
    if (!mScreenOn.isHeld())
        mScreenOn = ScreenSaver::shared().hold(QStringLiteral("Playing a slideshow"));
}

void QVSlideShowWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    mScreenOn = {};
}

void QVSlideShowWindow::closeEvent(QCloseEvent* event)
{
    Q_EMIT windowWillClose();
    QWidget::closeEvent(event);
}

bool QVSlideShowWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The pointer comes back as soon as the viewer moves the mouse.
    if (watched == mContentView && event->type() == QEvent::MouseMove && isCursorHidden())
        unsetCursor();
    return QWidget::eventFilter(watched, event);
}
