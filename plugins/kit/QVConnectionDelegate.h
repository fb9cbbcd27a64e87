#pragma once

#include "core/contract/QVError.h"

#include <QByteArray>

class QVConnectionHandler;

// Receives the outcome of one fetch of a QVConnectionHandler, on the thread that started the fetch, exactly once:
// the whole body (empty for a delegate that reads it as it arrives, see below), or an error whose description is one of
// the contract's texts. Both are called while the handler holds its lock, so a cancellation from another thread waits
// until the delegate has returned.
class QVConnectionDelegate {
public:
    virtual ~QVConnectionDelegate() = default;
    virtual void didConnectionEndWithDataSender(const QByteArray& data, QVConnectionHandler* sender) = 0;
    virtual void didConnectionErrorOccured(const QVError& error) = 0;

    // A delegate that reads the body as it arrives answers true: it is then handed every chunk the handler accepts,
    // in order, under the same lock (didConnectionReceiveChunk), and the body of the end is empty. Asked once per
    // fetch, when it starts.
    virtual bool readsBodyAsItArrives() const { return false; }
    virtual void didConnectionReceiveChunk(const QByteArray& chunk) { Q_UNUSED(chunk); }
};
