#pragma once

#include "core/QVRequest.h"

#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
class QThread;
class QTimer;
QT_END_NAMESPACE

class QVThreadPool;
class QVThreadContext;

// One worker of a request pool: a thread running its own event loop. A request runs on it from its delegate's
// executeRequest until the delegate reports progress exactly 1.0; the web transfers a delegate starts there
// complete on this loop, so one worker serves several requests at once.
//
// Threads: run, stop, isWaiting, wakeup, post, requestsBeingProcessed and the accessors may be called from any
// thread; processRequest, possiblypreEmptPastRequests and networkAccessManager only on the worker's own thread.
// No lock of the worker is held while plug-in code runs (executeRequest, unexecuteRequest, destructors), so a
// delegate may queue requests from its callbacks. Progress is read under the worker lock: delegates keep it in
// an atomic (see QVRequestProtocol).
class QVThread {
public:
    explicit QVThread(QVThreadPool* pool);
    ~QVThread();
    QVThread(const QVThread&) = delete;
    QVThread& operator=(const QVThread&) = delete;

    // The worker the calling thread is, or nullptr off the pools' threads.
    static QVThread* current();

    // Starts the thread. Once its loop runs, the worker takes what is queued on its pool.
    void run();
    // Asks the loop to end; the thread then finishes. Safe from any thread.
    void stop();
    // Waits for the thread to finish (never call on the worker itself).
    void join();
    bool isFinished() const;

    // Whether the loop sleeps waiting for input (false before the loop is known).
    bool isWaiting() const { return mLoopKnown.load() && mWaiting.load(); }
    // Wakes the loop and has it look at the pool's queue. Coalesced: many calls before the worker gets to it
    // make one look. Lock-free towards the worker, so any thread may call it while holding its own locks.
    // Answers whether a look is coming (false once the worker is stopped or ended).
    bool wakeup();

    // Drops every request whose delegate reports exactly 1.0 and answers how many remain. Dropped requests
    // are released on the worker's thread, where their delegates' Qt objects live.
    int requestsBeingProcessed();
    // Calls unexecuteRequest on the first held request whose progress is below 0.8; at most one per call.
    bool possiblypreEmptPastRequests();
    // Lists the request and runs it on this thread (worker thread only). A request that nothing can run
    // ends here: it is not listed and its responder, if any, hears "URL Not Found".
    void processRequest(const QVRequestPtr& request);

    // Runs fn on the worker's thread later. Answers false (and drops fn) once the worker has ended.
    bool post(std::function<void()> fn);

    // The worker's own network manager, made on first use on this thread (worker thread only): a transfer
    // time-out of 60 s and no redirect to a less safe scheme.
    QNetworkAccessManager* networkAccessManager();

    int num() const { return mNum; }
    QVThreadPool* pool() const { return mPool; }
    QThread* thread() const;
    bool isStopped() const { return mStopped.load(); }
    int heldRequestCount() const { return mHeldCount.load(); } // as of the last change to the list
    // When the worker last started a request, on its pool's count of starts (0: never).
    std::uint64_t lastStart() const { return mLastStart.load(); }
    std::vector<QVRequestPtr> requests() const; // a snapshot, for tests and diagnostics

    // Pool side of the stop: refuses while the worker is taking or running a request's start, or holds an
    // unfinished request; else marks the worker stopped, so it never takes another request, and ends its loop.
    bool tryStop();
    // Pool side of taking: false once stopped. Every take runs between enterTake and leaveTake, so a stop can
    // never come between the pop of a request and its listing.
    bool enterTake();
    void leaveTake();

    // Transfer time-out of the worker's network manager.
    static constexpr int kTransferTimeoutMs = 60000;
    // How often a worker that holds requests looks at them by itself.
    static constexpr int kLookIntervalMs = 250;

private:
    friend class QVThreadContext;

    void working(); // the thread's body
    void performPosted(); // a wakeup arrived
    void runPosted(); // functions handed over by post()
    void look(); // the worker's own look at its list
    void aboutToBlock(); // the loop is about to sleep
    bool holdsFinishedRequest() const;
    std::vector<QVRequestPtr> dropFinishedLocked(int* remaining);
    void releaseOnWorker(std::vector<QVRequestPtr> dropped);

    QVThreadPool* const mPool;
    const int mNum;
    QThread* mThread = nullptr; // owned; made in the constructor, deleted after the thread ended
    QVThreadContext* mContext = nullptr; // owned; lives on the worker thread, target of queued calls

    mutable std::recursive_mutex m_LoopRegion; // guards m_Requests and mTakeDepth
    std::vector<QVRequestPtr> m_Requests; // started and not yet dropped, in order of start
    int mTakeDepth = 0;
    std::atomic<int> mHeldCount { 0 }; // m_Requests.size(), for cheap looks without the lock

    std::atomic<bool> mLoopKnown { false };
    std::atomic<bool> mWaiting { false };
    std::atomic<bool> mStopped { false };
    std::atomic<bool> mPerformPending { false };
    std::atomic<std::uint64_t> mLastStart { 0 };

    std::mutex mPostLock; // guards the three below; a leaf lock
    std::vector<std::function<void()>> mPosted;
    bool mRunPostedScheduled = false;
    bool mAcceptingPosts = true;

    // Worker thread only.
    QTimer* mLookTimer = nullptr;
    QNetworkAccessManager* mNetworkAccessManager = nullptr;
};
