/*
 * Serves one fetched feed to the responder in slices. While the feed is parsed, keepItem fills
 * mPhotoList; stopParsing then sends the first slice, and later queueings are answered from what
 * is left through answerWithoutFetch. Once the list has run out, that method declines and the base
 * fetches again.
 */
#include "plugins/kit/QVKeptItemsFeedDelegate.h"

#include "core/contract/QVPluginContract.h"

#include <algorithm>

void QVKeptItemsFeedDelegate::setRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    if (!mCancelled.load())
        QVFeedDelegate::setRequestInfo(requestInfo);
}

void QVKeptItemsFeedDelegate::cancelRequest()
{
    // Set before the base drops the responder, so that a later setRequestInfo cannot install a new
    // one.
    mCancelled.store(true);
    QVFeedDelegate::cancelRequest();
}

bool QVKeptItemsFeedDelegate::answerWithoutFetch()
{
    // Without a positive count no slice can be cut: a count of 0 would report a next page for ever and hand
    // out nothing.
    if (totalResults() < 1) {
        mPhotoList.reset();
        reportErrorText(QVContract::kErrorResultCount);
        return true;
    }
    if (!mPhotoList || mPhotoList->isEmpty())
        return false;
    sendResults();
    stopWorkingForPresentRequest();
    return true;
}

void QVKeptItemsFeedDelegate::initializeBeforeListCreation()
{
    mPhotoList.reset();
    mPhotoInfo.reset();
    mCurrentValue.reset();
}

void QVKeptItemsFeedDelegate::foundCharacters(QStringView text)
{
    if (!mPhotoInfo)
        return;
    // The parser may deliver one text in several pieces, so they are appended until the subclass
    // drops the value.
    if (!mCurrentValue)
        mCurrentValue = QString();
    mCurrentValue->append(text);
}

void QVKeptItemsFeedDelegate::keepItem(const QVariantMap& item)
{
    if (!mPhotoList)
        mPhotoList = QVariantList();
    mPhotoList->append(item);
}

QVariantList QVKeptItemsFeedDelegate::getResultsToBeSent(int& pendingFlags)
{
    const qsizetype kept = mPhotoList ? mPhotoList->size() : 0;
    const qsizetype count = totalResults();
    // With 45 items and a count of 20 the slices are 20, 20 and 5, the first two with the flag.
    // Exactly 20 left gives no flag, as nothing would follow.
    pendingFlags = kept > count ? int(QVContract::kPendingNextPage) : 0;
    const qsizetype taken = std::clamp<qsizetype>(count, 0, kept);
    if (taken == 0)
        return {};
    QVariantList slice = mPhotoList->mid(0, taken);
    mPhotoList->remove(0, taken);
    if (mPhotoList->isEmpty())
        mPhotoList.reset();
    return slice;
}

void QVKeptItemsFeedDelegate::sendResults()
{
    int pendingFlags = 0;
    // The slice leaves mPhotoList before the responder is called, so a callback already sees the
    // shortened list.
    const QVariantList slice = getResultsToBeSent(pendingFlags);
    deliverResults(slice, pendingFlags);
}

void QVKeptItemsFeedDelegate::stopParsing()
{
    // A cancelled request has no responder left to answer, so its items are discarded instead of
    // being kept for another queueing.
    if (isRequestCancelled()) {
        mPhotoList.reset();
    } else if (mPhotoList && !mPhotoList->isEmpty()) {
        sendResults();
    } else {
        mPhotoList.reset();
        reportErrorText(QVContract::kErrorNoResultsFound);
    }
    mPhotoInfo.reset();
    mCurrentValue.reset();
    stopWorkingForPresentRequest();
}
