/*
 * Finds routes, picks faults and keeps the request log in the state shared between threads. Each
 * method holds the mutex for its whole run and hands back copies, so no result points into the
 * maps or the log once the lock is gone.
 */
#include "tools/sitesim/SimState.h"

namespace qvsim {

Handler SimState::findHandler(const QString& path) const
{
    std::lock_guard lock(mutex);
    if (auto it = exactRoutes.find(path); it != exactRoutes.end())
        return it->second;
    // The longest matching prefix wins: with "/a/" and "/a/b/" registered, "/a/b/c" goes to the
    // second. Starting at -1 lets even an empty prefix match.
    const Handler* best = nullptr;
    qsizetype bestLength = -1;
    for (const auto& [prefix, handler] : prefixRoutes) {
        if (path.startsWith(prefix) && prefix.size() > bestLength) {
            best = &handler;
            bestLength = prefix.size();
        }
    }
    return best ? *best : Handler();
}

std::optional<Fault> SimState::takeFault(const QString& path)
{
    std::lock_guard lock(mutex);
    // The most specific key wins: the exact path, then the longest "prefix*", then the empty key.
    auto chosen = faults.find(path);
    if (chosen == faults.end()) {
        qsizetype bestLength = -1;
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            const QString& key = it->first;
            if (!key.endsWith(QLatin1Char('*')))
                continue;
            const QString prefix = key.chopped(1);
            if (path.startsWith(prefix) && prefix.size() > bestLength) {
                chosen = it;
                bestLength = prefix.size();
            }
        }
    }
    if (chosen == faults.end())
        chosen = faults.find(QString());
    if (chosen == faults.end())
        return std::nullopt;
    // Copied first, since erasing the entry destroys it. A count of 2 serves two requests; a
    // negative count is never reduced.
    const Fault fault = chosen->second.fault;
    if (chosen->second.remaining > 0 && --chosen->second.remaining == 0)
        faults.erase(chosen);
    return fault;
}

quint64 SimState::addLogEntry(LogEntry entry)
{
    std::lock_guard lock(mutex);
    entry.id = nextLogId++;
    log.push_back(std::move(entry));
    return log.back().id;
}

void SimState::updateLogEntry(quint64 id, const std::function<void(LogEntry&)>& change)
{
    std::lock_guard lock(mutex);
    // Recent entries are the ones still changing, so search from the back.
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        if (it->id == id) {
            // The callback runs with the mutex held, and std::mutex is not recursive, so it must
            // not call back into this state.
            change(*it);
            return;
        }
        // Ids rise through the log, so everything further forward is smaller still.
        if (it->id < id)
            return; // cleared meanwhile
    }
}

} // namespace qvsim
