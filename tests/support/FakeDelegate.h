#pragma once

#include "core/QVRequest.h"
#include "core/contract/QVDelegate.h"
#include "core/contract/QVError.h"
#include "core/contract/QVPluginDelegate.h"

#include <QVariant>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

QT_BEGIN_NAMESPACE
class QThread;
QT_END_NAMESPACE
class QVThread;
class QVThreadPool;

namespace qvtest {

// A responder that records every callback with the thread (and pool worker) it came on. Thread-safe.
class FakeResponder : public QVDelegate {
public:
    enum class Kind { Start, End, Error, MetaData };
    struct Call {
        Kind kind = Kind::End;
        QVariant data; // End: the data; MetaData: the value
        int pendingData = 0; // End: the pending bits; MetaData: the kind
        int requestType = -1;
        QVError error;
        QThread* thread = nullptr;
        QVThread* worker = nullptr; // QVThread::current() at the call
        QVThreadPool* pool = nullptr; // that worker's pool
    };

    void didStartForRequest(int requestType) override;
    void didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType) override;
    void didErrorOccuredRequest(const QVError& error, int requestType) override;
    void setPendingMetaDataType(const QVariant& metaData, int kind) override;

    std::vector<Call> calls() const;
    std::size_t count() const;
    std::size_t countOf(Kind kind) const;
    std::optional<Call> last() const;

private:
    void record(Call call);

    mutable std::mutex mLock;
    std::vector<Call> mCalls; // guarded by mLock
};

// A request delegate whose behaviour a test scripts and whose calls it counts. Set the script before the
// request is queued; the counters and progress may be read and set from any thread at any time.
class FakeDelegate : public QVPluginDelegate, public std::enable_shared_from_this<FakeDelegate> {
public:
    enum class Finish {
        OnExecute, // answers and reports 1.0 inside executeRequest
        Later, // answers and reports 1.0 from the worker's loop, after executeRequest returned
        Never, // stays at progressWhileRunning until the test calls finish() or setProgress()
    };

    explicit FakeDelegate(Finish finish = Finish::OnExecute, int reportedType = 0);
    ~FakeDelegate() override;

    // QVPluginDelegate / QVRequestProtocol
    void setRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    void pauseRequest() override;
    void resumeRequest() override;
    void cancelRequest() override;
    void executeRequest() override;
    void unexecuteRequest() override;
    double progressOfTheRequest() override { return mProgress.load(); }

    // Script.
    void setFinish(Finish finish);
    void setReportedType(int type); // the type handed back in callbacks
    void setProgressWhileRunning(double value); // reported between execute and finish (default 0.5)
    void setAnswer(const QVariant& data, int pendingData = 0); // on finish: didEndWithData...
    void setError(const QVError& error); // on finish: didErrorOccured... instead of the answer
    void setUnexecuteFinishes(bool finishes); // pre-emption ends it (listing/search delegates; default true)
    void setOnExecute(std::function<void(FakeDelegate&)> hook); // runs first in executeRequest
    void setOnDestroyed(std::function<void()> hook); // runs in the destructor

    // Drive it from a test.
    void setProgress(double value) { mProgress.store(value); }
    void finish(); // answers (unless cancelled) and reports 1.0, on the calling thread

    // Records.
    int executeCount() const { return mExecuteCount.load(); }
    int unexecuteCount() const { return mUnexecuteCount.load(); }
    int setRequestInfoCount() const { return mSetRequestInfoCount.load(); }
    int pauseCount() const { return mPauseCount.load(); }
    int resumeCount() const { return mResumeCount.load(); }
    int cancelCount() const { return mCancelCount.load(); }
    QThread* executeThread() const; // of the last execution
    QVThread* executeWorker() const; // of the last execution; nullptr off the pools
    QVRequestInfoPtr requestInfo() const;

private:
    std::atomic<double> mProgress { 0.0 };
    std::atomic<int> mExecuteCount { 0 };
    std::atomic<int> mUnexecuteCount { 0 };
    std::atomic<int> mSetRequestInfoCount { 0 };
    std::atomic<int> mPauseCount { 0 };
    std::atomic<int> mResumeCount { 0 };
    std::atomic<int> mCancelCount { 0 };
    std::atomic<bool> mCancelled { false };

    mutable std::mutex mLock; // guards everything below
    Finish mFinish;
    int mReportedType;
    double mProgressWhileRunning = 0.5;
    std::optional<QVariant> mAnswer;
    int mAnswerPending = 0;
    std::optional<QVError> mError;
    bool mUnexecuteFinishes = true;
    std::function<void(FakeDelegate&)> mOnExecute;
    std::function<void()> mOnDestroyed;
    QVRequestInfoPtr mInfo;
    QThread* mExecuteThread = nullptr;
    QVThread* mExecuteWorker = nullptr;
};

// A request of the type, bound to the delegate (which reports that type), with a new request-info
// dictionary carrying the responder when one is given. The delegate is handed the dictionary here (its
// setRequestInfoCount is then 1), as the plug-in manager would before queueing.
QVRequestPtr makeFakeRequest(
    const std::shared_ptr<FakeDelegate>& delegate, int type = 0, const std::shared_ptr<QVDelegate>& responder = {});

} // namespace qvtest
