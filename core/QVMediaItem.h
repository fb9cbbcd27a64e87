#pragma once

#include "core/QVItemDate.h"
#include "core/QVRequest.h"
#include "core/QVSerializable.h"
#include "core/QVVideoThumbanilCreator.h"
#include "core/contract/QVConversionDelegate.h"
#include "core/contract/QVDelegate.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Posted on the main thread when a download ended because its file could not be made or written in its folder
// (a full disk, a folder that went away or cannot be written); object empty, userInfo {"Folder": that folder}.
inline constexpr QLatin1String kQVItemDownloadCouldNotBeSavedNotification {
    "QVItemDownloadCouldNotBeSavedNotification"
};
inline const QString kDownloadFailedFolderKey = QStringLiteral("Folder");
// Posted on the main thread when a download ended because the site gave no address to download the item from;
// object empty, userInfo {"Title": the item's title}.
inline constexpr QLatin1String kQVItemCannotBeDownloadedNotification { "QVItemCannotBeDownloadedNotification" };
inline const QString kDownloadFailedTitleKey = QStringLiteral("Title");

class QVItemHandlerInterface;
class QVPreviewURLReceiver;
class QVRequestRouter;
class QVThumbnailImageReceiver;
class QVThumbnailsManager;

// One photo or video of a site, shared by every collection that lists it (the collections are its parents, known
// by key). Besides its metadata it runs its own requests: the download of its file (type 3, followed for a video
// by a conversion, type 5), the fetch of its thumbnail (type 4) and the lookup of its preview address (type 7),
// and it is the responder of all of them. Its requests know it only weakly (the item holds them): an answer that
// comes after the item is gone is dropped, and an item that dies with requests under way cancels them.
//
// Always held by std::shared_ptr (make it with std::make_shared). Threads: the user's commands, the views'
// thumbnail and preview requests and every step the views see run on the main thread; request callbacks, retried
// downloads and retried thumbnail fetches run on worker threads, which hand every visible step to the main thread
// through MainThread::post. Metadata is guarded by mFieldLock, the download's request and job by mDownloadLock,
// the thumbnail state by mThumbnailDeletionRegion; no lock is held while calling out.
//
// A download is one "job" from download() to its end (done, failed, cancelled, converted or not); retries after
// "timed out" stay in the same job. Callbacks and main-thread steps of an ended job are dropped, so a late answer
// never moves the state or a count twice.
class QVMediaItem : public QVDelegate,
                    public QVConversionDelegate,
                    public QVSerializable,
                    public std::enable_shared_from_this<QVMediaItem> {
public:
    enum ItemType : int { kVideoItem = 0, kPhotoItem = 1 };
    enum ItemState : int {
        kNotDownloaded = 0,
        kDownloading = 1, // including the conversion that follows a video download
        kDownloadPaused = 2,
        kDownloaded = 3, // not yet viewed
        kViewed = 4,
    };
    enum DownloadType : int { kThumbnailTransfer = 0, kFileTransfer = 1, kNoTransfer = 2 };

    static constexpr int kMaxTimeoutRetries = 5;
    static constexpr float kProgressCap = 0.9f; // a view never sees a download complete before it is
    inline static const QString kOriginalVideosFolder = QStringLiteral("Original Videos");

    QVMediaItem();
    ~QVMediaItem() override;
    QVMediaItem(const QVMediaItem&) = delete;
    QVMediaItem& operator=(const QVMediaItem&) = delete;

    // ---- metadata (any thread) ----
    QString title() const { return get(mTitle); }
    void setTitle(const QString& v) { set(mTitle, v); }
    QString titleForDisplay() const { return get(mTitleForDisplay); }
    void setTitleForDisplay(const QString& v);
    // How many times any item's display title was changed once it had one (a rename): what keeps titles of
    // its own (the live filter) knows by it when one may have changed under it.
    static std::uint64_t titleForDisplayRenames();
    QString siteKey() const { return get(mSiteKey); }
    void setSiteKey(const QString& v) { set(mSiteKey, v); }
    QString itemID() const { return get(mItemID); }
    void setItemID(const QString& v) { set(mItemID, v); }
    QString itemLicenseInfo() const { return get(mLicenseInfo); }
    void setItemLicenseInfo(const QString& v) { set(mLicenseInfo, v); }
    QString downloadURL() const { return get(mDownloadURL); }
    void setDownloadURL(const QString& v) { set(mDownloadURL, v); }
    QString previewURL() const { return get(mPreviewURL); }
    void setPreviewURL(const QString& v) { set(mPreviewURL, v); }
    QString thumbnailURL() const { return get(mThumbnailURL); }
    void setThumbnailURL(const QString& v) { set(mThumbnailURL, v); }
    QString filePath() const { return get(mFilePath); }
    void setFilePath(const QString& v) { set(mFilePath, v); }
    QDateTime dateDownloaded() const { return get(mDateDownloaded).toDateTime(); }
    void setDateDownloaded(const QDateTime& v) { set(mDateDownloaded, QVItemDate(v)); }
    QString dimension() const { return get(mDimension); }
    void setDimension(const QString& v) { set(mDimension, v); }
    QString format() const { return get(mFormat); }
    void setFormat(const QString& v) { set(mFormat, v); }
    QString author() const { return get(mAuthor); }
    void setAuthor(const QString& v) { set(mAuthor, v); }
    QString description() const { return get(mDescription); }
    void setDescription(const QString& v) { set(mDescription, v); }
    QString comment() const { return get(mComment); }
    void setComment(const QString& v) { set(mComment, v); }
    QString category() const { return get(mCategory); }
    void setCategory(const QString& v) { set(mCategory, v); }
    QString size() const { return get(mSize); }
    void setSize(const QString& v) { set(mSize, v); }
    double rating() const { return get(mRating); }
    void setRating(double v) { set(mRating, v); }
    QDateTime dateAdded() const { return get(mDateAdded).toDateTime(); }
    void setDateAdded(const QDateTime& v) { set(mDateAdded, QVItemDate(v)); }
    QVariant downloadURLInfo() const { return get(mDownloadInfo); }
    void setDownloadURLInfo(const QVariant& v) { set(mDownloadInfo, v); }
    int itemRank() const { return get(mItemRank); }
    void setItemRank(int v) { set(mItemRank, v); }

    int itemType() const { return mMediaType.load(); }
    void setItemType(int type) { mMediaType.store(type); }
    bool isPhoto() const { return itemType() == kPhotoItem; }
    int state() const { return mItemState.load(); }
    // The item's file is here: downloaded (3) or downloaded and viewed (4).
    static bool isDownloadedState(int state) { return state == kDownloaded || state == kViewed; }
    // Sets the state as loaded or edited (no request is touched); a download runs only through download().
    void setState(int state) { storeState(state); }
    // Every change of an item's state takes the next number of one count shared by all items: an item whose
    // stamp is above the count read at some moment changed state since then, whatever it changed to (so a
    // download that began and ended between two looks is still seen). Any thread.
    std::uint64_t stateChangeStamp() const { return mStateStamp.load(); }
    static std::uint64_t stateChangeCount();
    bool isRestricted() const { return mIsRestricted.load(); }
    void setIsRestricted(bool restricted) { mIsRestricted.store(restricted); }
    int downloadType() const { return mDownloadType.load(); }

    // A new item's metadata from a site's item dictionary, under one lock: author "MediaAuthor", description
    // "MediaDescription", comment "MediaComment", category "MediaCategory", size "MediaFileSize", rating the
    // integer value of "MediaRating", date added "MediaDateAdded", the plug-in's data "PluginData", dimension
    // "MediaDimension", format "MediaFormat", title and title for display "MediaTitle", the three addresses
    // "MediaDownloadUrl", "MediaPreviewUrl" and "MediaThumbnailUrl", identifier "MediaId", licence
    // "MediaLicense"; then the type, state 0, `parentKey` as its only parent and `site` as its site. A key the
    // dictionary lacks empties its field.
    void setFieldsFromSiteInfo(const QVariantMap& info, int type, const QString& parentKey, const QString& site);
    // The same with `parents` as the item's parents (a batch's items share one list).
    void setFieldsFromSiteInfo(const QVariantMap& info, int type, const QStringList& parents, const QString& site);

    // ---- parents (any thread) ----
    QStringList parentAggregates() const { return get(mParentAggregates); }
    void setParentAggregates(const QStringList& keys); // duplicates dropped, order kept
    void addParentAggregateWithKey(const QString& key); // appended unless listed
    void removeParentAggregateWithKey(const QString& key);
    bool hasParentAggregateWithKey(const QString& key) const;
    // The first parent whose registered type is 9 (favourites); empty when none.
    QString favouriteAggregateKey() const;
    // Every parent whose registered type is 2 (smart folder): each counts the item in its own run.
    QStringList smartAggregateKeys() const;

    // ---- downloading counts (see QVItemHandlerInterface) ----
    // The parents not yet counted, now marked counted; nothing unless the item is downloading (state 1).
    QStringList claimDownloadingCount();
    // The parents counted so far, now unmarked.
    QStringList releaseDownloadingCount();
    QStringList downloadingCountedParents() const { return get(mCountedParents); }
    // The parents whose count of downloads asked for (the views raise it as a person asks for the download) includes
    // this item: noted when raised, answered and forgotten when its downloading count is taken back.
    void noteRequestedCount(const QStringList& keys);
    QStringList releaseRequestedCount();

    // ---- download ----
    // Starts the download (state 0 or 2; a paused item resumes). Main thread, or a worker for a retry.
    void download();
    void pauseDownload(); // main thread
    void resumeDownload(); // main thread; a paused item without a request under way starts again
    void cancelDownload(); // main thread
    void terminateDownload() { cancelDownload(); }
    // The last known progress, at most single-precision 0.9.
    double progressOfTheDownload();
    // A downloaded item (state 3) was played, shown or marked as not new: state 4, and the item handler hears of
    // it. False when the item was in another state, which stays. Main thread.
    bool markAsViewed();
    // A viewed item (state 4) was marked as new: state 3, and the item handler hears of it. False when the item was
    // in another state, which stays. Main thread.
    bool markAsUnviewed();
    int downloadTimeoutCount() const { return mDownloadCountOfReq.load(); }
    // The folder the item's download goes into (the download location's downloads folder, then "Photos" or
    // "Videos").
    QString downloadFolder() const;
    // Where the download goes, without extension, for the current title; creates the folders. Empty when the
    // folders cannot be made.
    QString downloadDestination() const;
    // The destination file name for a title: every "/" and "." removed, control characters dropped, cut to a
    // length file systems take; a name that ends empty falls back to the identifier treated alike, then to
    // "Untitled".
    static QString fileNameForTitle(const QString& title, const QString& itemID);
    // Removes the partial files downloads under way leave in the download folders when the program is killed
    // (ours only: their temporary names, the user's own files). Call at start, before any download starts.
    // Answers how many went.
    static int removeLeftoverPartialDownloads();
    // True when no collection lists an item other than `self` with its file at the path (any thread).
    static bool isFileUnknownToLibrary(const QString& path, const QVMediaItem* self);

    // ---- thumbnail and preview (main thread unless said otherwise) ----
    QImage getThumbnailImageForDelegate(const std::shared_ptr<QVThumbnailImageReceiver>& view);
    QImage getThumbnailImageForDelegateAndCreateIfNotExists(
        const std::shared_ptr<QVThumbnailImageReceiver>& view, bool create);
    QImage thumbnailImage() const; // the cache's image for the item (any thread)
    void setThumbnailImage(const QImage&) { } // the cache holds the images, never the item
    void createThumbnail();
    // A downloaded movie's thumbnail is a frame ffmpeg takes out: asked for by a view on the main thread, it is
    // made on a worker and reaches the view as a fetched one does; the placeholder shows meanwhile.
    void createThumbnailForView(const std::shared_ptr<QVThumbnailImageReceiver>& view);
    bool isCreatingThumbnail() const { return mCreatingThumbnail.load(); }
    QString generatedThumbnailPath() const;
    void deleteThumbnailImage();
    void cancelThumbnailDownload(); // any thread
    bool isActualThumbnailImage() const { return mIsActualThumbnailImage.load(); }
    void setIsActualThumbnailImage(bool v) { mIsActualThumbnailImage.store(v); }
    bool getthumbnailFetchingSate() const { return mFetchingThumbnail.load(); }
    void setThumbnailDelegate(const std::shared_ptr<QVThumbnailImageReceiver>& view);
    bool isThumbnailImageAvailable() const { return !thumbnailURL().isEmpty(); }
    int thumbnailTimeoutCount() const { return mThumbnailCountOfReq.load(); }
    // The preview address when known; else asks the site for it (the receiver hears it later) and answers empty.
    QString getPreviewURLForDelegate(const std::shared_ptr<QVPreviewURLReceiver>& receiver);

    // ---- QVDelegate (worker threads) ----
    void didStartForRequest(int requestType) override;
    void didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType) override;
    void didErrorOccuredRequest(const QVError& error, int requestType) override;
    void setPendingMetaDataType(const QVariant& metaData, int kind) override;
    void didReceiveDownloadURL(const QString& address) { setDownloadURL(address); }

    // ---- QVConversionDelegate (conversion worker) ----
    void didConversionEndAtPath(const QString& path) override;
    void didConversionErrorOccured(const QVError& error) override;

    // ---- texts from a site ----
    // Longest texts kept from a site, in UTF-16 units: far below what the data file can hold (an attribute
    // value of 10,000,000 bytes), so that no site can make the library unsavable or slow to show.
    static constexpr qsizetype kMaxSiteTitleLength = 4096;
    static constexpr qsizetype kMaxSiteDescriptionLength = 65536;
    static constexpr qsizetype kMaxSiteAddressLength = 16384;
    static constexpr qsizetype kMaxSiteFieldLength = 4096; // author, category, comment, licence and the rest
    // Cuts the site's texts of a new item to the limits above (at a character boundary); called where a
    // plug-in's dictionary becomes an item.
    virtual void capSiteTexts();
    // The text cut to at most `limit` UTF-16 units, never inside a surrogate pair.
    static QString cappedText(const QString& text, qsizetype limit);

    // ---- saving ----
    void serializeWithObject(QVSaveDataConversion& adapter) override;
    void deserializeWithObject(QVSaveDataConversion& adapter) override;
    // Keyed coding for the drag pasteboard: "mediaPath", "Title", "SiteKey", "ItemID", "LicenseInfo",
    // "DownloadURL", "PreviewURL", "ThumbnailURL".
    QVariantMap encodeWithCoder() const;
    void initWithCoder(const QVariantMap& coder);

    // ---- the engine the items use ----
    // The router that binds and queues item requests; the plug-in manager unless one was set (tests).
    static std::shared_ptr<QVRequestRouter> requestRouter();
    static void setRequestRouter(std::shared_ptr<QVRequestRouter> router);
    // Queues a conversion request (type 5); answers false when it was not queued. The conversion controller's
    // addConversionRequestToThreadPool unless another was set (tests; an empty function restores it).
    using ConversionQueue = std::function<bool(const QVRequestPtr&)>;
    static bool addConversionRequest(const QVRequestPtr& request);
    static void setConversionQueue(ConversionQueue queue);
    // The thumbnail cache: the registry's, else one of the items' own.
    static std::shared_ptr<QVThumbnailsManager> thumbnailsManager();

    // Class-wide placeholders of the image store ("photo", "movie", "mp3.tif"); each is one image object, so an image
    // from the cache is recognised as a placeholder by identity.
    static QImage photoPlaceholderImage();
    static QImage moviePlaceholderImage();
    static QImage mp3Image();
    static bool isSameImage(const QImage& a, const QImage& b);

protected:
    // Main-thread step after a video's conversion completed (state 3); a video item reads its play time here.
    virtual void conversionCompleted();
    // The job of the download under way (or the last one).
    std::uint64_t currentDownloadJob() const;

private:
    class RequestResponder;
    friend class RequestResponder;

    template <class T> T get(const T& field) const
    {
        std::lock_guard lock(mFieldLock);
        return field;
    }
    template <class T> void set(T& field, const T& value)
    {
        std::lock_guard lock(mFieldLock);
        field = value;
    }

    // From one of the downloaded and viewed states to the other, telling the item handler; false when the item was
    // not in `from`.
    using ViewedChange = void (QVItemHandlerInterface::*)(const std::shared_ptr<QVMediaItem>&);
    bool changeViewedState(int from, int to, ViewedChange tell);
    // The state, stamped when it changed (see stateChangeStamp).
    void storeState(int state)
    {
        if (mItemState.exchange(state) != state)
            stampStateChange();
    }
    void stampStateChange();

    void startDownload(bool retry, std::uint64_t retryJob);
    // Marks the item downloading under a job for the request; no job when a retry is stale, the item is already
    // under way or done, or a paused download is resumed instead.
    std::optional<std::uint64_t> claimDownloadJob(bool retry, std::uint64_t retryJob, const QVRequestPtr& request);
    QVRequestInfoPtr downloadRequestInfo(std::uint64_t job, const QString& destination);
    void queueDownloadRequest(const QVRequestPtr& request, std::uint64_t job);
    // Why a download ended without a file, for what the person is told.
    enum class DownloadFailure { Other, NotSaved, NoAddress };
    void failDownloadLater(std::uint64_t job, DownloadFailure failure);
    bool isCurrentJob(std::uint64_t job) const;

    // Callbacks of one request, tagged with its job.
    void downloadDidStart(std::uint64_t job);
    void downloadDidEnd(std::uint64_t job, const QString& path);
    void downloadDidFail(std::uint64_t job, const QVError& error);
    void conversionDidEnd(std::uint64_t job, const QString& path);
    void conversionDidFail(std::uint64_t job);
    void thumbnailDidArrive(std::uint64_t job, const QImage& image);
    void thumbnailDidFail(std::uint64_t job, const QVError& error);
    void previewDidArrive(std::uint64_t job, const QString& address);
    void previewDidFail(std::uint64_t job);

    // Main-thread steps.
    void addToDefaults(std::uint64_t job);
    void mediaItemDownloadIsCompleted(std::uint64_t job, const QString& path);
    void mediaItemDownloadOrConversionTerminated();
    void errorInDownload();
    void errorInConversion(std::uint64_t job);
    void didErrorOccureForURLDownload(bool failed);
    void parentsBookkeeping();
    void endDownloadAsFailed(std::uint64_t job, DownloadFailure failure);

    // Moves the file into "Original Videos" beside it under a free name; answers the new path or empty.
    static QString keepOriginalVideos(const QString& path);

    void fetchThumbnail(); // queues a type-4 request for the thumbnail address
    // Has the view's didReceiveThumbnailImageForItem run with the item on the main thread, without waiting.
    static void tellViewOfThumbnail(
        const std::shared_ptr<QVMediaItem>& item, const std::weak_ptr<QVThumbnailImageReceiver>& view);

    mutable std::mutex mFieldLock; // guards the fields from here to mRequestedParents
    QString mTitle;
    QString mSiteKey;
    QString mItemID;
    QString mDownloadURL;
    QString mPreviewURL;
    QString mThumbnailURL;
    QString mLicenseInfo;
    QString mFilePath;
    QStringList mParentAggregates;
    QString mTitleForDisplay;
    QVItemDate mDateDownloaded;
    QString mAuthor;
    QString mDescription;
    QString mComment;
    QString mCategory;
    QString mSize;
    double mRating = 0.0;
    QString mDimension;
    QString mFormat;
    QVItemDate mDateAdded;
    QVariant mDownloadInfo;
    int mItemRank = 0;
    std::weak_ptr<QVThumbnailImageReceiver> mThumbnailDelegate;
    std::weak_ptr<QVPreviewURLReceiver> mPreviewURLDelegate;
    QVRequestPtr mPreviewURLRequest;
    std::uint64_t mPreviewJob = 0;
    QStringList mCountedParents; // parents whose downloading count includes this item
    QStringList mRequestedParents; // parents whose count of downloads asked for includes this item

    std::atomic<int> mMediaType { kVideoItem };
    std::atomic<int> mItemState { kNotDownloaded }; // changed only through storeState (or changeViewedState)
    std::atomic<std::uint64_t> mStateStamp { 0 };
    std::atomic<bool> mIsRestricted { false };
    std::atomic<int> mDownloadType { kNoTransfer };
    std::atomic<int> mDownloadCountOfReq { 0 };
    std::atomic<int> mThumbnailCountOfReq { 0 };
    std::atomic<double> mProgressOfDownload { 0.0 };
    std::atomic<bool> mFetchingThumbnail { false };
    std::atomic<bool> mCreatingThumbnail { false };
    std::atomic<bool> mIsActualThumbnailImage { false };
    std::atomic<bool> mThumbnailDeleted { false };

    mutable std::mutex mDownloadLock; // guards the download request, the conversion flag and the job
    QVRequestPtr mItemDownloadRequest;
    QVRequestPtr mConversionRequest;
    bool mConversionPending = false;
    std::uint64_t mDownloadJob = 0;

    std::mutex mThumbnailDeletionRegion; // guards the thumbnail request and makes arrival and deletion exclusive
    QVRequestPtr mThumbnailDownloadRequest;
    std::uint64_t mThumbnailJob = 0;

    QVVideoThumbanilCreator mVideoThumbnailCreator; // holds nothing, so it costs an item nothing
};

using QVMediaItemPtr = std::shared_ptr<QVMediaItem>;
