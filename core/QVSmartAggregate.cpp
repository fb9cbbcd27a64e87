/*
 * Runs a smart folder: queries the site with the folder's rules, downloads each batch that
 * answers, then announces completion and starts the follow-up actions. A run goes from
 * startDownload through didEndWithDataPendingDataRequest and downloadforItems to
 * checkRunCompletion. Its end is decided by the schedule state, the flag for an unanswered query
 * and the count of unfinished items, where -1 means the run is over. Batches may be handled off
 * the main thread, so the completion checks they cause are posted to it. A cancelled state
 * outranks late answers and errors.
 */
#include "core/QVSmartAggregate.h"

#include "core/QVAggregateFactory.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVMediaItem.h"
#include "core/QVScheduleDownload.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVRequestInfo.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Teardown.h"
#include "platform/TextValue.h"

#include <QThread>

#include <mutex>

namespace C = QVContract;
namespace R = QVSmartFolderRules;

namespace {

bool isActive(int itemState)
{
    return itemState == QVMediaItem::kDownloading || itemState == QVMediaItem::kDownloadPaused;
}

} // namespace

std::shared_ptr<QVSmartAggregate::FollowUps> QVSmartAggregate::followUps()
{
    // The slot belongs to the type, not to one folder, so setFollowUps changes what the next
    // runFollowUps of each smart folder finds.
    return SharedSlot<FollowUps>::lasting().get();
}

void QVSmartAggregate::setFollowUps(std::shared_ptr<FollowUps> followUps)
{
    SharedSlot<FollowUps>::lasting().set(std::move(followUps));
}

QVSmartAggregate::QVSmartAggregate() = default;

QVSmartAggregate::~QVSmartAggregate() = default;

std::shared_ptr<QVSmartAggregate> QVSmartAggregate::smartSelf()
{
    // Null when no shared_ptr owns the folder, as during construction or destruction, so callers
    // must test the result.
    return std::static_pointer_cast<QVSmartAggregate>(weak_from_this().lock());
}

void QVSmartAggregate::initWithInfo(const QVariantMap& info)
{
    setInfo(info);
    getMediaListFromInfo(info);
}

// Asks nothing of the site: it stores the account and the rules and marks the folder scheduled.
// The query waits for startDownload.
void QVSmartAggregate::getMediaListFromInfo(const QVariantMap& info)
{
    // Tests for the key, not for a filled value: an absent name leaves the present one alone,
    // while an empty one is passed on.
    if (info.contains(C::kUserName))
        setUserName(info.value(C::kUserName).toString());
    if (info.contains(C::kUserPassword))
        setUserPassword(info.value(C::kUserPassword).toString());
    QVariantMap attributes;
    // Only these rule keys are taken from the request; startDownload later sends the stored
    // attributes as the query's filter rules.
    for (const QString& key : { R::kFilters, R::kFilterSelectionKey, R::kTransferOptionKey, R::kActions }) {
        if (info.contains(key))
            attributes.insert(key, info.value(key));
    }
    setAggregateAttributes(attributes);
    setScheduledDownloadState(QVScheduleHelper::kScheduled);
    registerWithRegistry();
}

// ---- schedule ----

void QVSmartAggregate::scheduledDownloadInfo(QVScheduleDownload& entry) const
{
    QVScheduleHelper::scheduledDownloadInfoFromArray(entry, aggregateAttributeForKey(R::kActions).toList());
    entry.setString(aggregateKey());
}

QString QVSmartAggregate::scheduledDownloadTimeString() const
{
    return mScheduleHelper.scheduledDownloadTimeString(aggregateAttributeForKey(R::kActions).toList());
}

// ---- a run ----

void QVSmartAggregate::startDownload()
{
    const std::shared_ptr<QVSmartAggregate> self = smartSelf();
    // A second firing during a run is ignored, since it would reset the count under downloads
    // still in progress.
    if (!self || scheduledDownloadState() == QVScheduleHelper::kDownloading)
        return;
    // A completed run leaves -1 here, which decrementTotalItemCount takes as finished; zero opens
    // the count again.
    mTotalItemCount.store(0);
    resetChunkAndNextPageflag();

    auto info = std::make_shared<QVRequestInfo>();
    if (const QString name = userName(); !name.isEmpty())
        info->setValue(C::kUserName, name);
    if (const QString password = userPassword(); !password.isEmpty())
        info->setValue(C::kUserPassword, password);
    info->setValue(C::kFilterRules, aggregateAttributes());
    info->setResponder(self);
    info->setValue(C::kSiteId, siteKey());
    info->setValue(C::kResultCountKey, numberOfResultsPerPage());

    ensureDataRequest()->setRequestType(C::kRequestSmartFolderQuery);
    // Flag and state are set before the request is queued. An answer on another thread could
    // otherwise clear the flag first, and setting it afterwards would leave the run waiting for
    // good.
    mQueryPending.store(true);
    setScheduledDownloadState(QVScheduleHelper::kDownloading);
    if (!addToPoolRequestObjectWithInfo(info)) {
        // Nothing will answer: leave the folder ready for its next firing.
        mQueryPending.store(false);
        letGoOfDataRequest();
        setScheduledDownloadState(QVScheduleHelper::kIdle);
    }
}

void QVSmartAggregate::appendTotalItemCount(int n)
{
    int total = mTotalItemCount.load();
    // A finished run's -1 is lifted to 0 before adding, so a batch of 5 gives 5 and not 4. A
    // failed exchange reloads the total and tries again. The notification carries the batch's
    // size, not the new total.
    while (!mTotalItemCount.compare_exchange_weak(total, std::max(total, 0) + n)) { }
    NotificationCenter::defaultCenter().postOnMainThread(
        kQVMaximumItemsForDownloadNotification, selfVariant(), { { kMaxItemsForDownload, n } });
}

void QVSmartAggregate::decrementTotalItemCount()
{
    int total = mTotalItemCount.load();
    if (total < 0)
        return; // the run is over
    // Stops at zero: if two ends race for a total of 1, one stores 0, the other's exchange fails,
    // reloads 0 and leaves the loop.
    while (total > 0 && !mTotalItemCount.compare_exchange_weak(total, total - 1)) { }
    checkRunCompletion();
}

// Called after an item is counted off and after the last batch, as either can come last. The run
// completes only when the folder is downloading, the query is answered, the count is zero and no
// item is still downloading.
void QVSmartAggregate::checkRunCompletion()
{
    if (scheduledDownloadState() != QVScheduleHelper::kDownloading || mQueryPending.load())
        return;
    if (mTotalItemCount.load() != 0)
        return;
    const QList<QVMediaItemPtr> all = items();
    // The follow-ups receive every item of the folder, so one still downloading holds the run back
    // even at a count of zero.
    for (const QVMediaItemPtr& item : all) {
        if (item->state() == QVMediaItem::kDownloading)
            return;
    }
    int done = 0;
    // Only one caller can swap 0 for -1, so completion and follow-ups happen once per run. A batch
    // counted in the meantime makes the swap fail and keeps the run open.
    if (!mTotalItemCount.compare_exchange_strong(done, -1))
        return;
    // Set before the notification, so an observer that asks for the state already finds it
    // complete.
    setScheduledDownloadState(QVScheduleHelper::kDownloadComplete);
    NotificationCenter::defaultCenter().post(kQVSmartFolderDownloadCompletedNotification, selfVariant());
    runFollowUps();
}

void QVSmartAggregate::runFollowUps()
{
    const std::shared_ptr<FollowUps> services = followUps();
    if (!services)
        return;
    const QList<QVMediaItemPtr> all = items();
    const QVariantList actions = aggregateAttributeForKey(R::kActions).toList();
    // Stops at the first slideshow action, so several of them still send a single message.
    for (const QVariant& action : actions) {
        if (TextValue::intValue(action.toMap().value(R::kActionKey)) == R::kActionCreateSlideshow) {
            services->messageFromSmartFolder(all);
            break;
        }
    }
    // Independent of the actions above: a folder can both make a slideshow and transfer its items.
    if (TextValue::intValue(aggregateAttributeForKey(R::kTransferOptionKey)) == 1)
        services->tranferMediasOfTypeFromCollection(all, aggregateCategoryType(), aggregateName());
}

void QVSmartAggregate::beginDownloads(const QList<QVMediaItemPtr>& items)
{
    downloadforItems(items);
}

void QVSmartAggregate::downloadforItems(const QList<QVMediaItemPtr>& batch)
{
    // A cancelled folder refuses the batch here and is not put back to downloading.
    const std::shared_ptr<QVSmartAggregate> self = smartSelf();
    if (!self
        || !mScheduleHelper.setScheduledDownloadStateUnless(
            QVScheduleHelper::kDownloading, QVScheduleHelper::kDownloadCancelled))
        return;
    // The whole batch is counted before any item starts. An item ending uncounted would find zero,
    // where its decrement is dropped, and the later addition would never drain. For 3 items of
    // which 2 are already downloaded, the count rises by 3 and the posted decrements leave 1.
    appendTotalItemCount(static_cast<int>(batch.size()));
    for (const QVMediaItemPtr& item : batch) {
        const int state = item->state();
        if (state == QVMediaItem::kNotDownloaded) {
            // Tested for each item, because the pauses make the loop long enough for a cancel to
            // arrive midway.
            if (scheduledDownloadState() == QVScheduleHelper::kDownloadCancelled)
                continue;
            item->download();
            // Blocks the calling thread once per started item, so 20 new items hold it for 20
            // pauses.
            QThread::usleep(kPauseBetweenDownloadsMicroseconds);
        } else if (state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed) {
            // Counting happens on the main thread, where the completion and its follow-ups must run.
            MainThread::post([self] { self->decrementTotalItemCount(); });
        }
        // Downloading or paused: its end counts it.
    }
}

void QVSmartAggregate::didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType)
{
    if (scheduledDownloadState() == QVScheduleHelper::kDownloadCancelled)
        return;
    const std::shared_ptr<QVSmartAggregate> self = smartSelf();
    if (!self)
        return;
    // The captured self keeps the folder alive for as long as the callback exists.
    didEndWithDataPendingDataRequestSenderWithSelector(
        data, pendingData, requestType, [this, self, pendingData](const QList<QVMediaItemPtr>& batch) {
            // Must come before the flag falls. The other way round, a check could see no query and
            // a count of zero and complete the run with this batch still uncounted.
            beginDownloads(batch);
            // pendingData is a set of bits; while this one is set, more results are due and the
            // run stays open.
            if (!(pendingData & C::kPendingMoreResults)) {
                mQueryPending.store(false);
                // The batch may have been empty, or all its items done before the flag fell.
                MainThread::post([self] { self->checkRunCompletion(); });
            }
        });
}

void QVSmartAggregate::postNotificationError(const QString& errorText)
{
    mQueryPending.store(false);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // An error matched by no branch below leaves the folder idle and posts nothing. Whichever
    // state is chosen, it is no longer kDownloading, so checkRunCompletion returns early for items
    // of earlier batches that end afterwards.
    int state = QVScheduleHelper::kIdle;
    QString notification;
    QVariantMap userInfo;
    if (isConnectionErrorText(errorText)) {
        state = QVScheduleHelper::kConnectionFailed;
        notification = kQVConnectionErrorOccuredNotification;
    } else if (errorText == C::kErrorSiteSentWebPage) {
        // The site was reached, so the folder did not fail to connect; the pane still says why nothing came.
        notification = kQVConnectionErrorOccuredNotification;
        userInfo = siteSentWebPageInfo();
    } else if (errorText == C::kErrorNoResultsFound) {
        state = QVScheduleHelper::kNothingFound;
        notification = kQVNoSearchResultsFoundNotification;
    }
    // A cancel that came first keeps the folder cancelled.
    if (!mScheduleHelper.setScheduledDownloadStateUnless(state, QVScheduleHelper::kDownloadCancelled))
        return;
    if (!notification.isEmpty())
        center.post(notification, selfVariant(), userInfo);
}

void QVSmartAggregate::cancelDataRequest()
{
    // Set before the request is cancelled, so an answer or error arriving during the cancel finds
    // the state and is dropped.
    setScheduledDownloadState(QVScheduleHelper::kDownloadCancelled);
    mQueryPending.store(false);
    QVCustomAggregate::cancelDataRequest();
}

void QVSmartAggregate::cancelSmartFolderDownload()
{
    // Cancelled first: the downloads cancelled below count themselves done, and must not complete the run.
    cancelDataRequest();
    const QString key = aggregateKey();
    const QList<QVMediaItemPtr> all = items();
    // Walks its own list, so removing items from the folder does not disturb the loop.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        const QVMediaItemPtr& item = *it;
        // Comes before the state test, so thumbnail fetches stop for items that stay as well.
        if (item->getthumbnailFetchingSate())
            item->cancelThumbnailDownload();
        const int state = item->state();
        if (state != QVMediaItem::kNotDownloaded && !isActive(state))
            continue; // downloaded items stay
        item->cancelDownload();
        removeItemForKey(item->itemID());
        item->removeParentAggregateWithKey(key);
        // After the parent went: the cached thumbnail goes only when no other collection shows the item.
        item->deleteThumbnailImage();
    }
    if (const std::shared_ptr<QVAggregateRegistryInterface> registry
        = QVAggregateRegistryInterface::aggregateRegistry())
        registry->incrementAutoSaveCount();
    // Posted after the removals, so observers see the folder with only the items it keeps.
    NotificationCenter::defaultCenter().post(kQVSmartFolderDownloadCancelledNotification, selfVariant());
}
