#pragma once

#include "core/QVAggregate.h"
#include "core/QVRequest.h"
#include "core/QVSiteAggregateInterface.h"
#include "core/contract/QVDelegate.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QVRequestRouter;

// Posted on the main thread with the collection (std::shared_ptr<QVAggregate>) as object when a site answers a
// listing, search or smart-folder query with an error. Its userInfo holds kQVSiteSentWebPageKey (true) when the
// site was reached but answered with its own web page, else nothing.
inline constexpr QLatin1String kQVConnectionErrorOccuredNotification { "QVConnectionErrorOccuredNotification" };
inline constexpr QLatin1String kQVSiteSentWebPageKey { "QVSiteSentWebPage" };
inline constexpr QLatin1String kQVNoSearchResultsFoundNotification { "QVNoSearchResultsFoundNotification" };
inline constexpr QLatin1String kQVInvalidUserNotification { "QVInvalidUserNotification" };
inline constexpr QLatin1String kQVNoItemsFoundErrorNotification { "QVNoItemsFoundErrorNotification" };

// The search text of a site-search request dictionary.
inline const QString kSearchTerm = QStringLiteral("search_term");

// Site-account passwords in the user's password store: one generic item per collection, service "Quorvel",
// account the collection's key. Every call answers a status, 0 on success; callers treat a failure as "no
// password". Passwords never go to a file or a log.
class KeyChainCreator {
public:
    enum Status : int { kSuccess = 0, kItemNotFound = -25300, kFailure = -1 };
    inline static const QString kServiceName = QStringLiteral("Quorvel");

    // Replaces any item of the account with one holding the password.
    static int addToKeyChainUserPassword(const QString& account, const QString& password);
    // On success sets `password` to the stored one; leaves it unchanged otherwise.
    static int getFromKeyChainUserPassword(const QString& account, QString& password);
    // Removes the account's item (the password argument of the stored form is not needed).
    static int removeFromKeyChainUserPassword(const QString& account);
};

// The collection of what a site answers: a site listing (type 0, perhaps for a site account) or a site search
// (type 1); the smart folder (type 2) builds on it. It builds its data request, queues it through the plug-in
// manager and is the request's responder: the plug-in calls back on a data worker with item dictionaries, which
// become media items (reusing items that other collections hold) under the collection's lock, and the registry
// then registers the collection (first batch) and answers the requester (every batch) on the main thread.
// Errors become notifications on the main thread.
//
// The collection owns its request until it lets go of it: the end of a listing, an error, searchOperationEnded,
// cancelDataRequest (also run when the registry deletes the collection) or a request that could not be queued.
// The request's dictionary holds the collection as responder meanwhile, so a listing that never registers lives
// as long as its request. The page bits and flags are atomics the main thread reads while a worker sets them; the
// request and the account texts are guarded by mAccountLock.
//
// Always held by std::shared_ptr; construct, then initWithInfo().
class QVCustomAggregate : public QVAggregate, public QVDelegate, public QVSiteAggregateInterface {
public:
    QVCustomAggregate();
    ~QVCustomAggregate() override;

    // setInfo, the search term from "search_term", then getMediaListFromInfo. Registers nothing now: the registry
    // hears of the collection when its first results arrive.
    void initWithInfo(const QVariantMap& info) override;
    // Builds and queues the data request for the collection's type (listing 0, search 1); a listing whose request
    // is under way is left alone.
    void getMediaListFromInfo(const QVariantMap& info) override;
    // Hands the dictionary to the request, binds the request to its site's plug-in and queues it; answers whether
    // it was queued. A request that was not queued and waits in no queue is let go (nothing would answer it).
    bool addToPoolRequestObjectWithInfo(const QVRequestInfoPtr& info);

    // ---- paging ----
    // After a batch arrived, queues the same request again (the plug-in has written the next page number into
    // its dictionary); otherwise nothing. Answers whether a page was asked for.
    bool getNextSearchResults();
    bool isNextPageOfSearchResultsAvailable() const; // bit 1 clear and bit 2 set
    bool isChunkPending() const; // bit 1
    void resetChunkAndNextPageflag();
    // Clears the page bits and cancels the request under way (no callback follows).
    void cancelDataRequest() override;
    // Lets the request go.
    void searchOperationEnded();
    bool isItemsObtained() const override { return mIsItemsObtained.load(); }
    bool isFetchingData() const { return mFetchingData.load(); }
    int resultsAvailable() const { return mResultsAvailable.load(); }
    // The request the collection holds; nullptr once it let go of it.
    QVRequestPtr dataRequest() const;

    // ---- account and search ----
    QString userName() const override;
    void setUserName(const QString& name);
    QString userPassword() const override;
    void setUserPassword(const QString& password);
    QString searchTerm() const;
    void setSearchTerm(const QString& term);
    bool isSearchAggregateSaved() const override { return mSearchAggregateIsSaved.load(); }
    void setSearchAggregateIsSaved(bool saved) { mSearchAggregateIsSaved.store(saved); }

    // The account's password in the password store, under the collection's key. Saving stores it when the
    // collection has both an account name and a password; loading reads it when there is an account name (a
    // non-empty answer becomes the password); deleting the collection removes it when there is a password.
    // The first two answer the store's status (KeyChainCreator); nothing is done (status 0) when the condition
    // fails. A failure only means "no password".
    int storePasswordInKeyChain() const;
    int readPasswordFromKeyChain();
    void removePasswordFromKeychain() override;

    // A new media item from a site's item dictionary: a photo for "MediaType" 1, else a video; state 0, the
    // collection as its first parent and the collection's site as its site.
    QVMediaItemPtr createItemFromInfo(const QVariantMap& info) const;
    // The same with the type, the parent and the site given: the dictionary's "MediaType" is not read.
    static QVMediaItemPtr createItemFromInfoOfType(
        const QVariantMap& info, int type, const QString& parentKey, const QString& site);
    // The same with `parents` as the item's parents: the items of one batch share the list.
    static QVMediaItemPtr createItemFromInfoOfType(
        const QVariantMap& info, int type, const QStringList& parents, const QString& site);

    // ---- QVDelegate (data worker) ----
    void didStartForRequest(int) override { }
    void didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType) override;
    void didErrorOccuredRequest(const QVError& error, int requestType) override;
    void setPendingMetaDataType(const QVariant&, int) override { }

    // Turns a batch into items of the collection and has the registry register it and answer the requester.
    // `batchHandler`, when given, receives the batch's items before the registry is told. A call without an
    // array changes nothing.
    using BatchHandler = std::function<void(const QList<QVMediaItemPtr>&)>;
    void didEndWithDataPendingDataRequestSenderWithSelector(
        const QVariant& data, int pendingData, int requestType, const BatchHandler& batchHandler);

    // Posts the notification of a site's error text (main thread).
    virtual void postNotificationError(const QString& errorText);

    // The router data requests go through: QVMediaItem's (the plug-in manager unless a test set another).
    static std::shared_ptr<QVRequestRouter> requestRouter();

    // The next value of the process-wide rank of site-search results (1 for the first item ever).
    static int nextItemRank();

protected:
    std::shared_ptr<QVCustomAggregate> sharedSelf();
    // The request, made when there is none.
    QVRequestPtr ensureDataRequest();
    void letGoOfDataRequest();
    // Tells the registry, on the main thread, that the collection has (more) results.
    void didCreateAggregate();
    bool isConnectionErrorText(const QString& text) const;
    // The userInfo of a connection-error notification for a site that answered with its web page.
    static QVariantMap siteSentWebPageInfo();

    std::atomic<bool> mFetchingData { false };
    std::atomic<int> mResultsAvailable { 0 };
    std::atomic<bool> mIsItemsObtained { false };
    std::atomic<bool> mSearchAggregateIsSaved { false };

private:
    mutable std::mutex mAccountLock; // guards the fields below
    QString mUserName;
    QString mUserPassword;
    QString mSearchTerm;
    QVRequestPtr mRequest;
};
