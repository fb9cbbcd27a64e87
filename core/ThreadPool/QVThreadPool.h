#pragma once

#include "core/QVRequest.h"
#include "core/ThreadPool/QVConfigStrategy.h"
#include "core/ThreadPool/QVTSMutableArray.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QVThread;

// A request pool: a first-in first-out queue of requests, a set of event-loop workers and a sizing strategy.
// Workers take requests from the head; a full worker leaves the head where it is (or, where the strategy
// allows it, takes it and pre-empts an older request of its own); the owner rebalances the workers on the idle timer.
//
// Threads: addRequestToPool from any thread; onIdleTasks, trykillThreads and the other rebalancing calls from
// the main thread; processNextRequest on the worker's own thread. The program never destroys its pools; it shuts
// them down when its event loop has ended, and tests shut theirs down (shutdown, or the destructor). Neither may
// happen on one of the pool's workers.
class QVThreadPool {
public:
    explicit QVThreadPool(std::shared_ptr<const QVConfigStrategy> strategy);
    explicit QVThreadPool(const QVConfigStrategy& strategy);
    ~QVThreadPool();
    QVThreadPool(const QVThreadPool&) = delete;
    QVThreadPool& operator=(const QVThreadPool&) = delete;

    // Appends the request to the queue and wakes a worker for it: the waiting worker with room that started a
    // request last (its caches and connections are the warmest), or every worker when none waits with room.
    // Refused (false): a null request, a request that already waits in a queue (one delegate must not run twice
    // at once), or a pool that was shut down.
    bool addRequestToPool(const QVRequestPtr& request);

    void createThread();
    int createThreads(int n);

    // Takes requests for the worker until the queue is empty or the worker is full (worker thread only).
    // Answers whether it started at least one.
    bool processNextRequest(QVThread* worker);

    // Stops the worker when it holds no unfinished request and is not taking one.
    bool trykillThread(const std::shared_ptr<QVThread>& worker);
    // For every worker r = its requestsBeingProcessed; idle counts the waiting ones holding fewer than m,
    // running is the sum of r.
    void getLazyThreadsAndAvgRequestsWithMaxRequestPerThread(int& idle, int& running, int m);
    // Stops up to k waiting, empty workers, in order of creation; never the last one.
    void trykillThreads(int k);
    // Rebalancing, on the idle timer: sizes the pool for its load and wakes workers for what is queued.
    void onIdleTasks();

    // Ends every worker and waits for it (tests and tear-down). Queued requests are let go.
    void shutdown();

    const QVConfigStrategy& strategy() const { return *m_PoolThinkTank; }
    std::size_t queuedRequestCount() const { return m_RequestQueue.count(); }
    std::vector<QVRequestPtr> queuedRequests() const { return m_RequestQueue.objectEnumerator(); }
    std::size_t threadCount() const { return m_Threads.count(); }
    std::vector<std::shared_ptr<QVThread>> threads() const { return m_Threads.objectEnumerator(); }
    // The pool's count of request starts, one more on each call (workers stamp their starts with it).
    std::uint64_t nextStart() { return ++mStarts; }

private:
    // Wakes every running worker that holds fewer than maxHeld requests (all when maxHeld < 0).
    void wakeWorkers(int maxHeld);
    // Wakes the waiting worker with room that started a request last; false when there is none.
    bool wakeOneWorker();
    // Lets go of stopped workers whose threads have ended; with wait, waits for them first.
    void reapStoppedThreads(bool wait);

    QVTSMutableArray<QVThread> m_Threads; // in order of creation
    QVTSMutableArray<QVRequest> m_RequestQueue; // new requests at the end, workers take the first
    std::shared_ptr<const QVConfigStrategy> m_PoolThinkTank;

    std::mutex mStoppedLock; // guards mStoppedThreads
    std::vector<std::shared_ptr<QVThread>> mStoppedThreads; // stopped, until their threads have ended
    std::atomic<bool> mShutDown { false };
    std::atomic<std::uint64_t> mStarts { 0 };
};
