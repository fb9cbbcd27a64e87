/*
 * Divides the growing result collection of a search into pages and answers which items the current
 * page shows and whether there are pages before or after it. For each collection key a record
 * holds the item count of every page and the current page number, starting at 1. Asking for the
 * list makes the collection current, books items that arrived since the last call as a new page or
 * as part of the last one, and then works out the range. The other queries use the collection set
 * last, so one must be set before they can say anything useful.
 */
#include "core/QVSearchResultHelper.h"

#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"

#include <utility>

void QVSearchResultHelper::setSearchAggregate(std::shared_ptr<QVCustomAggregate> aggregate)
{
    mSearchAggregate = std::move(aggregate);
}

std::optional<QList<QVMediaItemPtr>> QVSearchResultHelper::getListInfoFromAggregate(
    const std::shared_ptr<QVCustomAggregate>& aggregate)
{
    setSearchAggregate(aggregate);
    if (!mSearchAggregate)
        return std::nullopt;
    // Must come before the range is taken: the range is read from the page history, and a page
    // just arrived would otherwise not be found there.
    handlePageHistoryModification();
    const Range range = getTheItemsRangeForAggregate(aggregate);
    if (range.length == 0)
        return std::nullopt;
    QList<int> indexes;
    indexes.reserve(range.length);
    // With pages of 20 and 15 items and page 2 current, the range starts at 20 with length 15,
    // giving the positions 20 to 34.
    for (int index = range.location; index < range.location + range.length; ++index)
        indexes.append(index);
    // Positions past the collection's end (items deleted from it meanwhile) are left out.
    return mSearchAggregate->objectsAtIndexes(indexes);
}

std::optional<QList<QVMediaItemPtr>> QVSearchResultHelper::searchAggregateEdited(
    const std::shared_ptr<QVCustomAggregate>& aggregate)
{
    // Returns before the current collection is touched; passing null on to
    // getListInfoFromAggregate would clear it.
    if (!aggregate)
        return std::nullopt;
    return getListInfoFromAggregate(aggregate);
}

QVSearchResultHelper::Range QVSearchResultHelper::getTheItemsRangeForAggregate(
    const std::shared_ptr<QVCustomAggregate>& aggregate)
{
    setSearchAggregate(aggregate);
    const PageRecord* pages = record();
    // The page number may be one past the history after a step to a page whose items have not
    // arrived; the range is then empty and the caller gets no list.
    if (pages == nullptr || pages->pageNumber < 1 || pages->pageNumber > pages->pageHistory.size())
        return {};
    return { viewedResultsTillPage(pages->pageNumber - 1), pages->pageHistory.at(pages->pageNumber - 1) };
}

int QVSearchResultHelper::getActivePageNumberForAggregate(const QString& key) const
{
    const auto found = mPaginationHistory.constFind(key);
    return found == mPaginationHistory.constEnd() ? 0 : found->pageNumber;
}

bool QVSearchResultHelper::isPreviousPageAvailable() const
{
    const PageRecord* pages = record();
    return pages != nullptr && pages->pageNumber > 1;
}

bool QVSearchResultHelper::arePreviousResultsPending() const
{
    const PageRecord* pages = record();
    // The record exists only with a collection set, so the pointer is good here. With 50 items,
    // pages of 20 and 15 and page 1 current, 50 > 20 means more is already at hand.
    return pages != nullptr && mSearchAggregate->count() > viewedResultsTillPage(pages->pageNumber);
}

bool QVSearchResultHelper::isNextPageAvailable() const
{
    if (!mSearchAggregate)
        return false;
    // Items already held can be paged through whatever their number; the cap only limits asking
    // for further ones.
    if (arePreviousResultsPending())
        return true;
    if (!mSearchAggregate->isNextPageOfSearchResultsAvailable())
        return false;
    return totalViewedResults() <= kResultCap;
}

bool QVSearchResultHelper::isResultAvailableWithAggregate() const
{
    if (!mSearchAggregate)
        return false;
    const PageRecord* pages = record();
    // A history that reaches the current page means its items are already booked. Only a page
    // beyond the history, or a collection without a record, goes on to ask whether more can be
    // had.
    if (pages != nullptr && pages->pageHistory.size() >= pages->pageNumber)
        return false;
    return mSearchAggregate->isNextPageOfSearchResultsAvailable();
}

// Sums all booked pages, including those after the current one, so it stands for the items
// accounted for so far.
int QVSearchResultHelper::totalViewedResults() const
{
    const PageRecord* pages = record();
    if (pages == nullptr)
        return 0;
    int total = 0;
    for (const int count : pages->pageHistory)
        total += count;
    return total;
}

int QVSearchResultHelper::viewedResultsTillPage(int pages) const
{
    const PageRecord* held = record();
    if (held == nullptr)
        return 0;
    int total = 0;
    for (qsizetype page = 0; page < pages && page < held->pageHistory.size(); ++page)
        total += held->pageHistory.at(page);
    return total;
}

void QVSearchResultHelper::searchCancelledForAggregate()
{
    // The key comes from the collection, so the record has to go before the collection is
    // released.
    if (mSearchAggregate)
        mPaginationHistory.remove(mSearchAggregate->aggregateKey());
    mSearchAggregate.reset();
}

// The pointer leads into the hash and holds only until the hash is next changed; use it at once
// and don't keep it.
const QVSearchResultHelper::PageRecord* QVSearchResultHelper::record() const
{
    if (!mSearchAggregate)
        return nullptr;
    const auto found = mPaginationHistory.constFind(mSearchAggregate->aggregateKey());
    return found == mPaginationHistory.constEnd() ? nullptr : &found.value();
}

void QVSearchResultHelper::handlePageHistoryModification()
{
    // With 35 items booked and 50 in the collection, 15 are new. When items were deleted the
    // difference can be zero or negative, and the history stays as it is.
    const int added = mSearchAggregate->count() - totalViewedResults();
    if (added < 1)
        return;
    addPageHistoryWithCount(added);
    // Stored after booking, because setPageHistory needs the flag of the previous arrival. 20
    // items with more pending give [20]; 10 more that end the page give [30]; the next 15 start a
    // new page, [30, 15].
    mDataPendingStates.insert(mSearchAggregate->aggregateKey(), mSearchAggregate->isChunkPending());
}

void QVSearchResultHelper::addPageHistoryWithCount(int count)
{
    const QString key = mSearchAggregate->aggregateKey();
    if (!mPaginationHistory.contains(key)) {
        // The record must exist first, as setting the page number does nothing without one.
        mPaginationHistory.insert(key, PageRecord {});
        setPageNumberWithModificationType(kFirstPage);
    }
    setPageHistory(count);
}

void QVSearchResultHelper::setPageHistory(int count)
{
    const QString key = mSearchAggregate->aggregateKey();
    QList<int>& history = mPaginationHistory[key].pageHistory;
    // A page that came in several chunks stays one page.
    if (mDataPendingStates.value(key, false) && !history.isEmpty())
        history.last() += count;
    else
        history.append(count);
}

// The number is not limited here, so callers ask isPreviousPageAvailable or isNextPageAvailable
// first.
void QVSearchResultHelper::setPageNumberWithModificationType(int modification)
{
    if (!mSearchAggregate)
        return;
    const auto found = mPaginationHistory.find(mSearchAggregate->aggregateKey());
    if (found == mPaginationHistory.end())
        return;
    switch (modification) {
    case kNextPage:
        ++found->pageNumber;
        break;
    case kPreviousPage:
        --found->pageNumber;
        break;
    default:
        found->pageNumber = 1;
        break;
    }
}
