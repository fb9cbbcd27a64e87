#pragma once

#include "core/contract/QVPluginDelegate.h"
#include "plugins/Albumora/client/AlbumoraService.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QVAlbumora;
class QVDelegate;

// Answers an Albumora account listing (request type 0): the photos of the account named by "UserName" (with
// "UserPassword"), album after album. It fetches the account's album list, then the photo feed of every album
// (a few at a time), and hands the responder one answer per album, in the order the albums answer: pending bit 1
// until the last album has answered, and the photos capped at "ResultCountKey" for the whole account. An album
// that holds more photos than asked for sets bit 2; queueing the request again then hands over that album's
// photos that were not sent yet, a page at a time.
//
// The listing always ends (progress exactly 1.0) once every album has answered: the last answer clears bit 1
// even when the last album failed, was empty or held only entries without an identifier. An account without
// albums reports "No Items Found", one whose credentials the site refuses "Invalid User", one whose every album
// failed the last album's error; a request without a user name reports "No Items Found" without asking the site.
//
// Threads: setRequestInfo runs before the request is queued, executeRequest on the data-pool worker, where every
// fetch starts and answers; cancelRequest may come from any thread. The responder is called only under mLock,
// and cancelRequest clears it under mLock, so once cancelRequest has returned no callback is under way or will
// come. Tickets are cancelled outside mLock (their callbacks take it).
//
// Always held by std::shared_ptr (running fetches hold it until they answer).
class QVAlbumoraDelegate : public QVPluginDelegate, public std::enable_shared_from_this<QVAlbumoraDelegate> {
public:
    explicit QVAlbumoraDelegate(QVAlbumora* principal);
    ~QVAlbumoraDelegate() override;
    QVAlbumoraDelegate(const QVAlbumoraDelegate&) = delete;
    QVAlbumoraDelegate& operator=(const QVAlbumoraDelegate&) = delete;

    // QVPluginDelegate
    void setRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    void pauseRequest() override;
    void resumeRequest() override;
    void cancelRequest() override;
    // QVRequestProtocol
    void executeRequest() override;
    void unexecuteRequest() override;
    double progressOfTheRequest() override;

    // An error the plug-in makes itself: code -1, the text as domain and description.
    static QVError getConnectionErrorWithMessage(const QString& message);

    // How many album feeds one listing fetches at the same time.
    static constexpr int kMaximumAlbumFetches = 4;

protected:
    // A fetch of this execution: its callbacks reach the member functions below on this thread, unless the
    // execution has been replaced, cancelled or pre-empted by then.
    using FeedHandler = void (QVAlbumoraDelegate::*)(const albumora::Ticket&, const albumora::Feed&);
    using ErrorHandler = void (QVAlbumoraDelegate::*)(const albumora::Ticket&, const QVError&);
    albumora::Ticket startFetch(const albumora::CredentialedService& service, const QString& address,
        FeedHandler finished, ErrorHandler failed);

    // The shared service with the account's credentials set (none unless both are non-empty).
    albumora::CredentialedService albumoraWebServiceForUserNamePassword(
        const QString& userName, const QString& password);

    // Client library callbacks (mLock is taken inside).
    void albumListFetchTicketFinishedWithFeed(const albumora::Ticket& ticket, const albumora::Feed& feed);
    void albumListFetchTicketFailedWithError(const albumora::Ticket& ticket, const QVError& error);
    void photosTicketFinishedWithEntries(const albumora::Ticket& ticket, const albumora::Feed& feed);
    void photosTicketFailedWithError(const albumora::Ticket& ticket, const QVError& error);

    // --- Steps, all with mLock held ---
    // Takes the request's values; the search delegate adds its own.
    virtual void takeRequestInfo(const QVRequestInfoPtr& requestInfo);
    // Starts this queueing's work. The tickets of the previous one have been taken out and are cancelled
    // after it returns.
    virtual void startExecution();
    virtual int getDataRequestType() const;
    // Item dictionary of one photo entry into mPhotoInfo.
    void setPhotoItemDetails(const albumora::Entry& entry);
    void setMediaGroupDetails(const albumora::MediaGroup& group);
    void setMetaDataFromMediaContent(const albumora::MediaContent& content);
    void setMediaTitle(const QString& title);
    // mPhotoInfo into mPhotoList; an item without "MediaId" is dropped (collections key items by it).
    virtual void addItemToList();
    virtual int getDataPendingState() const;
    int getResultsToBeSent() const;
    void sendResults();
    bool checkInputParams();
    void clearPhotoList();
    void setRequestCancelled();
    bool isRequestCancelled() const;
    // The responder's didEndWithData... with the items, the flags and getDataRequestType().
    void deliverResults(const QVariantList& items, int pendingFlags);
    // The responder's didErrorOccured... (unless cancelled), then the request ends.
    void reportError(const QVError& error);
    // The request has ended: progress exactly 1.0.
    void endRequest();
    void updateProgress();
    // A fetch of this execution has answered.
    void forgetTicket(const albumora::Ticket& ticket);

    QVAlbumora* principal() const { return mPrincipal; }

    // Guards everything below; held while the responder is called. Recursive: a responder may cancel its own
    // request from inside a callback.
    mutable std::recursive_mutex mLock;
    std::shared_ptr<QVDelegate> mResponder; // none: cancelled
    QString mUserName;
    QString mPassword; // never logged
    QVariantList mPhotoList; // listing: the photos of the album answered last; search: the answer's items
    QVariantMap mPhotoInfo; // the item being built
    albumora::Ticket mTicket; // the fetch started last
    int mItemCount = 0; // items handed over in this execution
    int mMaxResults = -1; // "ResultCountKey" (a negative count counts as 0); -1 when missing
    int mAlbumCount = 0;
    int mAlbumPointer = 0; // albums answered (photos or failure)
    int mTotalResultsAvailable = 0;

private:
    void fetchWaitingAlbums();
    void albumAnswered(const albumora::Ticket& ticket);
    void finishListingAfterLastAlbum();
    void sendHeldPhotos();
    std::vector<albumora::Ticket> takeTickets();
    static void cancelTickets(const std::vector<albumora::Ticket>& tickets);

    QVAlbumora* const mPrincipal; // lives until the process ends
    QVRequestInfoPtr mRequestInfo;
    std::atomic<double> mProgress { 0.0 };
    bool mEnded = false; // this execution is over
    bool mCancelled = false; // cancelled for good
    std::uint64_t mGeneration = 0; // one per execution; answers of an older one are ignored
    std::vector<albumora::Ticket> mTickets; // fetches of this execution still running
    std::deque<QString> mWaitingAlbums; // photo feeds not fetched yet
    std::optional<albumora::CredentialedService> mAccountService; // the account's service for its album feeds
    QUrl mAlbumListUrl; // credentials go only to this address's origin
    int mHeldSent = 0; // photos of mPhotoList handed over so far
    bool mHeldPageOffered = false; // the listing's last answer offered the rest of mPhotoList as a next page
    std::optional<QVError> mLastAlbumError;
};
