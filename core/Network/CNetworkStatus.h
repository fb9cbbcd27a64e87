#pragma once

#include <QMetaObject>
#include <QtGlobal>

#include <netinet/in.h>

#include "platform/Reachability.h"

class QVNetworkMonitor;

// Holds the watched reachability target and its change callback for the network monitor, and turns the
// platform's answer into the monitor's yes or no. Main thread only.
class CNetworkStatus {
public:
    // What the rules look at: the platform's state and, for a reachable route, whether a step is needed before
    // it can be used (a captive portal's sign-in). A mobile link is a usable route like any other.
    struct Reading {
        Reachability::State state = Reachability::State::Unknown;
        bool connectionRequired = false;
        bool operator==(const Reading&) const = default;
    };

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

    // Posts "NetworkStatusChangedNotification" with the changed state as a bool (main thread): the same answer
    // a query gives for that reading.
    static void NetworkReachabilityCallback(const Reachability& target, Reading reading, QVNetworkMonitor* context);

    qint16 error() const { return mError; }

    static Reading readingOf(Reachability::State state, Reachability::Flags flags);
    // The rule, for queries and change reports alike. `leapord` selects the newer systems' rule
    // (isRunningLeapord()): a reachable route that needs no step first is active, and so is a state that
    // cannot be read. The older rule (which this platform never takes) counts any reachable route, and a
    // state that cannot be read as not active.
    static bool isActive(Reading reading, bool leapord);

private:
    void targetChanged();

    Reachability* mTarget = nullptr; // process-wide, never deleted
    QVNetworkMonitor* mContext = nullptr; // the callback context; outlives this wrapper
    qint16 mError = kNoError;
    QMetaObject::Connection mCallback; // dropped with the wrapper, so no call reaches a dead one
    Reading mLastReading; // the reading last reported, to report changes only
};
