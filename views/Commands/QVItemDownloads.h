#pragma once

#include <QList>

#include <memory>

class QVMediaItem;

// The one way the item views start and cancel downloads: the grid's Download and Cancel buttons, its download
// menu, the list's download menu and its title cell's button all come here, so a download is counted in its parent
// collections once whichever of them started it. The items take their states themselves (QVMediaItem::download
// and cancelDownload); nothing here or in a view writes one. Main thread.
namespace QVItemDownloads {

// Starts the download of each item not downloaded yet (state 0) and counts it at once in every parent collection
// of the item; items in any other state are left alone. The items that started, in the order given.
QList<std::shared_ptr<QVMediaItem>> startDownloads(const QList<std::shared_ptr<QVMediaItem>>& items);
// Cancels each item's download under way or paused, in the order given: in the downloading collection a cancel
// takes the item's row away, so callers that walk that collection's rows pass them from the last.
void cancelDownloads(const QList<std::shared_ptr<QVMediaItem>>& items);

} // namespace QVItemDownloads
