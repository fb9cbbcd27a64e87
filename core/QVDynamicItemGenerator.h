#pragma once

#include "core/QVDynamicItemLookupInterface.h"
#include "core/QVRequest.h"
#include "core/contract/QVDelegate.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QVErrorPanelPresenter;
class QVMediaItem;
class QVRequestRouter;
class QVVideoItem;

// Fetches one video of the video site from a link the user pasted: a single-video request (type 6) on the data
// pool, whose answer becomes a video item that belongs to no collection and is downloaded at once. The item
// carries the marker parent kErrorHandlingMarker, so its download's end comes back here (errors are shown in
// the heads-up error panel, and the menu entry "download from a link" is enabled again).
//
// Threads: lookups start on the main thread; answers arrive on a data-pool worker, where the item is made and
// its download started; everything shown, the kept link and the menu flag change on the main thread. The
// fields below mLock are guarded by it; no lock is held while calling out.
//
// Each lookup is answered at most once: an answer or error of an earlier lookup, or a second answer of the
// same one, is dropped.
class QVDynamicItemGenerator : public QVDelegate,
                               public QVDynamicItemLookupInterface,
                               public std::enable_shared_from_this<QVDynamicItemGenerator> {
public:
    // The preference naming the video site's identifier, and the identifier used without it.
    inline static const QString kSiteIdPreference = QStringLiteral("SingleVideoSiteId");
    inline static const QString kDefaultSiteId = QStringLiteral("www.veltrio.com");
    // Written into the answer's dictionary before the item is made from it.
    inline static const QString kRequestTypeKey = QStringLiteral("RequestType");

    // The program's one lookup, made on first use and installed as the media items' lookup. Lives until the
    // process ends.
    static std::shared_ptr<QVDynamicItemGenerator> sharedInstance();

    // A lookup of its own (tests); an empty siteId means the preference, else kDefaultSiteId. Not installed.
    explicit QVDynamicItemGenerator(const QString& siteId = QString());
    ~QVDynamicItemGenerator() override;
    QVDynamicItemGenerator(const QVDynamicItemGenerator&) = delete;
    QVDynamicItemGenerator& operator=(const QVDynamicItemGenerator&) = delete;

    const QString& siteIdentifier() const { return mSiteId; }

    // Looks up the video with this identifier; previewURL is the pasted link, kept for the error texts.
    // Main thread. The caller has disabled the menu entry (setDisplayItem(false)).
    void downloadPreviewURL(const QString& previewURL, const QString& videoID);

    // ---- QVDelegate (data-pool worker): the answer of the lookup under way ----
    void didStartForRequest(int) override { }
    // data: a list whose first dictionary describes the video.
    void didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType) override;
    void didErrorOccuredRequest(const QVError& error, int requestType) override;
    void setPendingMetaDataType(const QVariant&, int) override { }

    // ---- QVDynamicItemLookupInterface (main thread) ----
    void errorOccuredInDynamicItem(const std::shared_ptr<QVMediaItem>& item) override;
    void setDisplayItem(bool display) override { mIsDisplayMenu.store(display); }
    bool isDisplayMenu() const { return mIsDisplayMenu.load(); }

    // ---- the error panel (main thread) ----
    // Shows the text in the panel, forgets the kept link and enables the menu entry again.
    void displayErrorWindow(const QString& text);
    void orderOutErrorWindow();
    // The text last shown (also without a panel).
    QString lastErrorText() const;

    // A new video item (state 0, parent kErrorHandlingMarker, this lookup's site) from an item dictionary.
    std::shared_ptr<QVVideoItem> createItemFromInfo(const QVariantMap& info) const;
    // Forgets the item of the last lookup.
    void itemRemovedFromParent();
    std::shared_ptr<QVMediaItem> currentItem() const;
    // The link of the lookup under way; empty once an error was shown.
    QString userPreviewURL() const;

    // ---- what the lookup talks to ----
    void setErrorPresenter(std::shared_ptr<QVErrorPanelPresenter> presenter);
    // Finds the program's item with an identifier (the item handler's itemExistsForKeyItemType). Called on a
    // worker thread. Without one every answer makes a new item.
    using ItemFinder = std::function<std::shared_ptr<QVMediaItem>(const QString& itemID, int itemType)>;
    void setItemFinder(ItemFinder finder);
    // The router that binds and queues the lookup; nullptr means the media items' router (the plug-in manager).
    void setRequestRouter(std::shared_ptr<QVRequestRouter> router);

private:
    class LookupResponder;
    friend class LookupResponder;

    // The lookup's answer or failure, once per lookup.
    void lookupDidEnd(std::uint64_t lookup, const QVariant& data, int requestType);
    void lookupDidFail(std::uint64_t lookup);
    bool takeAnswer(std::uint64_t lookup);
    std::uint64_t currentLookup() const;
    void showLookupErrorLater();
    void showLookupError();

    const QString mSiteId;
    std::atomic<bool> mIsDisplayMenu { true };

    mutable std::mutex mLock; // guards everything below
    QVRequestPtr mRequest;
    std::shared_ptr<QVMediaItem> mItem;
    QString mUserPreviewURL;
    QString mLastErrorText;
    std::uint64_t mLookup = 0;
    bool mAnswered = true; // the current lookup was answered (or none was made)
    std::shared_ptr<QVErrorPanelPresenter> mPresenter;
    ItemFinder mItemFinder;
    std::shared_ptr<QVRequestRouter> mRouter;
};
