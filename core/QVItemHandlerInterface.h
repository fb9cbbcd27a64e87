#pragma once

#include <memory>

class QVMediaItem;

// What a media item tells the membership rules (the item handler) about its download. Every call comes on the
// main thread.
//
// Downloading counts: an item is counted in a parent collection's downloading count at most once, and only while
// it is downloading (state 1). An implementation changes those counts only with the keys the item hands out:
// QVMediaItem::claimDownloadingCount() (the parents to count up, now marked counted) and
// QVMediaItem::releaseDownloadingCount() (the parents to count down, now unmarked). So a pause followed by a
// cancel, a failure before the transfer began, or a retry never moves a count twice.
class QVItemHandlerInterface {
public:
    virtual ~QVItemHandlerInterface() = default;

    // The transfer began: show the downloading collection, add the item to it, count it.
    virtual void addItemToDownloading(const std::shared_ptr<QVMediaItem>& item) = 0;
    // Download (and conversion) finished: the item leaves the downloading collection and joins its library.
    virtual void itemDidFinishDownload(const std::shared_ptr<QVMediaItem>& item) = 0;
    // The download failed or was cancelled: the item leaves the downloading collection and is uncounted.
    virtual void removeItemFromDefaults(const std::shared_ptr<QVMediaItem>& item) = 0;
    virtual void downloadOfTheItemIsPaused(const std::shared_ptr<QVMediaItem>& item) = 0;
    virtual void downloadOfTheItemIsResumed(const std::shared_ptr<QVMediaItem>& item) = 0;
    // A downloaded item was played or shown for the first time.
    virtual void downloadedItemIsViewed(const std::shared_ptr<QVMediaItem>& item) = 0;
    // A viewed item was marked as new again.
    virtual void itemIsMarkedAsUnviewed(const std::shared_ptr<QVMediaItem>& item) = 0;

    // The program's handler; nullptr until one is set, and then items call nothing. Safe on any thread.
    static std::shared_ptr<QVItemHandlerInterface> itemHandler();
    static void setItemHandler(std::shared_ptr<QVItemHandlerInterface> handler);
};
