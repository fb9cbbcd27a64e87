#pragma once

#include <QLatin1String>

#include <netinet/in.h>

#include <memory>

class CNetworkStatus;

// Posted on the main thread whenever the network's reachability changes. Object: a bool, true when the
// network is usable; no userInfo.
inline constexpr QLatin1String kNetworkStatusChangedNotification { "NetworkStatusChangedNotification" };

// Tells the application whether the network is usable, and announces changes. Made at start-up and asked
// on the main thread.
class QVNetworkMonitor {
public:
    // The one monitor, made (and set watching) on first use; it lives until the process ends.
    static QVNetworkMonitor& networkMonitor();

    // A fresh reading of the watched address's reachability.
    bool isNetworkActive();

    QVNetworkMonitor(const QVNetworkMonitor&) = delete;
    QVNetworkMonitor& operator=(const QVNetworkMonitor&) = delete;

private:
    QVNetworkMonitor();
    ~QVNetworkMonitor();

    std::unique_ptr<CNetworkStatus> mNetworkStatus;
    sockaddr_in mSockAddr {}; // 0.0.0.0 port 80: the default route
};
