/*
 * Backs the hide timer with a QTimer and passes its timeouts on.
 */
#include "playback/Shared/QVBarTimer.h"

QVRunLoopBarTimer::QVRunLoopBarTimer(QObject* parent)
    : QVBarTimer(parent)
{
    mTimer.setInterval(0);
    connect(&mTimer, &QTimer::timeout, this, &QVBarTimer::timeout);
}

void QVRunLoopBarTimer::start(int intervalMs)
{
    mTimer.start(intervalMs);
}
