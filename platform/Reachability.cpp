/*
 * Keeps the current network state and flags from QNetworkInformation, readable from other threads
 * under one mutex. Construction moves the object to the application's thread and attaches the
 * backend there; from then on each backend signal leads to a fresh reading that goes through
 * apply. A testing status, while set, hides the backend's status from readers, though backend
 * readings are still stored beneath it. The change signal goes out only when the status readers
 * see has changed.
 */
#include "Reachability.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkInformation>
#include <QThread>

namespace {

// Unknown leaves the switch and shares the final return with values outside the enumeration.
Reachability::State stateFrom(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
        return Reachability::State::NotReachable;
    // A local network counts: the loop-back and LAN servers are reachable, as a route exists.
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return Reachability::State::Reachable;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return Reachability::State::Unknown;
}

} // namespace

Reachability& Reachability::shared()
{
    // Made on first use and kept until the program ends; never deleted, since it may outlive the application
    // object whose thread it lives on.
    static Reachability* const instance = new Reachability;
    return *instance;
}

Reachability::Reachability()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return; // no event loop to hear changes on: Unknown for good
    // Qt lets an object be pushed only from the thread it lives on, which holds here because the
    // constructing thread made it. Off the application's thread, the queued call waits for that
    // thread's event loop, and readers get the initial status until it has run.
    if (thread() != app->thread())
        moveToThread(app->thread());
    // The system service's object lives on the main thread; set it up there.
    if (QThread::currentThread() == app->thread())
        attachBackend();
    else
        QMetaObject::invokeMethod(this, &Reachability::attachBackend, Qt::QueuedConnection);
}

void Reachability::attachBackend()
{
    // The glib backend works without a desktop session (it watches the kernel's routes); NetworkManager's
    // needs the system bus.
    bool loaded = QNetworkInformation::instance() != nullptr;
    // A backend that is already loaded is kept as it is. Otherwise glib is tried by name first,
    // then whatever backend offers reachability.
    if (!loaded)
        loaded = QNetworkInformation::loadBackendByName(QStringLiteral("glib"));
    if (!loaded)
        loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation* info = QNetworkInformation::instance();
    // Support is checked even after a successful load, since a backend that was there beforehand
    // may lack this feature.
    if (!loaded || info == nullptr || !info->supports(QNetworkInformation::Feature::Reachability)) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mLock);
        mHasBackend = true;
    }
    connect(info, &QNetworkInformation::reachabilityChanged, this, &Reachability::updateFromBackend);
    connect(info, &QNetworkInformation::isBehindCaptivePortalChanged, this, &Reachability::updateFromBackend);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &Reachability::updateFromBackend);
    // The signals tell only of later changes, so the first reading is taken by hand, after
    // connecting so that no change falls in between.
    updateFromBackend();
}

void Reachability::updateFromBackend()
{
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (info == nullptr)
        return;
    // A flag whose feature the backend does not support stays unset.
    Flags flags;
    if (info->supports(QNetworkInformation::Feature::TransportMedium)
        && info->transportMedium() == QNetworkInformation::TransportMedium::Cellular)
        flags |= TransientConnection;
    if (info->supports(QNetworkInformation::Feature::CaptivePortal) && info->isBehindCaptivePortal())
        flags |= ConnectionRequired;
    apply(stateFrom(info->reachability()), flags, false);
}

void Reachability::apply(State state, Flags flags, bool fromTesting)
{
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Compares what readers see, not what is stored. With a testing status of Reachable, a
        // backend drop to NotReachable gives the same before and after, so nothing is emitted, yet
        // the drop is kept for when the testing status is cleared.
        const Status before = mTestingStatus ? *mTestingStatus : mBackendStatus;
        if (fromTesting)
            mTestingStatus = Status { state, flags };
        else
            mBackendStatus = Status { state, flags };
        const Status after = mTestingStatus ? *mTestingStatus : mBackendStatus;
        changed = before.state != after.state || before.flags != after.flags;
    }
    // Emitted after the lock is released: a directly connected slot that calls state() would
    // otherwise lock the same non-recursive mutex again and hang.
    if (changed)
        Q_EMIT reachabilityChanged();
}

Reachability::State Reachability::state() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mTestingStatus ? mTestingStatus->state : mBackendStatus.state;
}

Reachability::Flags Reachability::flags() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mTestingStatus ? mTestingStatus->flags : mBackendStatus.flags;
}

bool Reachability::hasBackend() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mHasBackend;
}

void Reachability::setStateForTesting(State state, Flags flags)
{
    apply(state, flags, true);
}

void Reachability::clearStateForTesting()
{
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mTestingStatus)
            return;
        // Compared before the reset, while both statuses exist. Clearing a testing NotReachable
        // over a backend Reachable emits; clearing one equal to the backend's stays silent.
        changed = mTestingStatus->state != mBackendStatus.state || mTestingStatus->flags != mBackendStatus.flags;
        mTestingStatus.reset();
    }
    if (changed)
        Q_EMIT reachabilityChanged();
}
