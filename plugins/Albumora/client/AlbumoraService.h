#pragma once

#include "plugins/Albumora/client/AlbumoraFeed.h"
#include "plugins/Albumora/client/AlbumoraTicket.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

class QNetworkReply;
class QObject;

namespace albumora {

// The description of a failed fetch whose credentials the site refused (HTTP 401 or 403).
inline const QString kBadAuthentication = QStringLiteral("BadAuthentication");
// The domain of the errors the library makes from the site's answers.
inline const QString kServiceErrorDomain = QStringLiteral("AlbumoraServiceErrorDomain");

// An account's name and password. Either both are given, or the fetch is anonymous.
struct Credentials {
    QString userName;
    QString password;

    bool isAnonymous() const { return userName.isEmpty() || password.isEmpty(); }
};

class CredentialedService;

// The client of the photo-album site's feeds: one object shared by every fetch, from any thread.
//
//   albumora::Service service;
//   service.setUserAgent(QStringLiteral("AlbumoraPlugin"));
//   service.setServiceShouldCacheDatedData(true);
//   albumora::Ticket t = service.withCredentials(user, password).fetchFeed(url,
//       [](const albumora::Ticket&, const albumora::Feed& feed) { ... },
//       [](const albumora::Ticket&, const QVError& error) { ... });
//
// A fetch runs on the calling thread's event loop (that thread's network manager) and answers there.
// Credentials belong to the fetch, never to the service, so concurrent fetches of different accounts cannot mix
// them. They are sent as HTTP Basic only over HTTPS or to a loopback host; any other credentialed fetch fails
// without sending them. Redirects of a credentialed fetch stay on its origin.
//
// Caching of dated answers: an answer with "Last-Modified" is kept in memory, keyed by the account and the
// address; the next fetch of that address by the same account asks "If-Modified-Since", and a 304 answers the
// kept feed. Another account (or an anonymous fetch) never sees it.
//
// Errors: "BadAuthentication" (401, 403); "Cannot connect to the site" (another error status, a body that is no
// feed of the site or is too large, credentials that would travel in clear); "No Results Found" (an invalid address);
// "timed out" (the connection dropped, the body ended short, or the transfer time-out); else the transport's
// text ("can’t connect to host", ...). Every error has code -1 except "BadAuthentication", whose code is the
// HTTP status. Nothing is logged, credentials least of all.
class Service {
public:
    Service();
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    void setUserAgent(const QString& userAgent);
    QString userAgent() const;
    void setServiceShouldCacheDatedData(bool enabled);
    bool serviceShouldCacheDatedData() const;
    // Forgets every kept answer.
    void clearCache();
    int cachedAnswerCount() const;

    // The service with an account's credentials set (anonymous unless both are non-empty) or with none.
    CredentialedService withCredentials(const QString& userName, const QString& password);
    CredentialedService withoutCredentials();

    // Starts fetching a feed; see the class comment. Returns at once.
    Ticket fetchFeed(const QUrl& url, const Credentials& credentials, FinishedCallback finished, FailedCallback failed);

    // Whether credentials may be sent to this address: https, or http to a loopback host.
    static bool mayCarryCredentials(const QUrl& url);

private:
    struct Cache;

    // The fetch's context object on this thread, which drops the callbacks if the thread ends first. Called
    // before the state is shared with anyone.
    static QObject* fetchContext(const std::shared_ptr<detail::TicketState>& state);
    QNetworkRequest feedRequest(const QUrl& address, const Credentials& credentials) const;
    // The feed a finished fetch answered (the kept one for "not modified"), or none after its error was delivered.
    static std::optional<Feed> answeredFeed(
        const std::shared_ptr<detail::TicketState>& state, QNetworkReply* reply, const Feed* kept);

    mutable std::mutex mLock; // guards the two fields below
    QString mUserAgent;
    bool mCachesDatedData = false;
    const std::shared_ptr<Cache> mCache; // shared with running fetches; has its own lock
};

// A service with the credentials of one account set: what every fetch of that account goes through.
class CredentialedService {
public:
    CredentialedService(Service& service, Credentials credentials);

    Ticket fetchFeed(const QUrl& url, FinishedCallback finished, FailedCallback failed) const;
    const Credentials& credentials() const { return mCredentials; }
    Service& service() const { return *mService; }

private:
    Service* mService;
    Credentials mCredentials;
};

} // namespace albumora
