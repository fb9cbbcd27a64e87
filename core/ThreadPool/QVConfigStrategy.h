#pragma once

#include <QString>
#include <QVariantMap>

#include <vector>

// How a request pool sizes itself: how many requests one worker may hold, whether a full worker may pre-empt
// an older request, and how many workers to add or stop for a load. Immutable after construction.
class QVConfigStrategy {
public:
    // Reads "MAX_REQ_PER_THREAD", "REQ_CIELING", "NUMBER_ROWS", "NUMBER_COLS", "DISTRIB_ARRAY", "PRE_EMPT_REQ".
    // minimumWorkers: the pool's starting worker count; a table maximum below it (or a zero/negative
    // requests-per-worker, as an empty or missing file gives) is raised so the pool can always run.
    explicit QVConfigStrategy(const QVariantMap& strategy, int minimumWorkers = 1, const QString& name = {});

    // Reads the strategy file <resources>/Application Support/<name>; a missing or unreadable file gives the
    // all-zero strategy, which is then raised as above (and logged once).
    static QVConfigStrategy fromResource(const QString& name, int minimumWorkers);

    int maxRequestPerThread() const { return m_MaxRequestPerThread; }
    bool requestsOneTooMany(int n) const { return n >= m_MaxRequestPerThread; }
    bool canExistingReqBePreempted() const { return m_PreemptReq; }
    int requestCieling() const { return m_RequestCieling; }
    // Column 0 of the row: the most workers the pool may have at that load.
    int maxThreadsForRow(int row) const;

    // Workers to add (> 0) or stop (< 0) for T workers holding/queueing a total load L. The idle count is
    // accepted and does not change the answer.
    int accountOfThreadsWithTotalThreadsAndLazyThreadsAndAvgRequests(int totalThreads, int lazyThreads, int load) const;

    int rows() const { return mRows; }
    int cols() const { return mCols; }
    int tableValue(int row, int col) const;

private:
    int mRows = 0;
    int mCols = 0;
    std::vector<int> m_Array; // rows x cols, row-major; missing elements are 0
    bool m_PreemptReq = false;
    int m_MaxRequestPerThread = 0;
    int m_RequestCieling = 0;
};
