#pragma once

#include "plugins/kit/QVConnectionDelegate.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class QNetworkReply;
class QObject;

// Fetches one web address into memory for a listing or search delegate and reports the body or a contract
// error to a QVConnectionDelegate. Always held by std::shared_ptr (its transfer callbacks hold it weakly).
//
//   handler->handleConnectionRequestForURLStringDelegate(address, shared_from_this());
//
// The fetch runs on the calling thread's event loop with that thread's network manager, so one handler may be
// used again from another worker at the next queueing. cancelConnection may come from any thread; once it has
// returned no callback is running or will come, and the handler starts no further fetch.
//
// Outcomes: the body; "Cannot connect to the site" (a short web page, an HTTP error status, a body over the
// feed size limit, no connection made); "No Results Found" (a malformed address); "timed out" (the connection
// dropped or the body ended short); else the transport layer's text ("timed out" also when the whole feed did not
// arrive within QVKitTransport::feedDeadlineMs, "can’t connect to host", ...).
// Every error has code -1.
class QVConnectionHandler : public std::enable_shared_from_this<QVConnectionHandler> {
public:
    QVConnectionHandler();
    ~QVConnectionHandler();
    QVConnectionHandler(const QVConnectionHandler&) = delete;
    QVConnectionHandler& operator=(const QVConnectionHandler&) = delete;

    void handleConnectionRequestForURLStringDelegate(
        const QString& urlText, const std::shared_ptr<QVConnectionDelegate>& delegate);
    void cancelConnection();

    // A received chunk that is a web page: at most 200 bytes that begin with "<HTML>", ignoring case.
    static bool isHTMLChunk(const QByteArray& chunk);

    // The error "Cannot connect to the site" (the argument is ignored, every caller passes that text).
    static QVError getConnectionErrorForMessage(const QString& message);

private:
    void cancelConnectionRequest();
    void errorOccured(const QVError& error);
    void didFailWithError(const QVError& layerError);
    void didReceiveResponse(std::uint64_t fetchId, QNetworkReply* reply);
    void didReceiveData(std::uint64_t fetchId, const QByteArray& chunk);
    void connectionDidFinishLoading(std::uint64_t fetchId, QNetworkReply* reply);

    mutable std::recursive_mutex mCancelConnectCR; // guards everything below; held while the delegate is called
    QPointer<QNetworkReply> mURLConnection; // the running reply; dereferenced on its own thread only
    QPointer<QObject> mContext; // owns the reply, on the fetching thread
    QByteArray mData; // unused when the delegate reads the body as it arrives
    bool mBodyToDelegate = false; // the delegate does
    std::uint32_t mTotalDataLength = 0;
    qint64 mReceivedLength = 0;
    std::shared_ptr<QVConnectionDelegate> mDelegate;
    bool mIsRequestCancelled = false;
    std::uint64_t mFetchId = 0; // callbacks of an earlier fetch carry an older id and are ignored
};

// Whether a fetched body is a web page rather than a feed: its first line, after spaces and tabs are trimmed
// from both ends of the body, is "<html>" ignoring case. Bytes outside 7-bit ASCII never match.
bool checkforHTMLData(const QByteArray& data);
