/*
 * Packs a state into a D-Bus signal and remembers the last one sent, so repeats stay off the bus.
 */
#include "app/Middleware/QVLauncherEntry.h"

#include <QDBusMessage>

QVariantMap QVLauncherEntry::properties(const State& state)
{
    return {
        { QStringLiteral("progress"), qBound(0.0, state.progress, 1.0) },
        { QStringLiteral("progress-visible"), state.progressVisible },
        { QStringLiteral("count"), state.count },
        { QStringLiteral("count-visible"), state.countVisible },
    };
}

bool QVLauncherEntry::update(const State& state)
{
    // mAnnounced lets a first state equal to the defaults still go out.
    if (mAnnounced && state == mLast)
        return true;
    if (!mBus.isConnected())
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, kUpdate);
    signal << kApplicationUri << properties(state);
    if (!mBus.send(signal))
        return false;
    // Remembered only after a successful send, so the next call tries a failed state again.
    mLast = state;
    mAnnounced = true;
    return true;
}
