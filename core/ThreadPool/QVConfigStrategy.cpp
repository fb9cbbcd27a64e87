/*
 * Turns a property map into limits for a pool of workers and computes how many workers to add or
 * stop for a load. The constructor reads the limits and a row-major table, enlarges the table if
 * needed, then raises values that are too small; fromResource feeds it a map read from a file. The
 * sizing calculation relies on those repairs, since it divides by the requests-per-worker value
 * and takes its maximum from column 0 of row 0 or 1.
 */
#include "core/ThreadPool/QVConfigStrategy.h"

#include "platform/AppPaths.h"
#include "platform/PropertyList.h"
#include "platform/TextValue.h"

#include <QLoggingCategory>

#include <algorithm>
#include <climits>

namespace {
Q_LOGGING_CATEGORY(lcStrategy, "quorvel.strategy")

int clampToInt(long long v)
{
    // Saturates instead of wrapping: 3000000000 becomes 2147483647.
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// The place of a table cell in the row-major array; row and col are never negative.
std::size_t cellIndex(int row, int col, int cols)
{
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(col);
}
} // namespace

QVConfigStrategy::QVConfigStrategy(const QVariantMap& strategy, int minimumWorkers, const QString& name)
{
    m_MaxRequestPerThread = clampToInt(TextValue::intValue(strategy.value(QStringLiteral("MAX_REQ_PER_THREAD"))));
    m_RequestCieling = clampToInt(TextValue::intValue(strategy.value(QStringLiteral("REQ_CIELING"))));
    // Bounding both dimensions keeps the allocation below to at most 1024 x 1024 cells; negative
    // sizes become 0.
    mRows = std::clamp(clampToInt(TextValue::intValue(strategy.value(QStringLiteral("NUMBER_ROWS")))), 0, 1024);
    mCols = std::clamp(clampToInt(TextValue::intValue(strategy.value(QStringLiteral("NUMBER_COLS")))), 0, 1024);
    m_PreemptReq = strategy.value(QStringLiteral("PRE_EMPT_REQ")).toBool();

    const QVariantList distribution = strategy.value(QStringLiteral("DISTRIB_ARRAY")).toList();
    m_Array.assign(static_cast<std::size_t>(mRows) * static_cast<std::size_t>(mCols), 0);
    for (std::size_t i = 0; i < m_Array.size() && i < static_cast<std::size_t>(distribution.size()); ++i)
        m_Array[i] = clampToInt(TextValue::intValue(distribution.at(static_cast<qsizetype>(i))));

    // The decisions read column 0 of rows 0 and 1; make sure both exist.
    if (mRows < 2 || mCols < 1) {
        // A 1x3 table becomes 2x3: row 0 keeps its values and row 1 starts as zeros. mRows and
        // mCols change only after the copy, which still indexes the old layout.
        const int newRows = std::max(mRows, 2);
        const int newCols = std::max(mCols, 1);
        std::vector<int> grown(static_cast<std::size_t>(newRows) * static_cast<std::size_t>(newCols), 0);
        for (int r = 0; r < mRows; ++r)
            for (int c = 0; c < mCols; ++c)
                grown[cellIndex(r, c, newCols)] = m_Array[cellIndex(r, c, mCols)];
        m_Array.swap(grown);
        mRows = newRows;
        mCols = newCols;
    }

    // A zero or negative requests-per-worker would divide by zero and make every worker "full"; a maximum below
    // the starting worker count would stop workers the pool needs. Raise both and say so once.
    bool clamped = false;
    if (m_MaxRequestPerThread < 1) {
        m_MaxRequestPerThread = 1;
        clamped = true;
    }
    minimumWorkers = std::max(minimumWorkers, 1);
    // Only column 0 is raised, because maxThreadsForRow reads no other.
    for (int row = 0; row < 2; ++row) {
        int& max = m_Array[cellIndex(row, 0, mCols)];
        if (max < minimumWorkers) {
            max = minimumWorkers;
            clamped = true;
        }
    }
    if (clamped)
        qCWarning(lcStrategy).noquote() << "request pool strategy"
                                        << (name.isEmpty() ? QStringLiteral("(inline)") : name)
                                        << "has zero or too small values; using at least 1 request per worker and"
                                        << minimumWorkers << "worker(s)";
}

QVConfigStrategy QVConfigStrategy::fromResource(const QString& name, int minimumWorkers)
{
    const QString path = AppPaths::resourcesDir() + QStringLiteral("/Application Support/") + name;
    const PropertyList::ReadResult result = PropertyList::readFile(path);
    if (!result.ok())
        qCWarning(lcStrategy).noquote() << "cannot read request pool strategy:" << result.error;
    return QVConfigStrategy(result.value.toMap(), minimumWorkers, name);
}

int QVConfigStrategy::tableValue(int row, int col) const
{
    if (row < 0 || col < 0 || row >= mRows || col >= mCols)
        return 0;
    return m_Array[cellIndex(row, col, mCols)];
}

int QVConfigStrategy::maxThreadsForRow(int row) const
{
    return tableValue(row, 0);
}

int QVConfigStrategy::accountOfThreadsWithTotalThreadsAndLazyThreadsAndAvgRequests(
    int totalThreads, int lazyThreads, int load) const
{
    Q_UNUSED(lazyThreads);
    // The product of two ints always fits in 64 bits, so m * t cannot overflow.
    const long long m = m_MaxRequestPerThread;
    const long long t = totalThreads;
    const long long l = load;
    // A load equal to the ceiling already uses row 1.
    const int row = m_RequestCieling > load ? 0 : 1;
    const long long max = maxThreadsForRow(row);

    if (m * t < l) {
        const long long excess = l - m * t;
        // Rounds down but adds at least one: with m = 4, t = 2 and load 17, the excess is 9 and
        // want is 2, then capped by the room left under max.
        const long long want = std::max<long long>(excess / m, 1);
        const long long can = max - t;
        // More workers than this row allows already: neither add nor stop.
        if (can <= 0)
            return 0;
        return clampToInt(std::min(want, can));
    }
    if (m * t > l) {
        // Rounding down keeps enough capacity: with m = 4, t = 5 and load 9, k is 11 / 4 = 2, and
        // the three workers left can hold 12. At load 0, k equals t, so four stop.
        const long long k = (m * t - l) / m;
        if (k >= t)
            return clampToInt(-(t - 1)); // never stop the last worker
        return clampToInt(-k);
    }
    // Reached only when capacity equals load exactly.
    return 0;
}
