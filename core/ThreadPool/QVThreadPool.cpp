#include "core/ThreadPool/QVThreadPool.h"

#include "core/ThreadPool/QVThread.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcPool, "quorvel.pool")

// Keeps a worker marked as taking for the length of one take, whatever leaves it.
class TakeScope {
public:
    explicit TakeScope(QVThread* worker)
        : mWorker(worker)
        , mEntered(worker->enterTake())
    {
    }
    ~TakeScope()
    {
        if (mEntered)
            mWorker->leaveTake();
    }
    TakeScope(const TakeScope&) = delete;
    TakeScope& operator=(const TakeScope&) = delete;
    bool entered() const { return mEntered; }

private:
    QVThread* const mWorker;
    const bool mEntered;
};
} // namespace

QVThreadPool::QVThreadPool(std::shared_ptr<const QVConfigStrategy> strategy)
    : m_PoolThinkTank(strategy ? std::move(strategy) : std::make_shared<const QVConfigStrategy>(QVariantMap()))
{
}

QVThreadPool::QVThreadPool(const QVConfigStrategy& strategy)
    : QVThreadPool(std::make_shared<const QVConfigStrategy>(strategy))
{
}

QVThreadPool::~QVThreadPool()
{
    shutdown();
}

bool QVThreadPool::addRequestToPool(const QVRequestPtr& request)
{
    if (!request) {
        qCWarning(lcPool) << "a null request cannot be queued";
        return false;
    }
    if (mShutDown.load())
        return false;
    if (!request->markQueued()) {
        qCWarning(lcPool) << "request of type" << request->requestType()
                          << "already waits in a queue; not queued twice";
        return false;
    }
    m_RequestQueue.addObject(request);
    // One look takes the request; a second worker woken for it only finds the queue empty.
    if (!wakeOneWorker())
        wakeWorkers(-1);
    return true;
}

void QVThreadPool::createThread()
{
    if (mShutDown.load())
        return;
    auto worker = std::make_shared<QVThread>(this);
    m_Threads.addObject(worker);
    worker->run();
}

int QVThreadPool::createThreads(int n)
{
    for (int i = 0; i < n; ++i)
        createThread();
    return n;
}

bool QVThreadPool::processNextRequest(QVThread* worker)
{
    if (!worker || QVThread::current() != worker) {
        qCWarning(lcPool) << "requests are taken only on the taking worker's own thread";
        return false;
    }
    // While the scope lives the worker cannot be stopped, so a request taken here is always listed and run.
    TakeScope scope(worker);
    if (!scope.entered())
        return false;

    const QVConfigStrategy& strategy = *m_PoolThinkTank;
    bool started = false;
    while (m_RequestQueue.count() > 0) {
        // Counted before the take: only this thread adds to the worker's list, so the count can only fall
        // until the take, and the full-worker decision needs no delegate code under the queue's lock.
        const int held = worker->requestsBeingProcessed();
        const bool full = strategy.requestsOneTooMany(held);
        if (full && !strategy.canExistingReqBePreempted()) {
            // The queue is left as it is, so the order of starts stays the order of queueing. This worker may
            // have been the only one woken for the head: the others with room look instead.
            wakeWorkers(strategy.maxRequestPerThread());
            break;
        }
        // One step under the queue's own lock: each request goes to one worker.
        const QVRequestPtr request = m_RequestQueue.takeFirstObject();
        if (!request)
            break;
        if (full)
            worker->possiblypreEmptPastRequests(); // the new request starts whatever this answers
        worker->processRequest(request);
        started = true;
    }
    return started;
}

bool QVThreadPool::trykillThread(const std::shared_ptr<QVThread>& worker)
{
    if (!worker || !worker->tryStop())
        return false;
    m_Threads.removeObject(worker);
    // Kept until its thread has ended: the last reference must not be let go on the worker itself.
    std::lock_guard lock(mStoppedLock);
    mStoppedThreads.push_back(worker);
    return true;
}

void QVThreadPool::getLazyThreadsAndAvgRequestsWithMaxRequestPerThread(int& idle, int& running, int m)
{
    idle = 0;
    running = 0;
    for (const std::shared_ptr<QVThread>& worker : m_Threads.objectEnumerator()) {
        const int held = worker->requestsBeingProcessed();
        if (worker->isWaiting() && held < m)
            ++idle;
        running += held;
    }
}

void QVThreadPool::trykillThreads(int k)
{
    const std::vector<std::shared_ptr<QVThread>> workers = m_Threads.objectEnumerator();
    std::size_t alive = workers.size();
    for (const std::shared_ptr<QVThread>& worker : workers) {
        // The last worker stays, whatever was asked: a pool without workers never runs its queue.
        if (k <= 0 || alive <= 1)
            break;
        if (worker->isWaiting() && trykillThread(worker)) {
            --k;
            --alive;
        }
    }
}

void QVThreadPool::onIdleTasks()
{
    if (mShutDown.load())
        return;
    reapStoppedThreads(false);

    const QVConfigStrategy& strategy = *m_PoolThinkTank;
    const int m = strategy.maxRequestPerThread();
    int idle = 0;
    int running = 0;
    getLazyThreadsAndAvgRequestsWithMaxRequestPerThread(idle, running, m);
    const int load = static_cast<int>(m_RequestQueue.count()) + running;
    const int total = static_cast<int>(m_Threads.count());
    const int delta = strategy.accountOfThreadsWithTotalThreadsAndLazyThreadsAndAvgRequests(total, idle, load);
    if (delta < 0)
        trykillThreads(-delta);
    else if (delta > 0 && m_RequestQueue.count() > 0)
        createThreads(delta);
    if (m_RequestQueue.count() > 0)
        wakeWorkers(m);
}

bool QVThreadPool::wakeOneWorker()
{
    const QVConfigStrategy& strategy = *m_PoolThinkTank;
    std::shared_ptr<QVThread> chosen;
    for (const std::shared_ptr<QVThread>& worker : m_Threads.objectEnumerator()) {
        if (!worker->isWaiting() || worker->isStopped() || strategy.requestsOneTooMany(worker->heldRequestCount()))
            continue;
        if (!chosen || worker->lastStart() > chosen->lastStart())
            chosen = worker;
    }
    return chosen && chosen->wakeup();
}

void QVThreadPool::wakeWorkers(int maxHeld)
{
    // Every worker with room looks at the queue; the queue's lock makes sure each request goes to one of them.
    // Waking them all (not one) lets another worker take what a full one left at the head.
    for (const std::shared_ptr<QVThread>& worker : m_Threads.objectEnumerator()) {
        if (maxHeld >= 0 && worker->heldRequestCount() >= maxHeld)
            continue;
        worker->wakeup();
    }
}

void QVThreadPool::reapStoppedThreads(bool wait)
{
    std::vector<std::shared_ptr<QVThread>> ended;
    {
        std::lock_guard lock(mStoppedLock);
        auto it = std::stable_partition(mStoppedThreads.begin(), mStoppedThreads.end(),
            [wait](const std::shared_ptr<QVThread>& w) { return !wait && !w->isFinished(); });
        ended.assign(std::make_move_iterator(it), std::make_move_iterator(mStoppedThreads.end()));
        mStoppedThreads.erase(it, mStoppedThreads.end());
    }
    for (const std::shared_ptr<QVThread>& worker : ended)
        worker->join();
}

void QVThreadPool::shutdown()
{
    if (QVThread* self = QVThread::current(); self && self->pool() == this) {
        qCCritical(lcPool) << "a pool cannot be shut down from one of its own workers";
        return;
    }
    mShutDown.store(true);
    const std::vector<std::shared_ptr<QVThread>> workers = m_Threads.objectEnumerator();
    m_Threads.removeAllObjects();
    for (const std::shared_ptr<QVThread>& worker : workers)
        worker->stop();
    for (const std::shared_ptr<QVThread>& worker : workers)
        worker->join();
    reapStoppedThreads(true);

    const std::vector<QVRequestPtr> queued = m_RequestQueue.objectEnumerator();
    m_RequestQueue.removeAllObjects();
    for (const QVRequestPtr& request : queued)
        request->clearQueued();
}
