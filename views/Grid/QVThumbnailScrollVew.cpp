/*
 * Turns a run of wheel events into one start and one stop notification. The first event posts the
 * start, each event restarts the single-shot timer, and its timeout posts the stop and clears the
 * started flag.
 */
#include "views/Grid/QVThumbnailScrollVew.h"

#include "platform/NotificationCenter.h"
#include "views/Controls/QVCustomScroller.h"
#include "views/Controls/QVScrollNotifications.h"

#include <QWheelEvent>

QVThumbnailScrollVew::QVThumbnailScrollVew(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // QAbstractScrollArea deletes the bar this one replaces and carries over its range and value.
    setVerticalScrollBar(new QVCustomScroller(this));
    mEndTimer.setSingleShot(true);
    mEndTimer.setInterval(kWheelRestMs);
    connect(&mEndTimer, &QTimer::timeout, this, [this] { end(true); });
}

void QVThumbnailScrollVew::wheelEvent(QWheelEvent* event)
{
    QAbstractScrollArea::wheelEvent(event);
    if (!mScrollStarted) {
        start();
        mScrollStarted = true;
    }
    mEndTimer.start(); // a later wheel event pushes the stop back
}

void QVThumbnailScrollVew::start()
{
    NotificationCenter::defaultCenter().post(k_QVScrollStartNotification, QVariant::fromValue<QObject*>(this));
}

void QVThumbnailScrollVew::end(bool refresh)
{
    NotificationCenter::defaultCenter().post(
        k_QVScrollStopNotification, QVariant::fromValue<QObject*>(this), { { kScrollEndNotificationKey, refresh } });
    mScrollStarted = false;
}
