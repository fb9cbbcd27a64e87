#include "core/Network/CNetworkStatus.h"

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVSharedHelpers.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>

namespace {

constexpr quint32 kReachableAndDirect
    = CNetworkStatus::kSCNetworkFlagsReachable | CNetworkStatus::kSCNetworkFlagsIsDirect;

} // namespace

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
    mLastFlags = flagsForReachability(mTarget->state(), mTarget->flags());
    // The target lives on the main thread and signals there; it is the connection's context, and the
    // connection is dropped with this wrapper.
    mCallback = QObject::connect(mTarget, &Reachability::reachabilityChanged, mTarget, [this] { targetChanged(); });
}

void CNetworkStatus::targetChanged()
{
    const std::optional<quint32> flags = flagsForReachability(mTarget->state(), mTarget->flags());
    if (flags == mLastFlags)
        return; // a change the flags do not show (the system reports flag changes only)
    mLastFlags = flags;
    NetworkReachabilityCallback(*mTarget, flags, mContext);
}

bool CNetworkStatus::networkStatus(const sockaddr_in& address, QVNetworkMonitor* object)
{
    Q_UNUSED(address);
    Q_UNUSED(object);
    const Reachability& target = Reachability::shared();
    return isActiveForFlags(flagsForReachability(target.state(), target.flags()), isRunningLeapord());
}

void CNetworkStatus::NetworkReachabilityCallback(
    const Reachability& target, std::optional<quint32> flags, QVNetworkMonitor* context)
{
    Q_UNUSED(target);
    Q_UNUSED(context);
    const bool leapord = isRunningLeapord();
    // A state that cannot be read is announced the way a query would answer it, so observers and
    // isNetworkActive() agree.
    const bool active = flags ? changeReportForFlags(*flags, leapord) : isActiveForFlags(flags, leapord);
    NotificationCenter::defaultCenter().postOnMainThread(kNetworkStatusChangedNotification, QVariant(active));
}

bool CNetworkStatus::isActiveForFlags(std::optional<quint32> flags, bool leapord)
{
    if (leapord)
        return !flags || *flags == kReachableAndDirect;
    return flags && (*flags & kSCNetworkFlagsReachable) != 0;
}

bool CNetworkStatus::changeReportForFlags(quint32 flags, bool leapord)
{
    if (leapord)
        return flags == kReachableAndDirect;
    return (flags & kSCNetworkFlagsReachable) != 0;
}

std::optional<quint32> CNetworkStatus::flagsForReachability(Reachability::State state, Reachability::Flags flags)
{
    switch (state) {
    case Reachability::State::Unknown:
        return std::nullopt;
    case Reachability::State::NotReachable:
        return 0u;
    case Reachability::State::Reachable:
        break;
    }
    // A usable route counts as reachable and direct. A route that still needs a step first (a captive
    // portal's sign-in) carries connection-required, which the newer rule counts as not active. A mobile
    // link is a usable route here, so it is not flagged as transient: that flag would make it count as down.
    quint32 out = kReachableAndDirect;
    if (flags.testFlag(Reachability::ConnectionRequired))
        out = kSCNetworkFlagsReachable | kSCNetworkFlagsConnectionRequired;
    return out;
}
