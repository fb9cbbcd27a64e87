#pragma once

#include "tools/sitesim/SimFault.h"
#include "tools/sitesim/SimLogEntry.h"
#include "tools/sitesim/SimRequest.h"
#include "tools/sitesim/SimResponse.h"

#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace qvsim {

using Handler = std::function<Response(const Request&)>;

// What the public simulator object and its server thread share: routes, armed faults and the log.
// Every field is guarded by `mutex`; handlers are copied out and called without it.
struct SimState {
    struct ArmedFault {
        Fault fault;
        int remaining = 1; // < 0: sticky
    };

    mutable std::mutex mutex;
    std::map<QString, Handler> exactRoutes;
    std::map<QString, Handler> prefixRoutes;
    std::map<QString, ArmedFault> faults; // exact path, "prefix*", or "" for every path
    std::vector<LogEntry> log;
    quint64 nextLogId = 1;
    quint16 port = 0;
    QString baseUrl;

    Handler findHandler(const QString& path) const;
    // The fault that applies to this path, used up by one when it is not sticky.
    std::optional<Fault> takeFault(const QString& path);
    quint64 addLogEntry(LogEntry entry);
    void updateLogEntry(quint64 id, const std::function<void(LogEntry&)>& change);
};

} // namespace qvsim
