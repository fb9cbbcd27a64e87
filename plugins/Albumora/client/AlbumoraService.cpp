#include "plugins/Albumora/client/AlbumoraService.h"

#include "core/contract/QVPluginContract.h"
#include "plugins/Albumora/client/AlbumoraTicketState.h"
#include "plugins/kit/QVConnectionHandler.h"
#include "plugins/kit/QVKitTransport.h"
#include "plugins/kit/QVNetworkAccessManager.h"

#include <QCryptographicHash>
#include <QHash>
#include <QHostAddress>
#include <QNetworkReply>

#include <deque>

namespace albumora {

namespace {

using detail::TicketState;

// Enough for the album lists and the photo feeds of a few accounts; the oldest answer goes first.
constexpr int kMaximumCachedAnswers = 256;

QVError pluginError(const QString& text)
{
    return QVError::pluginError(text);
}

// The transport layer's failure, as the plug-ins of this program report it.
QVError transportError(QNetworkReply::NetworkError code, const QString& qtDescription)
{
    const QVError layer = QVKitTransport::layerError(code, qtDescription);
    const QString& text = layer.localizedDescription();
    if (text == QVKitTransport::kLayerBadURL)
        return pluginError(QVContract::kErrorNoResultsFound);
    if (text == QVKitTransport::kLayerConnectionLost)
        return pluginError(QVContract::kErrorTimedOut);
    return QVError(layer.domain(), -1, text, layer.userInfo());
}

// Who a kept answer belongs to: nobody for anonymous fetches, else a digest of the account's name and password
// (a different password is a different reader; the password itself is never kept).
QByteArray readerKey(const Credentials& credentials)
{
    if (credentials.isAnonymous())
        return QByteArrayLiteral("-");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(credentials.userName.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(credentials.password.toUtf8());
    return hash.result().toHex();
}

// Reports a failure from the fetching thread's loop, as the transport would report one.
void failLater(QObject* context, const std::shared_ptr<TicketState>& state, const QVError& error)
{
    QMetaObject::invokeMethod(
        context, [state, error] { TicketState::deliverError(state, error); }, Qt::QueuedConnection);
}

} // namespace

struct Service::Cache {
    struct Answer {
        QByteArray lastModified; // as the site wrote it
        Feed feed;
    };

    std::optional<Answer> find(const QByteArray& key) const
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = answers.constFind(key);
        if (it == answers.cend())
            return std::nullopt;
        return it.value();
    }

    void store(const QByteArray& key, const Answer& answer)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!answers.contains(key))
            order.push_back(key);
        answers.insert(key, answer);
        while (int(order.size()) > kMaximumCachedAnswers) {
            answers.remove(order.front());
            order.pop_front();
        }
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        answers.clear();
        order.clear();
    }

    int size() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return int(answers.size());
    }

    mutable std::mutex lock; // guards the two fields below
    QHash<QByteArray, Answer> answers;
    std::deque<QByteArray> order; // keys, oldest first
};

Service::Service()
    : mCache(std::make_shared<Cache>())
{
}

Service::~Service() = default;

void Service::setUserAgent(const QString& userAgent)
{
    std::lock_guard<std::mutex> guard(mLock);
    mUserAgent = userAgent;
}

QString Service::userAgent() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mUserAgent;
}

void Service::setServiceShouldCacheDatedData(bool enabled)
{
    std::lock_guard<std::mutex> guard(mLock);
    mCachesDatedData = enabled;
}

bool Service::serviceShouldCacheDatedData() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mCachesDatedData;
}

void Service::clearCache()
{
    mCache->clear();
}

int Service::cachedAnswerCount() const
{
    return mCache->size();
}

CredentialedService Service::withCredentials(const QString& userName, const QString& password)
{
    Credentials credentials { userName, password };
    if (credentials.isAnonymous())
        credentials = Credentials {};
    return CredentialedService(*this, std::move(credentials));
}

CredentialedService Service::withoutCredentials()
{
    return CredentialedService(*this, Credentials {});
}

bool Service::mayCarryCredentials(const QUrl& url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

Ticket Service::fetchFeed(
    const QUrl& url, const Credentials& credentials, FinishedCallback finished, FailedCallback failed)
{
    auto state = std::make_shared<TicketState>();
    state->url = url;
    state->finished = std::move(finished);
    state->failed = std::move(failed);
    Ticket ticket = TicketState::ticketFor(state);

    QVNetworkAccessManager* manager = QVNetworkAccessManager::forCurrentThread();
    QObject* context = fetchContext(state);

    const QUrl address = QVKitTransport::urlFromText(url.toString(QUrl::FullyEncoded));
    if (!address.isValid()) {
        failLater(context, state, pluginError(QVContract::kErrorNoResultsFound));
        return ticket;
    }
    if (!credentials.isAnonymous() && !mayCarryCredentials(address)) {
        failLater(context, state, pluginError(QVContract::kErrorCannotConnectToSite));
        return ticket;
    }

    QNetworkRequest request = feedRequest(address, credentials);
    const bool caching = serviceShouldCacheDatedData();
    const QByteArray cacheKey = readerKey(credentials) + ' ' + address.toString(QUrl::FullyEncoded).toUtf8();
    std::optional<Cache::Answer> kept = caching ? mCache->find(cacheKey) : std::nullopt;
    if (kept)
        request.setRawHeader("If-Modified-Since", kept->lastModified);

    QNetworkReply* reply = manager->get(request);
    if (!reply) {
        failLater(context, state, pluginError(QVContract::kErrorCannotConnectToSite));
        return ticket;
    }
    reply->setParent(context);
    const qint64 sizeLimit = QVKitTransport::maximumFeedSize();

    QObject::connect(reply, &QIODevice::readyRead, context, [state, reply, sizeLimit] {
        if (reply->bytesAvailable() > sizeLimit)
            TicketState::deliverError(state, pluginError(QVContract::kErrorCannotConnectToSite));
    });
    QObject::connect(reply, &QNetworkReply::finished, context,
        [state, reply, cache = mCache, cacheKey, caching, kept = std::move(kept)] {
            const std::optional<Feed> feed = answeredFeed(state, reply, kept ? &kept->feed : nullptr);
            if (!feed)
                return;
            const QByteArray lastModified = reply->rawHeader("Last-Modified").trimmed();
            if (caching && !lastModified.isEmpty() && QVKitTransport::httpStatus(reply) != 304)
                cache->store(cacheKey, Cache::Answer { lastModified, *feed });
            TicketState::deliverFeed(state, *feed);
        });
    return ticket;
}

QObject* Service::fetchContext(const std::shared_ptr<TicketState>& state)
{
    QObject* context = QVNetworkAccessManager::newContextForCurrentThread();
    // The state is not shared yet (its ticket goes to the caller only when the fetch is under way), so it takes no
    // lock here: the caller may hold its own, and a delivery takes the ticket's lock before the caller's.
    state->context = context;
    // A thread that ends with the fetch still open takes the fetch with it: drop the callbacks then, so that
    // they do not keep their receivers alive for good.
    QObject::connect(context, &QObject::destroyed, [weak = std::weak_ptr<TicketState>(state)] {
        if (const auto alive = weak.lock()) {
            std::lock_guard<std::recursive_mutex> guard(alive->lock);
            alive->finished = nullptr;
            alive->failed = nullptr;
        }
    });
    return context;
}

QNetworkRequest Service::feedRequest(const QUrl& address, const Credentials& credentials) const
{
    QNetworkRequest request = QVKitTransport::makeRequest(address);
    if (const QString agent = userAgent(); !agent.isEmpty())
        request.setRawHeader("User-Agent", agent.toUtf8());
    request.setRawHeader("Accept", "application/atom+xml");
    // Qt keeps no credentials of its own for these fetches: each one carries its account's.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    if (!credentials.isAnonymous()) {
        request.setRawHeader("Authorization",
            "Basic " + (credentials.userName + QLatin1Char(':') + credentials.password).toUtf8().toBase64());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    }
    return request;
}

std::optional<Feed> Service::answeredFeed(
    const std::shared_ptr<TicketState>& state, QNetworkReply* reply, const Feed* kept)
{
    const auto fail = [&state](const QVError& error) {
        TicketState::deliverError(state, error);
        return std::nullopt;
    };
    const int status = QVKitTransport::httpStatus(reply);
    if (status == 401 || status == 403)
        return fail(QVError(kServiceErrorDomain, status, kBadAuthentication));
    if (status == 304) {
        if (kept)
            return *kept;
        return fail(pluginError(QVContract::kErrorCannotConnectToSite));
    }
    if (status >= 400)
        return fail(pluginError(QVContract::kErrorCannotConnectToSite));
    if (reply->error() != QNetworkReply::NoError)
        return fail(transportError(reply->error(), reply->errorString()));
    const QByteArray body = reply->readAll();
    // A body that ends before the announced length is a dropped connection, not a whole feed.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != body.size())
        return fail(transportError(QNetworkReply::RemoteHostClosedError, QString()));
    std::optional<Feed> feed = body.size() <= QVKitTransport::maximumFeedSize() ? Feed::fromXml(body) : std::nullopt;
    if (!feed && checkforHTMLData(body))
        return fail(pluginError(QVContract::kErrorSiteSentWebPage));
    if (!feed)
        return fail(pluginError(QVContract::kErrorCannotConnectToSite));
    return feed;
}

CredentialedService::CredentialedService(Service& service, Credentials credentials)
    : mService(&service)
    , mCredentials(std::move(credentials))
{
}

Ticket CredentialedService::fetchFeed(const QUrl& url, FinishedCallback finished, FailedCallback failed) const
{
    return mService->fetchFeed(url, mCredentials, std::move(finished), std::move(failed));
}

} // namespace albumora
