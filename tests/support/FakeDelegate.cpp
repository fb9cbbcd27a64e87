/*
 * Simulates a request's worker side and records what its responder hears, across threads.
 * executeRequest copies the script under the lock, runs the test's hook, then finishes at once,
 * from the worker's loop or not at all; finish() sends the error or answer to the responder held
 * in the request info and sets progress to 1.0. Hooks and callbacks run with the mutex released,
 * while counters, progress and the cancelled flag are atomics that need no lock. makeFakeRequest
 * ties request, info and delegate together before any of this runs.
 */
#include "FakeDelegate.h"

#include "core/ThreadPool/QVThread.h"

#include <QThread>

namespace qvtest {

// ---- FakeResponder ----

void FakeResponder::record(Call call)
{
    // Thread and worker are read here, on the caller's own thread; pool stays null when the call
    // did not come from a pool worker.
    call.thread = QThread::currentThread();
    call.worker = QVThread::current();
    call.pool = call.worker ? call.worker->pool() : nullptr;
    std::lock_guard lock(mLock);
    mCalls.push_back(std::move(call));
}

void FakeResponder::didStartForRequest(int requestType)
{
    Call call;
    call.kind = Kind::Start;
    call.requestType = requestType;
    record(std::move(call));
}

void FakeResponder::didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType)
{
    Call call;
    call.kind = Kind::End;
    call.data = data;
    call.pendingData = pendingData;
    call.requestType = requestType;
    record(std::move(call));
}

void FakeResponder::didErrorOccuredRequest(const QVError& error, int requestType)
{
    Call call;
    call.kind = Kind::Error;
    call.error = error;
    call.requestType = requestType;
    record(std::move(call));
}

void FakeResponder::setPendingMetaDataType(const QVariant& metaData, int kind)
{
    Call call;
    call.kind = Kind::MetaData;
    call.data = metaData;
    call.pendingData = kind;
    record(std::move(call));
}

std::vector<FakeResponder::Call> FakeResponder::calls() const
{
    // Returns a copy, so a test can walk it while other threads go on recording.
    std::lock_guard lock(mLock);
    return mCalls;
}

std::size_t FakeResponder::count() const
{
    std::lock_guard lock(mLock);
    return mCalls.size();
}

std::size_t FakeResponder::countOf(Kind kind) const
{
    std::lock_guard lock(mLock);
    std::size_t n = 0;
    for (const Call& call : mCalls)
        n += call.kind == kind ? 1 : 0;
    return n;
}

std::optional<FakeResponder::Call> FakeResponder::last() const
{
    std::lock_guard lock(mLock);
    if (mCalls.empty())
        return std::nullopt;
    return mCalls.back();
}

// ---- FakeDelegate ----

FakeDelegate::FakeDelegate(Finish finish, int reportedType)
    : mFinish(finish)
    , mReportedType(reportedType)
{
}

FakeDelegate::~FakeDelegate()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(mLock);
        // The hook is moved out and called after the lock is released, so it can call this
        // object's locking getters without deadlocking on a mutex that is not recursive.
        hook = std::move(mOnDestroyed);
    }
    if (hook)
        hook();
}

void FakeDelegate::setRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    ++mSetRequestInfoCount;
    std::lock_guard lock(mLock);
    mInfo = requestInfo;
}

void FakeDelegate::pauseRequest()
{
    ++mPauseCount;
}

void FakeDelegate::resumeRequest()
{
    ++mResumeCount;
}

void FakeDelegate::cancelRequest()
{
    ++mCancelCount;
    // The flag makes a later finish() silent, and progress still goes to 1.0, so a cancelled
    // request ends without a callback.
    mCancelled.store(true);
    mProgress.store(1.0);
}

void FakeDelegate::executeRequest()
{
    std::function<void(FakeDelegate&)> hook;
    Finish finishMode;
    double running;
    {
        std::lock_guard lock(mLock);
        mExecuteThread = QThread::currentThread();
        mExecuteWorker = QVThread::current();
        hook = mOnExecute;
        finishMode = mFinish;
        running = mProgressWhileRunning;
    }
    // Each execution starts uncancelled: a cancel that came before this point is forgotten, and a
    // delegate run again after a cancel can answer.
    mCancelled.store(false);
    mProgress.store(running);
    // Counted once the running progress is set: a test that waits for the count then reads the progress it set.
    ++mExecuteCount;
    // The hook may call the setters, as the lock is free. setAnswer or setError here affects this
    // run, because finish() reads them later; setFinish affects the next one, because the mode was
    // copied above.
    if (hook)
        hook(*this);

    switch (finishMode) {
    case Finish::OnExecute:
        finish();
        break;
    case Finish::Later:
        // From the worker's loop, as a web transfer's completion would come; off the pools, at once.
        if (QVThread* worker = QVThread::current()) {
            // The weak pointer keeps the queued task from prolonging the delegate's life; if the
            // delegate is gone by then, nothing is answered. When post returns false, control
            // falls through to the direct finish() below, so the request still ends.
            if (worker->post([self = weak_from_this()] {
                    if (const std::shared_ptr<FakeDelegate> delegate = self.lock())
                        delegate->finish();
                }))
                break;
        }
        finish();
        break;
    case Finish::Never:
        break;
    }
}

void FakeDelegate::unexecuteRequest()
{
    ++mUnexecuteCount;
    bool finishes;
    {
        std::lock_guard lock(mLock);
        finishes = mUnexecuteFinishes;
    }
    // With the script set to false, progress stays where it was. mCancelled is left alone either
    // way, so a finish() that comes afterwards still answers.
    if (finishes)
        mProgress.store(1.0); // stopped without a callback
}

void FakeDelegate::finish()
{
    if (!mCancelled.load()) {
        std::shared_ptr<QVDelegate> responder;
        std::optional<QVariant> answer;
        std::optional<QVError> error;
        int pending;
        int type;
        {
            // Everything the callback needs is copied first, so a responder can call back into
            // this delegate, for example to set the next answer, without deadlocking.
            std::lock_guard lock(mLock);
            responder = mInfo ? mInfo->responder() : nullptr;
            answer = mAnswer;
            error = mError;
            pending = mAnswerPending;
            type = mReportedType;
        }
        if (responder) {
            // An error wins over an answer when both are set. With neither, the request ends with
            // progress alone and no callback.
            if (error)
                responder->didErrorOccuredRequest(*error, type);
            else if (answer)
                responder->didEndWithDataPendingDataRequest(*answer, pending, type);
        }
    }
    // Set after the callback has returned, so a thread that sees this change finds the answer
    // already delivered.
    mProgress.store(1.0);
}

void FakeDelegate::setFinish(Finish finish)
{
    std::lock_guard lock(mLock);
    mFinish = finish;
}

void FakeDelegate::setReportedType(int type)
{
    std::lock_guard lock(mLock);
    mReportedType = type;
}

void FakeDelegate::setProgressWhileRunning(double value)
{
    std::lock_guard lock(mLock);
    mProgressWhileRunning = value;
}

void FakeDelegate::setAnswer(const QVariant& data, int pendingData)
{
    std::lock_guard lock(mLock);
    // Storing any value, even an invalid QVariant, counts as an answer and brings a callback.
    mAnswer = data;
    mAnswerPending = pendingData;
}

void FakeDelegate::setError(const QVError& error)
{
    std::lock_guard lock(mLock);
    // No setter clears the error, so once set it takes the place of the answer in each later
    // finish().
    mError = error;
}

void FakeDelegate::setUnexecuteFinishes(bool finishes)
{
    std::lock_guard lock(mLock);
    mUnexecuteFinishes = finishes;
}

void FakeDelegate::setOnExecute(std::function<void(FakeDelegate&)> hook)
{
    std::lock_guard lock(mLock);
    mOnExecute = std::move(hook);
}

void FakeDelegate::setOnDestroyed(std::function<void()> hook)
{
    std::lock_guard lock(mLock);
    mOnDestroyed = std::move(hook);
}

QThread* FakeDelegate::executeThread() const
{
    std::lock_guard lock(mLock);
    // Null until the first execution, then replaced by each later one.
    return mExecuteThread;
}

QVThread* FakeDelegate::executeWorker() const
{
    std::lock_guard lock(mLock);
    return mExecuteWorker;
}

QVRequestInfoPtr FakeDelegate::requestInfo() const
{
    std::lock_guard lock(mLock);
    return mInfo;
}

QVRequestPtr makeFakeRequest(
    const std::shared_ptr<FakeDelegate>& delegate, int type, const std::shared_ptr<QVDelegate>& responder)
{
    auto request = std::make_shared<QVRequest>();
    request->setRequestType(type);
    auto info = std::make_shared<QVRequestInfo>();
    if (responder)
        info->setResponder(responder);
    request->setRequestInfo(info);
    if (delegate) {
        // Overrides the type given to the constructor: a request of type 7 has its callbacks
        // report 7.
        delegate->setReportedType(type);
        // Request and delegate share one info object, so a responder put into it later is the one
        // finish() will find.
        delegate->setRequestInfo(info);
        request->setDelegate(delegate);
    }
    return request;
}

} // namespace qvtest
