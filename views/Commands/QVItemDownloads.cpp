/*
 * Starts and cancels downloads for a list of items, choosing by each item's current state and
 * skipping null entries.
 */
#include "views/Commands/QVItemDownloads.h"

#include "core/QVMediaItem.h"
#include "views/Commands/QVItemHandlerCalls.h"

namespace QVItemDownloads {

QList<std::shared_ptr<QVMediaItem>> startDownloads(const QList<std::shared_ptr<QVMediaItem>>& items)
{
    QList<std::shared_ptr<QVMediaItem>> started;
    for (const std::shared_ptr<QVMediaItem>& item : items) {
        // The state is read per item, so an item listed twice is started and counted once,
        // provided its first download() has already moved it on.
        if (!item || item->state() != QVMediaItem::kNotDownloaded)
            continue;
        // The item goes to state 1 itself as its download starts.
        item->download();
        QVItemHandlerCalls::incrementInitialDownloadingCountofAllTheParentAggregatesOfItem(item);
        started << item;
    }
    return started;
}

void cancelDownloads(const QList<std::shared_ptr<QVMediaItem>>& items)
{
    for (const std::shared_ptr<QVMediaItem>& item : items) {
        if (!item)
            continue;
        // Read just before each cancel, since an earlier cancel may have changed things.
        const int state = item->state();
        if (state == QVMediaItem::kDownloading || state == QVMediaItem::kDownloadPaused)
            item->cancelDownload();
    }
}

} // namespace QVItemDownloads
