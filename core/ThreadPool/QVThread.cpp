#include "core/ThreadPool/QVThread.h"

#include "core/ThreadPool/QVThreadPool.h"
#include "core/contract/QVDelegate.h"
#include "core/contract/QVError.h"
#include "core/contract/QVPluginContract.h"

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(lcWorker, "quorvel.pool.worker")

std::atomic<int> gWorkersMade { 0 };
thread_local QVThread* tCurrentWorker = nullptr;

// A thread whose body is the worker's, and which lets that body run the thread's own event loop.
class QVWorkerThread final : public QThread {
public:
    explicit QVWorkerThread(std::function<void()> body)
        : mBody(std::move(body))
    {
    }
    int runLoop() { return exec(); }

protected:
    void run() override { mBody(); }

private:
    std::function<void()> mBody;
};
} // namespace

// Lives on the worker thread; other threads reach the worker through queued calls to it. The calls are made
// by name and carry no data: what they act on is handed over under the worker's own locks.
class QVThreadContext : public QObject {
    Q_OBJECT
public:
    explicit QVThreadContext(QVThread* worker)
        : mWorker(worker)
    {
    }

    Q_INVOKABLE void performPosted() { mWorker->performPosted(); }
    Q_INVOKABLE void runPosted() { mWorker->runPosted(); }

private:
    QVThread* const mWorker;
};

QVThread::QVThread(QVThreadPool* pool)
    : mPool(pool)
    , mNum(++gWorkersMade)
{
    mThread = new QVWorkerThread([this] { working(); });
    mThread->setObjectName(QStringLiteral("QVThread %1").arg(mNum));
    mContext = new QVThreadContext(this);
    mContext->moveToThread(mThread);
}

QVThread::~QVThread()
{
    if (QThread::currentThread() == mThread) {
        // Only the pool's own bookkeeping holds workers, and it lets go of them after their threads ended.
        qCCritical(lcWorker) << "worker" << mNum << "destroyed on its own thread; leaving its thread object";
        return;
    }
    stop();
    join();
    delete mContext;
    delete mThread;
}

QVThread* QVThread::current()
{
    return tCurrentWorker;
}

QThread* QVThread::thread() const
{
    return mThread;
}

void QVThread::run()
{
    mThread->start();
}

void QVThread::stop()
{
    mStopped.store(true);
    mThread->quit();
}

void QVThread::join()
{
    if (QThread::currentThread() == mThread)
        return;
    mThread->wait();
    // The worker's last act is to take this lock; taking it here orders everything it did before what the
    // caller does next (the thread's end alone is not visible to race checkers).
    std::lock_guard lock(mPostLock);
}

bool QVThread::isFinished() const
{
    return mThread->isFinished();
}

void QVThread::working()
{
    tCurrentWorker = this;

    QTimer lookTimer;
    lookTimer.setInterval(kLookIntervalMs);
    QObject::connect(&lookTimer, &QTimer::timeout, mContext, [this] { look(); });
    mLookTimer = &lookTimer;

    QMetaObject::Connection blockConnection;
    QMetaObject::Connection awakeConnection;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        blockConnection = QObject::connect(
            dispatcher, &QAbstractEventDispatcher::aboutToBlock, mContext, [this] { aboutToBlock(); },
            Qt::DirectConnection);
        awakeConnection = QObject::connect(
            dispatcher, &QAbstractEventDispatcher::awake, mContext, [this] { mWaiting.store(false); },
            Qt::DirectConnection);
    }
    mLoopKnown.store(true);

    // A new worker takes what is already queued before its loop first sleeps.
    mPool->processNextRequest(this);
    if (!mStopped.load())
        static_cast<QVWorkerThread*>(mThread)->runLoop();

    mLoopKnown.store(false);
    mWaiting.store(false);
    QObject::disconnect(blockConnection);
    QObject::disconnect(awakeConnection);
    lookTimer.stop();
    mLookTimer = nullptr;

    // Whatever is still held is released here, on the thread its delegate's Qt objects belong to.
    std::vector<QVRequestPtr> held;
    {
        std::lock_guard lock(m_LoopRegion);
        held.swap(m_Requests);
        mHeldCount.store(0);
    }
    held.clear();
    delete mNetworkAccessManager;
    mNetworkAccessManager = nullptr;

    // Functions handed over before the end still run, here.
    std::vector<std::function<void()>> leftovers;
    {
        std::lock_guard lock(mPostLock);
        mAcceptingPosts = false;
        leftovers.swap(mPosted);
    }
    for (auto& fn : leftovers)
        fn();
    leftovers.clear();

    tCurrentWorker = nullptr;
    std::lock_guard lock(mPostLock); // see join()
}

bool QVThread::wakeup()
{
    if (mStopped.load())
        return false;
    if (mPerformPending.exchange(true))
        return true;
    std::lock_guard lock(mPostLock);
    if (!mAcceptingPosts) {
        mPerformPending.store(false);
        return false;
    }
    QMetaObject::invokeMethod(mContext, "performPosted", Qt::QueuedConnection);
    return true;
}

void QVThread::performPosted()
{
    // Cleared before the look, so a request queued during it wakes the worker again.
    mPerformPending.store(false);
    mPool->processNextRequest(this);
}

bool QVThread::post(std::function<void()> fn)
{
    std::lock_guard lock(mPostLock);
    if (!mAcceptingPosts)
        return false;
    mPosted.push_back(std::move(fn));
    if (!mRunPostedScheduled) {
        mRunPostedScheduled = true;
        QMetaObject::invokeMethod(mContext, "runPosted", Qt::QueuedConnection);
    }
    return true;
}

void QVThread::runPosted()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mPostLock);
        batch.swap(mPosted);
        mRunPostedScheduled = false;
    }
    for (auto& fn : batch)
        fn();
}

void QVThread::look()
{
    const int held = requestsBeingProcessed();
    if (held == 0 && mLookTimer)
        mLookTimer->stop();
    // A place may have freed since the last take: the queue must not wait for the idle timer.
    if (mPool->queuedRequestCount() > 0 && !mPool->strategy().requestsOneTooMany(held))
        mPool->processNextRequest(this);
}

void QVThread::aboutToBlock()
{
    // Before sleeping, a request that finished in what the loop just handled is let go of now rather than at the
    // next tick: what it holds (its delegate, and through that whoever asked) goes on this thread while the
    // worker has nothing else to do, and its place counts as free. When work is queued, the freed places are
    // filled here and now: a wake-up would start them only after one more pass of the loop, and for that long
    // the transfers the worker could have under way are fewer than its strategy allows.
    if (!mStopped.load() && mHeldCount.load() > 0 && holdsFinishedRequest()) {
        const int held = requestsBeingProcessed();
        if (mPool->queuedRequestCount() > 0 && !mPool->strategy().requestsOneTooMany(held))
            mPool->processNextRequest(this);
    }
    mWaiting.store(true);
}

bool QVThread::holdsFinishedRequest() const
{
    std::lock_guard lock(m_LoopRegion);
    for (const QVRequestPtr& request : m_Requests) {
        if (request->progressOfTheRequest() == 1.0)
            return true;
    }
    return false;
}

std::vector<QVRequestPtr> QVThread::dropFinishedLocked(int* remaining)
{
    std::vector<QVRequestPtr> dropped;
    // In place, in order of start: most looks drop nothing and so allocate nothing.
    auto kept = m_Requests.begin();
    for (auto it = m_Requests.begin(); it != m_Requests.end(); ++it) {
        // Exactly 1.0: a delegate at 0.999 is still working.
        if ((*it)->progressOfTheRequest() == 1.0) {
            dropped.push_back(std::move(*it));
        } else {
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
    }
    m_Requests.erase(kept, m_Requests.end());
    mHeldCount.store(static_cast<int>(m_Requests.size()));
    *remaining = static_cast<int>(m_Requests.size());
    return dropped;
}

void QVThread::releaseOnWorker(std::vector<QVRequestPtr> dropped)
{
    if (dropped.empty() || current() == this)
        return;
    // If the worker has ended, they are released here after all.
    post([released = std::move(dropped)]() mutable { released.clear(); });
}

int QVThread::requestsBeingProcessed()
{
    int remaining = 0;
    std::vector<QVRequestPtr> dropped;
    {
        std::lock_guard lock(m_LoopRegion);
        dropped = dropFinishedLocked(&remaining);
    }
    releaseOnWorker(std::move(dropped));
    return remaining;
}

bool QVThread::possiblypreEmptPastRequests()
{
    std::shared_ptr<QVRequestProtocol> victim;
    {
        std::lock_guard lock(m_LoopRegion);
        for (const QVRequestPtr& request : m_Requests) {
            if (request->progressOfTheRequest() < 0.8) {
                victim = request->delegate();
                break;
            }
        }
    }
    if (!victim)
        return false;
    // Outside the lock: plug-in code.
    victim->unexecuteRequest();
    return true;
}

void QVThread::processRequest(const QVRequestPtr& request)
{
    if (!request)
        return;
    request->clearQueued();
    const std::shared_ptr<QVRequestProtocol> runner = request->delegate();
    if (!runner) {
        // Nothing can run it (no plug-in serves its site or type): it ends now instead of holding a place,
        // and whoever waits for it hears that it failed.
        if (const QVRequestInfoPtr& info = request->requestInfo()) {
            if (const std::shared_ptr<QVDelegate> responder = info->responder())
                responder->didErrorOccuredRequest(
                    QVError::pluginError(QVContract::kErrorURLNotFound), request->requestType());
        }
        return;
    }
    {
        std::lock_guard lock(m_LoopRegion);
        m_Requests.push_back(request);
        mHeldCount.store(static_cast<int>(m_Requests.size()));
    }
    mLastStart.store(mPool->nextStart());
    if (mLookTimer && !mLookTimer->isActive())
        mLookTimer->start();
    runner->executeRequest();
}

std::vector<QVRequestPtr> QVThread::requests() const
{
    std::lock_guard lock(m_LoopRegion);
    return m_Requests;
}

bool QVThread::tryStop()
{
    std::vector<QVRequestPtr> dropped;
    {
        std::lock_guard lock(m_LoopRegion);
        if (mStopped.load() || !mLoopKnown.load() || mTakeDepth > 0)
            return false;
        int remaining = 0;
        dropped = dropFinishedLocked(&remaining);
        // Under the lock: a take that starts after this sees the worker stopped and takes nothing.
        if (remaining == 0)
            mStopped.store(true);
    }
    releaseOnWorker(std::move(dropped));
    if (!mStopped.load())
        return false;
    mThread->quit();
    return true;
}

bool QVThread::enterTake()
{
    std::lock_guard lock(m_LoopRegion);
    if (mStopped.load())
        return false;
    ++mTakeDepth;
    mWaiting.store(false);
    return true;
}

void QVThread::leaveTake()
{
    std::lock_guard lock(m_LoopRegion);
    --mTakeDepth;
}

QNetworkAccessManager* QVThread::networkAccessManager()
{
    if (current() != this) {
        qCWarning(lcWorker) << "a worker's network manager is only for requests running on that worker";
        return nullptr;
    }
    if (!mNetworkAccessManager) {
        mNetworkAccessManager = new QNetworkAccessManager();
        // Qt waits for ever by default; a stalled site must end as "timed out".
        mNetworkAccessManager->setTransferTimeout(kTransferTimeoutMs);
        mNetworkAccessManager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return mNetworkAccessManager;
}

#include "QVThread.moc"
