#pragma once

#include "core/contract/QVError.h"

#include <QVariant>

// The responder of a request: a collection, a media item or the single-video lookup. Every callback arrives on
// the worker thread that runs the request; the responder does its bookkeeping under its own lock and moves what
// the user sees to the main thread.
class QVDelegate {
public:
    virtual ~QVDelegate() = default;

    // Only download and thumbnail delegates call this, when the transfer begins.
    virtual void didStartForRequest(int requestType) = 0;
    // data: an array of item dictionaries (types 0, 1, 2, 6), the written file's path (3), a QImage (4),
    // the preview address (7). pendingData: QVContract::PendingData bits.
    virtual void didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType) = 0;
    virtual void didErrorOccuredRequest(const QVError& error, int requestType) = 0;
    // A download address (kind 5) or preview address (kind 7) handed ahead of a request.
    virtual void setPendingMetaDataType(const QVariant& metaData, int kind) = 0;
};
