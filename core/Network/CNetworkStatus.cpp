#include "core/Network/CNetworkStatus.h"

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVSharedHelpers.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>

CNetworkStatus::~CNetworkStatus()
{
    QObject::disconnect(mCallback);
}

void CNetworkStatus::SetTarget(const sockaddr_in& address, QVNetworkMonitor* object)
{
    // The platform watches the default route as a whole, which is what the any-address target stands for.
    Q_UNUSED(address);
    QObject::disconnect(mCallback);
    mContext = object;
    mTarget = &Reachability::shared();
    if (QCoreApplication::instance() == nullptr) {
        mError = kNoEventLoop;
        return;
    }
    mLastReading = readingOf(mTarget->state(), mTarget->flags());
    // The target lives on the main thread and signals there; it is the connection's context, and the
    // connection is dropped with this wrapper.
    mCallback = QObject::connect(mTarget, &Reachability::reachabilityChanged, mTarget, [this] { targetChanged(); });
}

void CNetworkStatus::targetChanged()
{
    const Reading reading = readingOf(mTarget->state(), mTarget->flags());
    if (reading == mLastReading)
        return; // a change the rules do not look at
    mLastReading = reading;
    NetworkReachabilityCallback(*mTarget, reading, mContext);
}

bool CNetworkStatus::networkStatus(const sockaddr_in& address, QVNetworkMonitor* object)
{
    Q_UNUSED(address);
    Q_UNUSED(object);
    const Reachability& target = Reachability::shared();
    return isActive(readingOf(target.state(), target.flags()), isRunningLeapord());
}

void CNetworkStatus::NetworkReachabilityCallback(const Reachability& target, Reading reading, QVNetworkMonitor* context)
{
    Q_UNUSED(target);
    Q_UNUSED(context);
    NotificationCenter::defaultCenter().postOnMainThread(
        kNetworkStatusChangedNotification, QVariant(isActive(reading, isRunningLeapord())));
}

CNetworkStatus::Reading CNetworkStatus::readingOf(Reachability::State state, Reachability::Flags flags)
{
    return { state, state == Reachability::State::Reachable && flags.testFlag(Reachability::ConnectionRequired) };
}

bool CNetworkStatus::isActive(Reading reading, bool leapord)
{
    switch (reading.state) {
    case Reachability::State::Unknown:
        return leapord;
    case Reachability::State::NotReachable:
        return false;
    case Reachability::State::Reachable:
        break;
    }
    return leapord ? !reading.connectionRequired : true;
}
