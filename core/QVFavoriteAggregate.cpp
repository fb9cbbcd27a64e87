/*
 * Starts and cancels the downloads of a collection's items and keeps its schedule state in step
 * with them. setFavouriteAttribute takes the state from the rule's actions, startDownload moves it
 * on and starts the items, and setState works it out again from the items after a cancel or a
 * deletion. Totals, view refreshes and removed schedules are announced through NotificationCenter.
 */
#include "core/QVFavoriteAggregate.h"

#include "core/QVAggregateFactory.h"
#include "core/QVMediaItem.h"
#include "core/QVScheduleDownload.h"
#include "core/QVSmartAggregate.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"

#include <QThread>

#include <algorithm>

namespace R = QVSmartFolderRules;

namespace {

// Posted with the collection as object when its schedule is removed; the schedule director drops the entry.
constexpr QLatin1String kScheduleDidRemoveNotification { "QVScheduleDidRemoveNotification" };

} // namespace

QVFavoriteAggregate::QVFavoriteAggregate() = default;

QVFavoriteAggregate::~QVFavoriteAggregate() = default;

void QVFavoriteAggregate::scheduledDownloadInfo(QVScheduleDownload& entry) const
{
    QVScheduleHelper::scheduledDownloadInfoFromArray(entry, aggregateAttributeForKey(R::kActions).toList());
    entry.setString(aggregateKey());
}

QString QVFavoriteAggregate::scheduledDownloadTimeString() const
{
    // Only the two scheduled states have a time to show. kNowAndLater gives an empty text until
    // startDownload has turned it into kScheduled.
    const int state = scheduledDownloadState();
    if (state != QVScheduleHelper::kScheduled && state != QVScheduleHelper::kScheduledAndDownloading)
        return {};
    return mScheduleHelper.scheduledDownloadTimeString(aggregateAttributeForKey(R::kActions).toList());
}

// Finds out whether the actions ask for a download now, later or both. Both give kNowAndLater and
// later alone gives kScheduled; with neither, or now alone, the state stays as it was. The rules
// are stored in every case.
void QVFavoriteAggregate::setFavouriteAttribute(const QVariantMap& rules)
{
    bool now = false;
    bool later = false;
    const QVariantList actions = rules.value(R::kActions).toList();
    for (const QVariant& action : actions) {
        const long long kind = TextValue::intValue(action.toMap().value(R::kActionKey));
        now = now || kind == R::kActionDownloadNow;
        later = later || kind == R::kActionDownloadLater;
    }
    if (now && later)
        setScheduledDownloadState(QVScheduleHelper::kNowAndLater);
    else if (later)
        setScheduledDownloadState(QVScheduleHelper::kScheduled);
    setAggregateAttributes(rules);
}

void QVFavoriteAggregate::startDownload()
{
    // kNowAndLater becomes kScheduled, so the later part stays pending while the immediate part
    // runs. Every other state becomes kDownloading, kScheduled included.
    setScheduledDownloadState(scheduledDownloadState() == QVScheduleHelper::kNowAndLater
            ? QVScheduleHelper::kScheduled
            : QVScheduleHelper::kDownloading);
    const QList<QVMediaItemPtr> all = items();
    // The total counts all items, not just those about to start: with 10 items of which 4 are
    // downloaded, 10 is announced.
    appendTotalItemCount(static_cast<int>(all.size()));
    for (const QVMediaItemPtr& item : all) {
        // Items already downloading or done are passed over, so a repeated call does not start
        // them again.
        if (item->state() != QVMediaItem::kNotDownloaded)
            continue;
        item->download();
        QThread::usleep(kPauseBetweenDownloadsMicroseconds);
    }
    postRefreshView();
}

void QVFavoriteAggregate::startDownloadFromContext()
{
    // Read beforehand because startDownload replaces kScheduled with kDownloading; a download
    // started by hand must not lose the pending schedule.
    const bool scheduled = scheduledDownloadState() == QVScheduleHelper::kScheduled;
    startDownload();
    if (scheduled)
        setScheduledDownloadState(QVScheduleHelper::kScheduled);
}

void QVFavoriteAggregate::cancelDownloadFromContext()
{
    cancelDownload();
    // cancelDownload leaves the schedule state alone, so it is worked out again from the items
    // here.
    setState();
}

void QVFavoriteAggregate::cancelDownload(const std::optional<QList<int>>& indexes)
{
    cancelDownloadItemsWithIndexes(indexes);
    postRefreshView();
}

void QVFavoriteAggregate::appendTotalItemCount(int n)
{
    // The count is replaced, not added to: 5 after 3 leaves 5.
    mCounter.store(n);
    NotificationCenter::defaultCenter().post(
        kQVMaximumItemsForDownloadNotification, selfVariant(), { { kMaxItemsForDownload, n } });
}

void QVFavoriteAggregate::removeSchedule(const QVariantMap& userInfo)
{
    // Set before the post, so an observer that asks for the state finds the schedule cancelled.
    setScheduledDownloadState(QVScheduleHelper::kDownloadCancelled);
    NotificationCenter::defaultCenter().post(kScheduleDidRemoveNotification, selfVariant(), userInfo);
}

void QVFavoriteAggregate::setState()
{
    const QList<QVMediaItemPtr> all = items();
    const int state = scheduledDownloadState();
    // Must come before the test below: all_of is true for an empty list, and an empty collection
    // would count as downloading.
    if (all.isEmpty()) {
        setScheduledDownloadState(QVScheduleHelper::kDownloadComplete);
        return;
    }
    // Read from the items themselves rather than from the downloading counter: the states cannot drift.
    const bool allDownloading = std::all_of(all.cbegin(), all.cend(),
        [](const QVMediaItemPtr& item) { return item->state() == QVMediaItem::kDownloading; });
    if (allDownloading) {
        setScheduledDownloadState(state == QVScheduleHelper::kScheduled ? QVScheduleHelper::kScheduledAndDownloading
                                                                        : QVScheduleHelper::kDownloading);
    } else if (state == QVScheduleHelper::kScheduledAndDownloading) {
        // Once an item is no longer downloading, the pending schedule remains and only the
        // downloading part of the state is dropped.
        setScheduledDownloadState(QVScheduleHelper::kScheduled);
    } else if (state != QVScheduleHelper::kScheduled) {
        setScheduledDownloadState(QVScheduleHelper::kIdle);
    }
}

// When the last item goes, setState first sets kDownloadComplete and removeSchedule then replaces
// it with kDownloadCancelled, so the cancelled state is the one that stays.
void QVFavoriteAggregate::itemDeletedFromAggregate()
{
    setState();
    if (count() == 0)
        removeSchedule({ { kAggrKey, aggregateKey() }, { kAggrType, aggregateType() } });
}

void QVFavoriteAggregate::postRefreshView()
{
    // Posted without an object: an observer tells by the key in the user info which collection is
    // meant.
    NotificationCenter::defaultCenter().post(kQVRefrestViewNotification, QVariant(), { { kAggrKey, aggregateKey() } });
}
