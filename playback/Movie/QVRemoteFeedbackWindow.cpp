/*
 * Shows a picture in a small frameless window and fades it out with two timers. Showing one clears
 * what is left of the last, fills and places the window, and starts the display timer; its timeout
 * starts the fade timer, whose ticks lower the shared opacity until the window hides. The window
 * is built on first use and kept for later pictures.
 */
#include "playback/Movie/QVRemoteFeedbackWindow.h"

#include "playback/Shared/QVFullscreenWindow.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

QVRemoteFeedbackWindow::QVRemoteFeedbackWindow(QObject* parent)
    : QObject(parent)
{
}

QVRemoteFeedbackWindow::~QVRemoteFeedbackWindow()
{
    // The window has no parent widget, so nothing else here deletes it; the guarded pointer is
    // null if it was not created or is already gone.
    delete mAppleRemoteWindow.data();
}

QWidget* QVRemoteFeedbackWindow::window() const
{
    return mAppleRemoteWindow.data();
}

bool QVRemoteFeedbackWindow::isShown() const
{
    return mAppleRemoteWindow && mAppleRemoteWindow->isVisible();
}

QRect QVRemoteFeedbackWindow::calculateWindowFrame(const QRect& hostFrame, const QSize& size)
{
    const int x = hostFrame.width() / 2 - size.width() / 2 + 30;
    // For a 1920 by 1080 host at the origin and a 200 by 200 picture, x is 960 - 100 + 30 = 890
    // and the bottom is 1080 - 100 = 980, so the top is at 780.
    const int bottom = hostFrame.y() + hostFrame.height() - size.height() / 2;
    return QRect(QPoint(x, bottom - size.height()), size);
}

void QVRemoteFeedbackWindow::showPicture(const QImage& picture, const QRect& hostFrame, const QWidget* host)
{
    removeVisualFeedbackWindow();
    if (!mAppleRemoteWindow) {
        mAppleRemoteWindow = new QWidget(
            nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        mAppleRemoteWindow->setAttribute(Qt::WA_TranslucentBackground);
        mAppleRemoteWindow->setAttribute(Qt::WA_ShowWithoutActivating);
        mPictureView = new QLabel(mAppleRemoteWindow);
        // The picture fades on its own, so the fade shows without a compositor too.
        mOpacity = new QGraphicsOpacityEffect(mPictureView);
        mPictureView->setGraphicsEffect(mOpacity);
        auto* layout = new QVBoxLayout(mAppleRemoteWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(mPictureView);
    }
    mPictureView->setPixmap(QPixmap::fromImage(picture));
    // The size is in points, not pixels: 400 pixels at a device ratio of 2 take 200. A null
    // picture still gets a valid 1 by 1 window.
    const QSize size = picture.isNull() ? QSize(1, 1) : picture.deviceIndependentSize().toSize();
    mAppleRemoteWindow->setGeometry(calculateWindowFrame(hostFrame, size));
    QVFullscreenWindow::keepOver(mAppleRemoteWindow, host);
    mAppleRemoteWindow->show();
    mAppleRemoteWindow->raise();
    createTimerForAppleRemote();
}

void QVRemoteFeedbackWindow::createTimerForAppleRemote()
{
    delete mDisplayTimer;
    mDisplayTimer = new QTimer(this);
    mDisplayTimer->setInterval(kDisplayIntervalMs);
    connect(mDisplayTimer, &QTimer::timeout, this, &QVRemoteFeedbackWindow::createFadeTimer);
    mDisplayTimer->start();
}

void QVRemoteFeedbackWindow::createFadeTimer()
{
    // This runs from the display timer, so the fade timer is not the one calling and can be
    // deleted at once. mAlpha is kept, so the fade goes on from where it was.
    delete mFadeTimer;
    mFadeTimer = new QTimer(this);
    mFadeTimer->setInterval(kFadeIntervalMs);
    connect(mFadeTimer, &QTimer::timeout, this, &QVRemoteFeedbackWindow::removeAppleRemoteVisualWindow);
    mFadeTimer->start();
}

void QVRemoteFeedbackWindow::removeAppleRemoteVisualWindow()
{
    if (mAlpha > 0) {
        mAlpha = std::max(0.0, mAlpha - kFadeStep);
        if (mOpacity)
            mOpacity->setOpacity(mAlpha);
        // A full fade takes 25 steps of 0.04. Repeated subtraction can leave a tiny remainder
        // instead of 0, which is taken as gone.
        if (mAlpha > 1e-9)
            return;
    }
    removeVisualFeedbackWindow();
    if (mAppleRemoteWindow)
        mAppleRemoteWindow->hide();
}

void QVRemoteFeedbackWindow::removeVisualFeedbackWindow()
{
    // The timers may be the ones calling: let them go once they return.
    if (mDisplayTimer) {
        mDisplayTimer->stop();
        mDisplayTimer->deleteLater();
        mDisplayTimer = nullptr;
    }
    if (mFadeTimer) {
        mFadeTimer->stop();
        mFadeTimer->deleteLater();
        mFadeTimer = nullptr;
    }
    if (mPictureView)
        mPictureView->clear();
    mAlpha = 1.0;
    if (mOpacity)
        mOpacity->setOpacity(1.0);
}
