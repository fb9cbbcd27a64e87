/*
 * Lets a test run a delegate on a worker thread and then inspect the callbacks it made, including
 * the thread they came on. A request info carries the responder, execute() queues the work, and
 * waitForDone() polls the delegate's progress from the calling thread. The recorders lock a mutex
 * around their state, because callbacks can arrive while the test is reading, and the getters hand
 * out copies.
 */
#include "kit/KitTestHarness.h"

#include "platform/QueuedCall.h"
#include "support/TestUtil.h"

namespace kittest {

WorkerThread::WorkerThread()
{
    mThread = new QThread();
    mContext = new QObject();
    // Work queued for the context runs in the thread it belongs to, so it is moved before the
    // thread starts.
    mContext->moveToThread(mThread);
    // The context is deleted by its own thread: the direct connection runs deleteLater as that
    // thread finishes.
    QObject::connect(mThread, &QThread::finished, mContext, &QObject::deleteLater, Qt::DirectConnection);
    mThread->start();
}

WorkerThread::~WorkerThread()
{
    mThread->quit();
    // Destroying a QThread that still runs is fatal, so the delete has to wait for the loop to
    // end.
    mThread->wait();
    delete mThread;
}

void WorkerThread::post(std::function<void()> fn)
{
    QueuedCall::post(mContext, std::move(fn));
}

void WorkerThread::runAndWait(std::function<void()> fn)
{
    QueuedCall::invokeAndWait(mContext, std::move(fn));
}

void RecordingResponder::record(Callback c)
{
    // Taken in the callback's own call chain, so it names the thread that delivered it.
    c.thread = QThread::currentThread();
    std::lock_guard<std::mutex> guard(mLock);
    mCallbacks.append(std::move(c));
}

void RecordingResponder::didStartForRequest(int requestType)
{
    Callback c;
    c.kind = Callback::Start;
    c.requestType = requestType;
    record(c);
}

void RecordingResponder::didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType)
{
    Callback c;
    c.kind = Callback::End;
    c.data = data;
    c.pendingData = pendingData;
    c.requestType = requestType;
    record(c);
}

void RecordingResponder::didErrorOccuredRequest(const QVError& error, int requestType)
{
    Callback c;
    c.kind = Callback::Error;
    c.error = error;
    c.requestType = requestType;
    record(c);
}

void RecordingResponder::setPendingMetaDataType(const QVariant& metaData, int kind)
{
    Callback c;
    c.kind = Callback::MetaData;
    c.data = metaData;
    // Metadata callbacks reuse this field for their kind, so check c.kind before reading it as a
    // request type.
    c.requestType = kind;
    record(c);
}

QList<Callback> RecordingResponder::callbacks() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mCallbacks;
}

int RecordingResponder::count(Callback::Kind kind) const
{
    std::lock_guard<std::mutex> guard(mLock);
    int n = 0;
    for (const Callback& c : mCallbacks)
        n += c.kind == kind ? 1 : 0;
    return n;
}

bool RecordingResponder::hasOutcome() const
{
    // count() takes the lock itself and std::mutex is not recursive, so no lock may be held here.
    return count(Callback::End) + count(Callback::Error) > 0;
}

Callback RecordingResponder::outcome() const
{
    std::lock_guard<std::mutex> guard(mLock);
    // Searches from the newest: after Start, Error, End, MetaData the result is End.
    for (auto it = mCallbacks.crbegin(); it != mCallbacks.crend(); ++it)
        if (it->kind == Callback::End || it->kind == Callback::Error)
            return *it;
    // Without an outcome this is a default Callback, so ask hasOutcome() first.
    return {};
}

void RecordingConnectionDelegate::didConnectionEndWithDataSender(const QByteArray& data, QVConnectionHandler*)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Bodies and errors share this count, so 2 reveals a request that reported twice.
    ++mCount;
    // Tells an empty body from none at all.
    mHasBody = true;
    mBody = data;
    mThread = QThread::currentThread();
}

void RecordingConnectionDelegate::didConnectionErrorOccured(const QVError& error)
{
    std::lock_guard<std::mutex> guard(mLock);
    ++mCount;
    mError = error;
    mThread = QThread::currentThread();
}

int RecordingConnectionDelegate::callbackCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mCount;
}

bool RecordingConnectionDelegate::hasBody() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mHasBody;
}

QByteArray RecordingConnectionDelegate::body() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mBody;
}

QVError RecordingConnectionDelegate::error() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mError;
}

QThread* RecordingConnectionDelegate::thread() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mThread;
}

QVRequestInfoPtr makeRequestInfo(const std::shared_ptr<QVDelegate>& responder, const QVariantMap& values)
{
    auto info = std::make_shared<QVRequestInfo>();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        info->setValue(it.key(), it.value());
    info->setResponder(responder);
    return info;
}

void execute(WorkerThread& worker, const std::shared_ptr<QVPluginDelegate>& delegate, const QVRequestInfoPtr& info)
{
    // Capturing the shared pointers by value keeps both objects alive until the worker runs this.
    worker.post([delegate, info] {
        delegate->setRequestInfo(info);
        delegate->executeRequest();
    });
}

bool waitForDone(const std::shared_ptr<QVPluginDelegate>& delegate, int timeoutMs)
{
    // Only exactly 1.0 counts as done; 0.99 keeps waiting.
    return qvtest::waitUntil(
        [&] { return delegate->progressOfTheRequest() == 1.0; }, std::chrono::milliseconds(timeoutMs));
}

} // namespace kittest
