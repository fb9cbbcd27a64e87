#pragma once

#include <QMetaObject>
#include <QtGlobal>

#include <netinet/in.h>

#include <optional>

#include "platform/Reachability.h"

class QVNetworkMonitor;

// Holds the watched reachability target and its change callback for the network monitor, and turns the
// system's answer into the monitor's yes or no. Main thread only.
//
// Decisions are made on reachability flags with the classic values below. The platform layer reports a
// coarser state, so flagsForReachability() maps it onto them; the rules themselves stay on the flags.
class CNetworkStatus {
public:
    static constexpr quint32 kSCNetworkFlagsTransientConnection = 1;
    static constexpr quint32 kSCNetworkFlagsReachable = 2;
    static constexpr quint32 kSCNetworkFlagsConnectionRequired = 4;
    static constexpr quint32 kSCNetworkFlagsIsDirect = 65536;

    // Error codes (mError); 0 while every step succeeded.
    static constexpr qint16 kNoError = 0;
    static constexpr qint16 kNoEventLoop = 1; // no application object to schedule the callback on

    CNetworkStatus() = default;
    ~CNetworkStatus();
    CNetworkStatus(const CNetworkStatus&) = delete;
    CNetworkStatus& operator=(const CNetworkStatus&) = delete;

    // Starts watching: changes of the address's reachability call NetworkReachabilityCallback on this
    // thread's event loop with `object` as context. A failing step records mError and skips the rest.
    void SetTarget(const sockaddr_in& address, QVNetworkMonitor* object);

    // Reads the address's reachability now and answers whether the network is usable.
    bool networkStatus(const sockaddr_in& address, QVNetworkMonitor* object);

    // Posts "NetworkStatusChangedNotification" with the changed state as a bool (main thread).
    // `flags` is empty when the new state cannot be read.
    static void NetworkReachabilityCallback(
        const Reachability& target, std::optional<quint32> flags, QVNetworkMonitor* context);

    qint16 error() const { return mError; }

    // The rules. `leapord` selects the rule of newer systems (isRunningLeapord()).
    // Asking: newer systems count only exactly reachable + direct, and a state that cannot be read, as
    // active; older systems count any readable state with the reachable bit.
    static bool isActiveForFlags(std::optional<quint32> flags, bool leapord);
    // Change reports: newer systems report true only for exactly reachable + direct; older ones for the
    // reachable bit.
    static bool changeReportForFlags(quint32 flags, bool leapord);
    // The platform's state in flags: empty when it cannot be read (no service, or it cannot tell).
    static std::optional<quint32> flagsForReachability(Reachability::State state, Reachability::Flags flags);

private:
    void targetChanged();

    Reachability* mTarget = nullptr; // process-wide, never deleted
    QVNetworkMonitor* mContext = nullptr; // the callback context; outlives this wrapper
    qint16 mError = kNoError;
    QMetaObject::Connection mCallback; // dropped with the wrapper, so no call reaches a dead one
    std::optional<quint32> mLastFlags; // the flags last reported, to report changes only
};
