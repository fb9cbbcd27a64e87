#pragma once

#include <memory>

class QVMediaItem;

// A view that shows item thumbnails (the thumbnail grid, the cover flow, the item-info window, the slideshow
// strip, the channel-mode controller) and wants to hear when an item's fetched thumbnail is in the cache.
// Called on the main thread, never waited for. Items hold their receiver weakly: a view that goes away is
// simply not told.
class QVThumbnailImageReceiver {
public:
    virtual ~QVThumbnailImageReceiver() = default;
    virtual void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>& item) = 0;
};
