#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QVCustomAggregate;
class QVMediaItem;

// The pages of the site searches and listings the content pane shows page by page. A site answers a page in
// one or several chunks, all appended to its collection; the helper keeps, per collection key, how many items
// each page brought and which page is active, so the pane can show the active page's slice of the collection,
// offer Previous and Next, and know whether Next needs a fetch or shows a page fetched before. Paging asks the
// site for no more once more than kResultCap results have arrived; pages fetched before stay reachable. Main
// thread only.
//
// Most calls work on the collection in hand (the last one given to any call that takes a collection).
class QVSearchResultHelper {
public:
    // A further page is asked of the site only while at most this many results have been recorded.
    static constexpr int kResultCap = 1000;

    // The slice of the collection's order a page covers.
    struct Range {
        int location = 0;
        int length = 0;
        bool operator==(const Range&) const = default;
    };

    // How setPageNumberWithModificationType moves the active page; any other value goes to the first page.
    enum PageModification : int { kPreviousPage = 0, kNextPage = 1, kFirstPage = 2 };

    void setSearchAggregate(std::shared_ptr<QVCustomAggregate> aggregate);
    const std::shared_ptr<QVCustomAggregate>& searchAggregate() const { return mSearchAggregate; }

    // The collection comes in hand, its new items are recorded, and the items of its active page are answered;
    // nullopt when the active page is not recorded.
    std::optional<QList<std::shared_ptr<QVMediaItem>>> getListInfoFromAggregate(
        const std::shared_ptr<QVCustomAggregate>& aggregate);
    // The same; nullopt for no collection.
    std::optional<QList<std::shared_ptr<QVMediaItem>>> searchAggregateEdited(
        const std::shared_ptr<QVCustomAggregate>& aggregate);
    // The collection comes in hand; the positions of its active page as recorded ({0, 0} when the page is not
    // recorded). Records nothing.
    Range getTheItemsRangeForAggregate(const std::shared_ptr<QVCustomAggregate>& aggregate);
    // The active page of the collection with this key, counted from 1; 0 when it has no record.
    int getActivePageNumberForAggregate(const QString& key) const;

    void incrementPageNumber() { setPageNumberWithModificationType(kNextPage); }
    void decrementPageNumber() { setPageNumberWithModificationType(kPreviousPage); }

    bool isPreviousPageAvailable() const;
    // Pages after the active one have been fetched already.
    bool arePreviousResultsPending() const;
    bool isNextPageAvailable() const;
    // Asked after incrementPageNumber: true when the active page was never fetched and must be asked of the site.
    bool isResultAvailableWithAggregate() const;

    // The items recorded so far, and those of the first `pages` pages (all of them past the last page).
    int totalViewedResults() const;
    int viewedResultsTillPage(int pages) const;

    // Forgets the record of the collection in hand and lets go of it.
    void searchCancelledForAggregate();

private:
    struct PageRecord {
        int pageNumber = 0; // the active page, from 1
        QList<int> pageHistory; // the item count of each page, first page first
    };

    const PageRecord* record() const;
    void handlePageHistoryModification();
    void addPageHistoryWithCount(int count);
    void setPageHistory(int count);
    void setPageNumberWithModificationType(int modification);

    QHash<QString, PageRecord> mPaginationHistory; // collection key -> its pages
    std::shared_ptr<QVCustomAggregate> mSearchAggregate; // the collection in hand
    // Collection key -> whether more items of its current page were still coming when its items were last
    // recorded: the next delivery then joins the last page instead of starting one.
    QHash<QString, bool> mDataPendingStates;
};
