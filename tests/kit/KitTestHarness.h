#pragma once

// Runs kit objects the way the request pools do: on a worker QThread with its own event loop, with a responder
// that records every callback and the thread it came on.

#include "core/contract/QVDelegate.h"
#include "core/contract/QVPluginDelegate.h"
#include "core/contract/QVRequestInfo.h"
#include "plugins/kit/QVConnectionDelegate.h"
#include "support/QtPrinters.h"

#include <QByteArray>
#include <QList>
#include <QThread>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>

namespace kittest {

class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread(); // quits and joins the thread
    // Runs fn on the worker's event loop, later.
    void post(std::function<void()> fn);
    // Runs fn on the worker and waits for it.
    void runAndWait(std::function<void()> fn);
    QThread* thread() const { return mThread; }

private:
    QThread* mThread = nullptr;
    QObject* mContext = nullptr;
};

struct Callback {
    enum Kind { Start, End, Error, MetaData } kind = Start;
    int requestType = -1;
    QVariant data;
    int pendingData = 0;
    QVError error;
    QThread* thread = nullptr;
};

class RecordingResponder : public QVDelegate {
public:
    void didStartForRequest(int requestType) override;
    void didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType) override;
    void didErrorOccuredRequest(const QVError& error, int requestType) override;
    void setPendingMetaDataType(const QVariant& metaData, int kind) override;

    QList<Callback> callbacks() const;
    int count(Callback::Kind kind) const;
    // The last End or Error, when there is one.
    bool hasOutcome() const;
    Callback outcome() const;

private:
    void record(Callback c);
    mutable std::mutex mLock;
    QList<Callback> mCallbacks;
};

class RecordingConnectionDelegate : public QVConnectionDelegate {
public:
    void didConnectionEndWithDataSender(const QByteArray& data, QVConnectionHandler* sender) override;
    void didConnectionErrorOccured(const QVError& error) override;

    int callbackCount() const;
    bool hasBody() const;
    QByteArray body() const;
    QVError error() const;
    QThread* thread() const;

private:
    mutable std::mutex mLock;
    int mCount = 0;
    bool mHasBody = false;
    QByteArray mBody;
    QVError mError;
    QThread* mThread = nullptr;
};

// A request-info dictionary with a responder.
QVRequestInfoPtr makeRequestInfo(const std::shared_ptr<QVDelegate>& responder, const QVariantMap& values);

// Hands the delegate its dictionary and executes it on the worker, as a pool does.
void execute(WorkerThread& worker, const std::shared_ptr<QVPluginDelegate>& delegate, const QVRequestInfoPtr& info);

// Waits (spinning this thread's loop) until the delegate's progress reads exactly 1.0.
bool waitForDone(const std::shared_ptr<QVPluginDelegate>& delegate, int timeoutMs = 15000);

} // namespace kittest
