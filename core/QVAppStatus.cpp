#include "core/QVAppStatus.h"

#include "platform/NotificationCenter.h"

QVAppStatus& QVAppStatus::appStatus()
{
    // Made once under the static-initialisation lock and never destroyed: observers may still ask
    // while the process winds down.
    static QVAppStatus* const instance = new QVAppStatus;
    return *instance;
}

int QVAppStatus::getAppStatus() const
{
    return mAppStatus.load();
}

void QVAppStatus::setAppStatus(int bits)
{
    const int after = mAppStatus.fetch_or(bits) | bits;
    postChanged(after);
}

void QVAppStatus::resetAppStatus(int bits)
{
    const int after = mAppStatus.fetch_and(~bits) & ~bits;
    postChanged(after);
}

int QVAppStatus::appMode() const
{
    return mAppMode.load();
}

void QVAppStatus::setAppMode(int mode)
{
    mAppMode.store(mode);
    // Entering full screen is not announced; leaving it is.
    if (mode != kModeFullScreen)
        postChanged(mAppStatus.load());
}

void QVAppStatus::postChanged(int bits)
{
    // The observers are windows (the movie player, the pending update dialogs), so a change made on a
    // worker thread is announced on the main thread.
    NotificationCenter::defaultCenter().postOnMainThread(kQVAppStatusChangedNotification, QVariant(bits));
}
