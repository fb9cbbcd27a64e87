/*
 * Runs one page of a public photo search as a single fetch. takeRequestInfo settles the query and
 * the start index, startExecution turns them into an address and starts the fetch, and one of the
 * two ticket handlers then ends the request with an answer or an error. The start index lives on
 * in the request itself, which is how a later queueing finds the page after this one.
 */
#include "plugins/Albumora/QVAlbumoraSmartDelegate.h"

#include "core/contract/QVPluginContract.h"
#include "platform/TextValue.h"
#include "plugins/Albumora/QVAlbumora.h"

#include <algorithm>
#include <limits>

QVAlbumoraSmartDelegate::QVAlbumoraSmartDelegate(QVAlbumora* principal)
    : QVAlbumoraDelegate(principal)
{
}

void QVAlbumoraSmartDelegate::takeRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    // The presence of the key decides, not its text: empty criteria still make this a search, and
    // a request carrying both keys is a search too.
    mHasSearchCriteria = requestInfo->contains(QVContract::kSearchCriteria);
    mSearchString = requestInfo->value(QVContract::kSearchCriteria).toString();
    mFilterRules = requestInfo->value(QVContract::kFilterRules).toMap();
    // Has to come before the offset below, which adds the page size held in mMaxResults.
    QVAlbumoraDelegate::takeRequestInfo(requestInfo);

    long long offset = 1;
    if (requestInfo->contains(QVContract::kPageNumberKey))
        offset = TextValue::intValue(requestInfo->value(QVContract::kPageNumberKey)) + std::max(mMaxResults, 0);
    // With a page size of 20, successive queueings start at 1, 21 and 41. A sum below 1 starts at
    // 1.
    mOffsetNumber = int(std::clamp<long long>(offset, 1, std::numeric_limits<int>::max()));
    requestInfo->setValue(QVContract::kPageNumberKey, mOffsetNumber);
}

// The handlers belong to this subclass, so they are cast to the base's member pointer types; that
// holds because they are called on this same object.
void QVAlbumoraSmartDelegate::startExecution()
{
    if (!checkInputParams())
        return;
    QString address;
    if (getDataRequestType() == QVContract::kRequestSearch)
        principal()->getSearchListURLStringSearchStringTotalItemsPageOffset(
            address, mSearchString, mMaxResults, mOffsetNumber);
    else
        principal()->getSmartListURLStringFilterRulesTotalItemsPageOffset(
            address, mFilterRules, mMaxResults, mOffsetNumber);
    // The site's public photos: no account's credentials go with a search. An empty address fails as a bad one.
    mTicket = startFetch(principal()->webService().withoutCredentials(), address,
        static_cast<FeedHandler>(&QVAlbumoraSmartDelegate::photoSearchTicketFinishedWithEntries),
        static_cast<ErrorHandler>(&QVAlbumoraSmartDelegate::photoSearchTicketFailedWithError));
}

void QVAlbumoraSmartDelegate::photoSearchTicketFinishedWithEntries(
    const albumora::Ticket& ticket, const albumora::Feed& feed)
{
    forgetTicket(ticket);
    mTotalResultsAvailable = feed.totalResults();
    // reportError ends the request itself, so this path must not go on to requestProcessed.
    if (feed.entries().isEmpty()) {
        reportError(getConnectionErrorWithMessage(QVContract::kErrorNoResultsFound));
        return;
    }
    mItemCount = 0;
    clearPhotoList();
    for (const albumora::Entry& entry : feed.entries()) {
        // Fills mPhotoInfo, which the filter and addItemToList then read. Entries without an
        // identifier are dropped there, so the answer can hold fewer items than the feed.
        setPhotoItemDetails(entry);
        if (isFilterRuleSatisfiedForItem(mPhotoInfo))
            addItemToList();
    }
    if (!isRequestCancelled())
        deliverResults(mPhotoList, getDataPendingState());
    clearPhotoList();
    requestProcessed();
}

void QVAlbumoraSmartDelegate::photoSearchTicketFailedWithError(const albumora::Ticket& ticket, const QVError& error)
{
    forgetTicket(ticket);
    reportError(error);
}

int QVAlbumoraSmartDelegate::getDataRequestType() const
{
    return mHasSearchCriteria ? QVContract::kRequestSearch : QVContract::kRequestSmartFolderQuery;
}

int QVAlbumoraSmartDelegate::getDataPendingState() const
{
    // Start 21 with 20 per page gives last index 40: a total of 41 offers a next page, a total of
    // 40 does not. Start 981 gives 1000 and stops at the depth limit. An unknown total is -1, so
    // it offers none.
    const long long last = static_cast<long long>(mOffsetNumber) + mMaxResults - 1;
    return last < mTotalResultsAvailable && last < kMaximumSearchIndex ? int(QVContract::kPendingNextPage) : 0;
}

bool QVAlbumoraSmartDelegate::isFilterRuleSatisfiedForItem(const QVariantMap& item) const
{
    Q_UNUSED(item);
    return true;
}

void QVAlbumoraSmartDelegate::requestProcessed()
{
    endRequest();
}
