#pragma once

#include "core/QVRequest.h"

#include <QString>

#include <memory>
#include <mutex>

class QVConfigStrategy;
class QVThreadPool;

// The conversion controller: owns the conversion pool and runs every conversion request (type 5) on it through
// a QVConversionProxy.
//
// Threads: addConversionRequestToThreadPool from any thread (the media item asks on the main thread);
// onIdleEvent on the main thread. The pool is made on the first conversion.
class QVConversion {
public:
    // The program's one controller, made on first use. It lives until the process ends.
    static QVConversion& conversionController();

    // A controller of its own (tests). Destroying it shuts its pool down.
    QVConversion() = default;
    ~QVConversion();
    QVConversion(const QVConversion&) = delete;
    QVConversion& operator=(const QVConversion&) = delete;

    // Makes a proxy for the request's dictionary, makes it the request's runner, sets type 5 and queues the
    // request. A request that cannot be queued (already queued, or the pool was shut down) is refused (false);
    // in the second case its conversion delegate hears "Cannot Convert" at once, so no item waits for good.
    bool addConversionRequestToThreadPool(const QVRequestPtr& request);

    // Rebalances the pool (idle timer, main thread); nothing before the first conversion.
    void onIdleEvent();

    // The pool, made on first use with 1 worker.
    std::shared_ptr<QVThreadPool> conversionThreadPool();
    bool hasConversionThreadPool() const;

    // Ends the pool's worker and waits for it (tests, and the program once its event loop has ended).
    void shutdown();

    // The "ConversionConfigStrategy" resource, always with pre-emption off: a pre-empted conversion ends as
    // failed, and a failed conversion makes the media item delete the user's download.
    static QVConfigStrategy conversionStrategy();

    inline static const QString kStrategyName = QStringLiteral("ConversionConfigStrategy");
    static constexpr int kWorkers = 1;

private:
    mutable std::mutex mPoolLock; // guards mConversionThreadPool
    std::shared_ptr<QVThreadPool> mConversionThreadPool;
};
