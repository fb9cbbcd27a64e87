/*
 * Fetches one address through Qt's network classes and tells a delegate the outcome, as a body or
 * an error. Starting a fetch connects the reply's signals and a deadline timer to handlers that
 * work under one recursive lock. Each fetch has a number, and a callback whose number differs from
 * mFetchId does nothing, so late signals are dropped after a cancel, an error or a newer fetch. An
 * ending moves the delegate out and clears the state before calling it. A shared_ptr must own the
 * handler, because the callbacks hold weak pointers to it.
 */
#include "plugins/kit/QVConnectionHandler.h"

#include "core/contract/QVPluginContract.h"
#include "plugins/kit/QVKitTransport.h"
#include "plugins/kit/QVNetworkAccessManager.h"

#include <QNetworkReply>
#include <QTimer>

#include <limits>

QVConnectionHandler::QVConnectionHandler() = default;

QVConnectionHandler::~QVConnectionHandler()
{
    std::lock_guard<std::recursive_mutex> guard(mCancelConnectCR);
    cancelConnectionRequest();
    mDelegate.reset();
}

// Looks at one chunk alone: a 150-byte chunk starting with "<html>" matches, a 5000-byte one does
// not. The lower bound of 6 keeps first(6) within the data.
bool QVConnectionHandler::isHTMLChunk(const QByteArray& chunk)
{
    return chunk.size() <= 200 && chunk.size() >= 6 && chunk.first(6).compare("<HTML>", Qt::CaseInsensitive) == 0;
}

// The message has no effect on the result; every caller gets the same error.
QVError QVConnectionHandler::getConnectionErrorForMessage(const QString& message)
{
    Q_UNUSED(message);
    return QVError::pluginError(QVContract::kErrorCannotConnectToSite);
}

void QVConnectionHandler::handleConnectionRequestForURLStringDelegate(
    const QString& urlText, const std::shared_ptr<QVConnectionDelegate>& delegate)
{
    std::lock_guard<std::recursive_mutex> guard(mCancelConnectCR);
    // After cancelConnection a new request is dropped without a callback, and its delegate is not
    // stored.
    if (mIsRequestCancelled)
        return;
    cancelConnectionRequest(); // one fetch at a time; an unfinished earlier one ends without a callback
    mDelegate = delegate;
    // Taken after the cancel above, which raises the counter too, so the callbacks below carry the
    // number that is current.
    const std::uint64_t fetchId = ++mFetchId;
    // A pending callback must not keep the handler alive; once the handler is gone, lock() yields
    // null and the callback does nothing.
    const std::weak_ptr<QVConnectionHandler> weakSelf = weak_from_this();
    Q_ASSERT(!weakSelf.expired());

    QVNetworkAccessManager* manager = QVNetworkAccessManager::forCurrentThread();
    if (!manager) {
        errorOccured(getConnectionErrorForMessage(QVContract::kErrorCannotConnectToSite));
        return;
    }
    // The context is the parent of the reply and the timer and the receiver of their signals, so
    // deleting it ends all of them together.
    QObject* context = QVNetworkAccessManager::newContextForCurrentThread();
    mContext = context;
    mData = QByteArray();
    mTotalDataLength = 0;
    mReceivedLength = 0;
    mBodyToDelegate = delegate && delegate->readsBodyAsItArrives();

    const QUrl url = QVKitTransport::urlFromText(urlText);
    if (!url.isValid()) {
        // Reported later on this thread's loop, as the transport would.
        QMetaObject::invokeMethod(
            context,
            [weakSelf, fetchId] {
                if (auto self = weakSelf.lock()) {
                    std::lock_guard<std::recursive_mutex> lock(self->mCancelConnectCR);
                    // The fetch may have been cancelled or replaced while this call waited in the
                    // queue.
                    if (fetchId == self->mFetchId)
                        self->didFailWithError(QVKitTransport::badURLError());
                }
            },
            Qt::QueuedConnection);
        return;
    }

    QNetworkReply* reply = manager->get(QVKitTransport::makeRequest(url));
    if (!reply) {
        errorOccured(getConnectionErrorForMessage(QVContract::kErrorCannotConnectToSite));
        return;
    }
    reply->setParent(context);
    mURLConnection = reply;

    QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [weakSelf, fetchId, reply] {
        if (auto self = weakSelf.lock())
            self->didReceiveResponse(fetchId, reply);
    });
    QObject::connect(reply, &QIODevice::readyRead, context, [weakSelf, fetchId, reply] {
        if (auto self = weakSelf.lock())
            self->didReceiveData(fetchId, reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::finished, context, [weakSelf, fetchId, reply] {
        if (auto self = weakSelf.lock())
            self->connectionDidFinishLoading(fetchId, reply);
    });
    // The whole feed within the deadline, however steadily a slow server keeps the connection busy. The timer goes
    // with the context when the fetch ends.
    auto* deadline = new QTimer(context);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, context, [weakSelf, fetchId] {
        if (auto self = weakSelf.lock()) {
            std::lock_guard<std::recursive_mutex> lock(self->mCancelConnectCR);
            if (fetchId == self->mFetchId)
                self->didFailWithError(QVKitTransport::layerError(
                    QNetworkReply::TimeoutError, QStringLiteral("The feed took longer than its deadline")));
        }
    });
    deadline->start(QVKitTransport::feedDeadlineMs());
}

void QVConnectionHandler::cancelConnection()
{
    std::lock_guard<std::recursive_mutex> guard(mCancelConnectCR);
    mIsRequestCancelled = true;
    cancelConnectionRequest();
    mDelegate.reset();
}

void QVConnectionHandler::cancelConnectionRequest()
{
    ++mFetchId; // whatever the old reply still reports is ignored
    mURLConnection = nullptr;
    if (mContext) {
        // Deleting the context deletes (and so aborts) the reply, on its own thread.
        mContext->deleteLater();
        mContext = nullptr;
    }
    mData = QByteArray();
}

void QVConnectionHandler::errorOccured(const QVError& error)
{
    // Moving the delegate out first means a second ending finds none and reports nothing. The
    // local pointer keeps it alive during the call, and the state is already clear if it starts
    // another fetch. Callers hold the lock.
    std::shared_ptr<QVConnectionDelegate> delegate = std::move(mDelegate);
    cancelConnectionRequest();
    mDelegate.reset();
    if (delegate)
        delegate->didConnectionErrorOccured(error);
}

// Chooses the contract's error by the layer's text, ignoring case: a bad address becomes "no
// results" and a lost connection "timed out". Any other error keeps its domain, text and user info
// but gets code -1.
void QVConnectionHandler::didFailWithError(const QVError& layerError)
{
    const QString& text = layerError.localizedDescription();
    if (text.compare(QVKitTransport::kLayerBadURL, Qt::CaseInsensitive) == 0)
        errorOccured(QVError::pluginError(QVContract::kErrorNoResultsFound));
    else if (text.compare(QVKitTransport::kLayerConnectionLost, Qt::CaseInsensitive) == 0)
        errorOccured(QVError::pluginError(QVContract::kErrorTimedOut));
    else
        errorOccured(QVError(layerError.domain(), -1, text, layerError.userInfo()));
}

void QVConnectionHandler::didReceiveResponse(std::uint64_t fetchId, QNetworkReply* reply)
{
    std::lock_guard<std::recursive_mutex> guard(mCancelConnectCR);
    if (fetchId != mFetchId)
        return;
    const int status = QVKitTransport::httpStatus(reply);
    if (status >= 300 && status < 400)
        return; // a redirect that is being followed
    // An error status carries the server's error page, not a feed.
    if (status >= 400) {
        errorOccured(getConnectionErrorForMessage(QVContract::kErrorCannotConnectToSite));
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) {
        const qint64 announced = length.toLongLong();
        // Clamped to 32 bits, so 5000000000 is kept as 4294967295. The size test below uses the
        // unclamped number and can refuse a feed before its body arrives.
        mTotalDataLength = std::uint32_t(qBound<qint64>(0, announced, std::numeric_limits<std::uint32_t>::max()));
        if (announced > QVKitTransport::maximumFeedSize())
            errorOccured(getConnectionErrorForMessage(QVContract::kErrorCannotConnectToSite));
    }
}

void QVConnectionHandler::didReceiveData(std::uint64_t fetchId, const QByteArray& chunk)
{
    std::lock_guard<std::recursive_mutex> guard(mCancelConnectCR);
    if (fetchId != mFetchId || chunk.isEmpty())
        return;
    if (isHTMLChunk(chunk)) {
        // The site answered, with a page of its own where the feed belongs.
        errorOccured(QVError::pluginError(QVContract::kErrorSiteSentWebPage));
        return;
    }
    // Tested before the chunk is kept or passed on, so neither the buffer nor the delegate gets
    // more than the limit. A body of exactly the limit is accepted.
    if (mReceivedLength + chunk.size() > QVKitTransport::maximumFeedSize()) {
        errorOccured(getConnectionErrorForMessage(QVContract::kErrorCannotConnectToSite));
        return;
    }
    // Counted apart from mData, which stays empty when the delegate reads the chunks itself; the
    // length check at the end needs the count in both cases.
    mReceivedLength += chunk.size();
    if (!mBodyToDelegate)
        mData.append(chunk);
    else if (mDelegate)
        mDelegate->didConnectionReceiveChunk(chunk);
}

void QVConnectionHandler::connectionDidFinishLoading(std::uint64_t fetchId, QNetworkReply* reply)
{
    std::lock_guard<std::recursive_mutex> guard(mCancelConnectCR);
    if (fetchId != mFetchId)
        return;
    // Takes in bytes that no readyRead has delivered yet, so the end of the body is not lost.
    if (reply->bytesAvailable() > 0)
        didReceiveData(fetchId, reply->readAll());
    // didReceiveData may itself have ended the fetch, for instance at the size limit. That raised
    // mFetchId, and the outcome has already been reported.
    if (fetchId != mFetchId)
        return;
    const int status = QVKitTransport::httpStatus(reply);
    // Tested before the reply's error, since Qt also reports such a status as an error; this way a
    // 404 gives the contract's text and not the layer's.
    if (status >= 400) {
        errorOccured(getConnectionErrorForMessage(QVContract::kErrorCannotConnectToSite));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        didFailWithError(QVKitTransport::layerError(reply->error(), reply->errorString()));
        return;
    }
    // A body that ends before the announced length is a dropped connection, not a whole feed.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // With 1000 bytes announced and 640 received the fetch fails. An encoded body is exempt,
    // because its length counts compressed bytes while the reply may hand out decompressed ones.
    if (length.isValid() && !reply->hasRawHeader("Content-Encoding") && length.toLongLong() != mReceivedLength) {
        didFailWithError(QVKitTransport::layerError(QNetworkReply::RemoteHostClosedError, QString()));
        return;
    }

    // Both are taken before the cancel, which empties mData and schedules the reply for deletion.
    const QByteArray body = std::move(mData);
    std::shared_ptr<QVConnectionDelegate> delegate = std::move(mDelegate);
    cancelConnectionRequest();
    mDelegate.reset();
    if (delegate)
        delegate->didConnectionEndWithDataSender(body, this);
}

// Tells whether the first line is just "<html>" in any case, after leading blanks. For "  <html>"
// followed by a line feed, begin is 2 and end is 8, which leaves the 6 characters to compare.
// Empty data gives false.
bool checkforHTMLData(const QByteArray& data)
{
    qsizetype begin = 0;
    qsizetype end = data.size();
    while (begin < end && (data.at(begin) == ' ' || data.at(begin) == '\t'))
        ++begin;
    const qsizetype lineFeed = data.indexOf('\n', begin);
    if (lineFeed >= 0) {
        end = lineFeed;
    } else {
        // Without a line feed the whole data is the line, and its trailing blanks are cut here.
        while (end > begin && (data.at(end - 1) == ' ' || data.at(end - 1) == '\t'))
            --end;
    }
    return end - begin == 6 && data.mid(begin, 6).compare("<html>", Qt::CaseInsensitive) == 0;
}
