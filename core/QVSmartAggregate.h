#pragma once

#include "core/QVCustomAggregate.h"
#include "core/QVScheduleHelper.h"
#include "core/QVScheduledAggregateInterface.h"

#include <QLatin1String>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

class QVScheduleDownload;

// Posted with the collection (std::shared_ptr<QVAggregate>) as object: how many items a run sets out to download
// (userInfo {"max_items_for_download": n}; smart folders and the favourites folder), and a smart folder's run
// ended (no userInfo). All on the main thread.
inline constexpr QLatin1String kQVMaximumItemsForDownloadNotification { "QVMaximumItemsForDownloadNotification" };
inline constexpr QLatin1String kQVSmartFolderDownloadCompletedNotification {
    "QVSmartFolderDownloadCompletedNotification"
};
inline constexpr QLatin1String kQVSmartFolderDownloadCancelledNotification {
    "QVSmartFolderDownloadCancelledNotification"
};
inline const QString kMaxItemsForDownload = QStringLiteral("max_items_for_download");

// A smart folder (collection type 2): a saved site query with a download schedule. When its schedule fires it
// sends its rules to the site's plug-in, downloads every new item found and, once all of them are done, runs its
// follow-up actions (a slideshow of the items, a hand-over to another application).
//
// A run: startDownload (main) queues the query and sets state 2; each batch of results (data worker) becomes
// items and starts their downloads, counting them in the run's total; each item's end (main) counts one down.
// The run completes once, on the main thread, when the total is back at 0, the query has sent its last batch
// and no item of the collection is still downloading. A cancelled run (state 6) ignores what still arrives.
class QVSmartAggregate : public QVCustomAggregate, public QVScheduledAggregateInterface {
public:
    // The services a completed run hands its items to; set by the application (nothing runs without them).
    class FollowUps {
    public:
        virtual ~FollowUps() = default;
        // A slideshow of the items (the slideshow editor).
        virtual void messageFromSmartFolder(const QList<QVMediaItemPtr>& items) = 0;
        // The items' files to the photo or music application (type: the collection's media category).
        virtual void tranferMediasOfTypeFromCollection(
            const QList<QVMediaItemPtr>& items, int type, const QString& collectionName)
            = 0;
    };
    static std::shared_ptr<FollowUps> followUps();
    static void setFollowUps(std::shared_ptr<FollowUps> followUps);

    // How long a batch's worker waits between two downloads it starts, so that they reach the site staggered.
    static constexpr int kPauseBetweenDownloadsMicroseconds = 2500;

    QVSmartAggregate();
    ~QVSmartAggregate() override;

    // setInfo, then getMediaListFromInfo: no query is sent; the collection registers at once (state 1).
    void initWithInfo(const QVariantMap& info) override;
    // Takes the account and the rules ("FILTERS", "FILTER_SELECTION_KEY", "TRANSFER_OPTION_KEY", "ACTIONS") as
    // the attributes, sets state 1 and hands the collection to the registry.
    void getMediaListFromInfo(const QVariantMap& info) override;

    // ---- schedule ----
    int scheduledDownloadState() const override { return mScheduleHelper.scheduledDownloadState(); }
    void setScheduledDownloadState(int state) override { mScheduleHelper.setScheduledDownloadState(state); }
    // Fills the entry from the "ACTIONS" attribute, with the collection's key.
    void scheduledDownloadInfo(QVScheduleDownload& entry) const;
    QString scheduledDownloadTimeString() const;

    // ---- a run ----
    // Sends the query (main thread). Does nothing while a run is under way (state 2): a schedule that missed many
    // periods would otherwise queue the same request again and again and start every item's download twice.
    void startDownload();
    // Adds n to the run's total (a completed run's −1 counts as 0) and posts the count on the main thread.
    void appendTotalItemCount(int n);
    // One item of the run is done (main thread); completes the run when it was the last.
    void decrementTotalItemCount() override;
    void beginDownloads(const QList<QVMediaItemPtr>& items);
    // Starts the download of every item not yet downloaded, one after another with a short pause; items already
    // downloaded count as done at once; items downloading or paused are left to finish. Data worker.
    void downloadforItems(const QList<QVMediaItemPtr>& items);
    // Cancels the query and drops every item not yet downloaded (main thread); state 6.
    void cancelSmartFolderDownload();
    // The run is cancelled (state 6) before the query: the downloads cancelled after it (the folder is being
    // deleted) count themselves done, and must not complete the run and start its follow-ups.
    void cancelDataRequest() override;

    // ---- QVDelegate (data worker) ----
    void didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType) override;
    // The query's error as the folder's state and notification (main thread).
    void postNotificationError(const QString& errorText) override;

private:
    std::shared_ptr<QVSmartAggregate> smartSelf();
    // Completes the run when everything is done (main thread); at most once per run.
    void checkRunCompletion();
    void runFollowUps();

    QVScheduleHelper mScheduleHelper;
    // From startDownload until the batch that says no more batches follow has been counted in the total: the run
    // cannot be complete meanwhile, whatever the total says.
    std::atomic<bool> mQueryPending { false };
};
