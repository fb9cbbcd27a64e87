#pragma once

#include "plugins/kit/QVFeedDelegate.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <optional>

// The listing and search lifecycle of the photo feed sites whose addresses carry no page: one fetch returns the
// whole feed. The delegate fetches once per request, keeps the items, and hands the responder "ResultCountKey"
// items at a time: the first slice when the feed has been read, each later one when the same request is queued
// again, without a new fetch. Every slice but the last reports a next page (pending bit 2).
//
// The Imbrook and Pictarn plug-ins both build on it; a subclass parses its feed into the current item
// (mPhotoInfo, mCurrentValue) and hands finished items to keepItem().
//
// Threads: as QVFeedDelegate. The kept items and the parse state are touched only with the base's lock held
// (every hook below is called with it held).
class QVKeptItemsFeedDelegate : public QVFeedDelegate {
public:
    // A cancelled request is over for good: queued again, it takes no new responder and answers nothing.
    void setRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    void cancelRequest() override;

protected:
    // Answers from the kept items when some remain; refuses a request without a usable item count.
    bool answerWithoutFetch() override;
    // Forgets the kept items and the item being parsed (a new fetch, or a pre-emption).
    void initializeBeforeListCreation() override;
    // The end of the feed: the first slice, or "No Results Found" when no item was kept.
    void stopParsing() override;
    // Collects character data while an item is current.
    void foundCharacters(QStringView text) override;

    // Appends a finished item to the kept items, in feed order.
    void keepItem(const QVariantMap& item);
    // Hands the responder the next slice of the kept items (sendResults / getResultsToBeSent).
    void sendResults();
    QVariantList getResultsToBeSent(int& pendingFlags);

    // Parse state of the subclass's feed.
    std::optional<QVariantMap> mPhotoInfo; // the current item, none between items
    std::optional<QString> mCurrentValue; // text collected since the last drop, none after a drop

private:
    std::optional<QVariantList> mPhotoList; // items of the fetched feed not yet handed out
    std::atomic<bool> mCancelled { false };
};
