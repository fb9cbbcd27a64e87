#include "core/Network/QVNetworkMonitor.h"

#include "core/Network/CNetworkStatus.h"

#include <arpa/inet.h>

QVNetworkMonitor& QVNetworkMonitor::networkMonitor()
{
    // Made once under the static-initialisation lock; never destroyed, as observers may ask until the end.
    static QVNetworkMonitor* const monitor = new QVNetworkMonitor;
    return *monitor;
}

QVNetworkMonitor::QVNetworkMonitor()
    : mNetworkStatus(std::make_unique<CNetworkStatus>())
{
    mSockAddr.sin_family = AF_INET;
    mSockAddr.sin_port = htons(80);
    mSockAddr.sin_addr.s_addr = htonl(INADDR_ANY);
    mNetworkStatus->SetTarget(mSockAddr, this);
}

QVNetworkMonitor::~QVNetworkMonitor() = default;

bool QVNetworkMonitor::isNetworkActive()
{
    return mNetworkStatus->networkStatus(mSockAddr, this);
}
