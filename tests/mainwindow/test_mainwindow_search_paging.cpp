// The pages of a site search as the content pane turns them: deliveries of the site (in one chunk or several),
// Next and Previous, the result cap and the records of several collections side by side.

#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVSearchResultHelper.h"
#include "core/contract/QVPluginContract.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace C = QVContract;
using Range = QVSearchResultHelper::Range;

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the global
// namespace with QVSearchResultHelper and not in the unnamed one below. A failed comparison then
// prints {50, 40} instead of raw bytes.
void PrintTo(const Range& range, std::ostream* os)
{
    *os << '{' << range.location << ", " << range.length << '}';
}

namespace {

// No pending bit at all: the page is finished and the site has nothing after it, so Next is
// offered only if a later page is already held.
constexpr int kComplete = 0;
// This and kNextPage are bits that may be combined. With both set the chunk bit wins: the page is
// still growing, so Next stays off.
constexpr int kChunkPending = C::kPendingMoreResults;
constexpr int kNextPage = C::kPendingNextPage;

// One step of the pane: a delivery of the site, or a press of Next or Previous.
struct Step {
    // Only a Deliver step reads count and pending; the two moves leave them at 0.
    enum Kind { Deliver, Next, Previous } kind;
    int count = 0; // items delivered
    int pending = 0; // the delivery's pending bits
};

Step deliver(int count, int pending)
{
    return { Step::Deliver, count, pending };
}
Step next()
{
    return { Step::Next };
}
Step previous()
{
    return { Step::Previous };
}

// A script of steps and the state expected once all of them have run. The range is a start and a
// length within the search's items, while the total covers every recorded page, including those
// after the active one.
struct PagingCase {
    const char* name;
    std::vector<Step> steps;
    int activePage;
    Range range;
    int total;
    bool previousAvailable;
    bool nextAvailable;
    // Checked against arePreviousResultsPending(), which is true when the active page is not the
    // last one recorded, as after going back from page 3 to page 1.
    bool laterPagesFetched;
};

// GoogleTest builds a new fixture for each test, so every test starts with an empty helper and
// with ids from 0. Tests that loop over cases must replace the helper themselves.
class SearchPagingTest : public ::testing::Test {
protected:
    // A search collection that no registry or site hears of: the test plays the site.
    static std::shared_ptr<QVCustomAggregate> makeSearch(const QString& key)
    {
        auto search = std::make_shared<QVCustomAggregate>();
        // The qualified name calls the base class's initialiser directly, even where
        // QVCustomAggregate has its own. The key also serves as the name.
        search->QVAggregate::initWithInfo({ { kAggrKey, key }, { kAggrType, QVAggregate::kSiteSearchAggregate },
            { kAggrCategory, QVAggregate::kPhotoCategory }, { kAggrName, key } });
        return search;
    }

    // A batch of `count` new items arriving with these pending bits.
    void arrive(const std::shared_ptr<QVCustomAggregate>& search, int count, int pending)
    {
        QVariantList items;
        for (int i = 0; i < count; ++i) {
            // The counter runs on across batches and collections, so ids stay distinct within a
            // test: after 60 items for "first", the next collection begins with "second-60".
            const QString id = search->aggregateKey() + QLatin1Char('-') + QString::number(mNextId++);
            items.append(QVariantMap { { C::kMediaId, id }, { C::kMediaTitle, id } });
        }
        search->didEndWithDataPendingDataRequest(items, pending, C::kRequestSearch);
    }

    // What the pane does with every answer of the site: shows the active page, recording the new items.
    std::optional<QList<QVMediaItemPtr>> deliverAndShow(
        const std::shared_ptr<QVCustomAggregate>& search, int count, int pending)
    {
        // The items must be in the collection before the helper is told, because the helper
        // records the page from what the collection holds by then.
        arrive(search, count, pending);
        return helper.searchAggregateEdited(search);
    }

    // The pane's Next: a page never fetched is asked of the site (here: answered by the next step); one fetched
    // before is shown again.
    void pressNext(const std::shared_ptr<QVCustomAggregate>& search)
    {
        helper.incrementPageNumber();
        // True here means that the page just moved to still has to be fetched. Nothing is shown in
        // that case, and the following Deliver step fills the page.
        if (!helper.isResultAvailableWithAggregate())
            helper.getListInfoFromAggregate(search);
    }

    // The pages returned along the way are dropped; callers look at the helper's state after the
    // last step.
    void run(const std::shared_ptr<QVCustomAggregate>& search, const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            switch (step.kind) {
            case Step::Deliver:
                deliverAndShow(search, step.count, step.pending);
                break;
            case Step::Next:
                pressNext(search);
                break;
            case Step::Previous:
                // No fetch check is needed, since a page before the active one has been recorded
                // already. The scripts never step back from page 1.
                helper.decrementPageNumber();
                helper.getListInfoFromAggregate(search);
                break;
            }
        }
    }

    QVSearchResultHelper helper;
    int mNextId = 0;
};

TEST_F(SearchPagingTest, PagesFollowTheDeliveriesAndTheMoves)
{
    // In the three-chunk case the first delivery records {0, 10}, Next opens page 2, and the three
    // fives extend that page to {10, 15}, for a total of 25. In the "fetched before" case the last
    // delivery was complete, yet Next is still available on page 2, because page 3 is already
    // held.
    const std::vector<PagingCase> cases {
        { "one complete delivery is one page", { deliver(50, kComplete) }, 1, { 0, 50 }, 50, false, false, false },
        { "a page in two chunks stays one page", { deliver(20, kChunkPending), deliver(30, kNextPage) }, 1, { 0, 50 },
            50, false, true, false },
        { "a chunk still pending offers no Next", { deliver(20, kChunkPending | kNextPage) }, 1, { 0, 20 }, 20, false,
            false, false },
        { "the delivery after a complete page starts a page",
            { deliver(50, kNextPage), next(), deliver(40, kNextPage) }, 2, { 50, 40 }, 90, true, true, false },
        { "a second page in three chunks",
            { deliver(10, kNextPage), next(), deliver(5, kChunkPending), deliver(5, kChunkPending),
                deliver(5, kNextPage) },
            2, { 10, 15 }, 25, true, true, false },
        { "back to the first page, later pages stay fetched",
            { deliver(50, kNextPage), next(), deliver(50, kNextPage), next(), deliver(50, kNextPage), previous(),
                previous() },
            1, { 0, 50 }, 150, false, true, true },
        { "Next shows a page fetched before",
            { deliver(50, kNextPage), next(), deliver(50, kNextPage), next(), deliver(50, kComplete), previous(),
                previous(), next() },
            2, { 50, 50 }, 150, true, true, true },
        { "the last page of a site without more", { deliver(50, kNextPage), next(), deliver(7, kComplete) }, 2,
            { 50, 7 }, 57, true, false, false },
    };
    for (const PagingCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case needs a helper without records or a current search left from the case before.
        helper = QVSearchResultHelper();
        const auto search = makeSearch(QString::fromLatin1(test.name));
        run(search, test.steps);
        EXPECT_EQ(helper.getActivePageNumberForAggregate(search->aggregateKey()), test.activePage);
        EXPECT_EQ(helper.getTheItemsRangeForAggregate(search), test.range);
        EXPECT_EQ(helper.totalViewedResults(), test.total);
        EXPECT_EQ(helper.isPreviousPageAvailable(), test.previousAvailable);
        EXPECT_EQ(helper.isNextPageAvailable(), test.nextAvailable);
        EXPECT_EQ(helper.arePreviousResultsPending(), test.laterPagesFetched);
        const std::optional<QList<QVMediaItemPtr>> page = helper.getListInfoFromAggregate(search);
        // Stops the test before an empty optional is dereferenced. The first() below also needs a
        // page with items, which every case's range provides.
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->size(), test.range.length);
        EXPECT_EQ(page->first(), search->items().at(test.range.location)) << "the page is a slice in order";
    }
}

TEST_F(SearchPagingTest, NextAsksTheSiteOnlyForAPageNeverFetched)
{
    const auto search = makeSearch(QStringLiteral("fetch"));
    deliverAndShow(search, 50, kNextPage);
    helper.incrementPageNumber();
    EXPECT_TRUE(helper.isResultAvailableWithAggregate()) << "page 2 must be fetched";
    EXPECT_EQ(helper.getListInfoFromAggregate(search), std::nullopt) << "nothing shows until it arrives";
    // The active page has moved on but has no items, so its range is the default one, not the
    // range of page 1.
    EXPECT_EQ(helper.getTheItemsRangeForAggregate(search), Range {});

    const std::optional<QList<QVMediaItemPtr>> second = deliverAndShow(search, 50, kNextPage);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, search->items().mid(50, 50));
    // Going back and forward again ends on page 2, whose record survived the move, so this time no
    // fetch is called for.
    helper.decrementPageNumber();
    helper.incrementPageNumber();
    EXPECT_FALSE(helper.isResultAvailableWithAggregate()) << "page 2 was fetched before";
}

TEST_F(SearchPagingTest, PagingStopsAskingPastAThousandResults)
{
    struct CapCase {
        int recorded;
        bool nextAvailable;
    };
    // The limit is checked on both sides: exactly 1000 recorded results still allow another page,
    // 1001 do not. Every delivery here announces a next page, so a false can come only from the
    // cap.
    for (const CapCase test :
        { CapCase { 999, true }, CapCase { 1000, true }, CapCase { 1001, false }, CapCase { 1050, false } }) {
        SCOPED_TRACE(test.recorded);
        helper = QVSearchResultHelper();
        const auto search = makeSearch(QStringLiteral("cap %1").arg(test.recorded));
        // Pages of 100 and the rest, each fetched when the one before is shown.
        int left = test.recorded;
        while (left > 0) {
            const int count = std::min(left, 100);
            left -= count;
            deliverAndShow(search, count, kNextPage);
            // Moves on only while items remain, so the loop ends on the last page filled. For 1001
            // that is page 11, holding one item.
            if (left > 0)
                helper.incrementPageNumber();
        }
        EXPECT_EQ(helper.totalViewedResults(), test.recorded);
        EXPECT_EQ(helper.isNextPageAvailable(), test.nextAvailable);
        // Pages fetched already stay reachable past the cap.
        helper.decrementPageNumber();
        helper.getListInfoFromAggregate(search);
        // From page 10 of 11 Next works although 1001 results are recorded, because the cap limits
        // new fetches only.
        EXPECT_TRUE(helper.isNextPageAvailable());
    }
}

TEST_F(SearchPagingTest, ACollectionWithoutARecordHasNoPage)
{
    const auto search = makeSearch(QStringLiteral("unknown"));
    EXPECT_EQ(helper.getActivePageNumberForAggregate(search->aggregateKey()), 0);
    EXPECT_EQ(helper.getTheItemsRangeForAggregate(search), Range {});
    EXPECT_EQ(helper.searchAggregateEdited(search), std::nullopt) << "no items: nothing recorded";
    // A null collection is accepted and gives no page, just like an empty one.
    EXPECT_EQ(helper.searchAggregateEdited(nullptr), std::nullopt);
    EXPECT_FALSE(helper.isNextPageAvailable());
    EXPECT_FALSE(helper.isPreviousPageAvailable());
    EXPECT_EQ(helper.totalViewedResults(), 0);
    // Asking for more pages than exist is allowed; without any record the sum is 0.
    EXPECT_EQ(helper.viewedResultsTillPage(3), 0);
}

TEST_F(SearchPagingTest, CollectionsKeepTheirPagesSideBySideUntilCancelled)
{
    const auto first = makeSearch(QStringLiteral("first"));
    const auto second = makeSearch(QStringLiteral("second"));
    deliverAndShow(first, 30, kNextPage);
    helper.incrementPageNumber();
    deliverAndShow(first, 30, kNextPage);
    deliverAndShow(second, 10, kComplete);

    EXPECT_EQ(helper.getActivePageNumberForAggregate(first->aggregateKey()), 2);
    EXPECT_EQ(helper.getActivePageNumberForAggregate(second->aggregateKey()), 1);
    EXPECT_EQ(helper.getTheItemsRangeForAggregate(first), (Range { 30, 30 }));
    // These calls name no collection; at this point they answer for the first one, whose page 1
    // holds 30 items and whose two pages together hold 60.
    EXPECT_EQ(helper.viewedResultsTillPage(1), 30);
    EXPECT_EQ(helper.viewedResultsTillPage(9), 60) << "past the last page: all of them";

    // Takes no argument: it drops the record of the first collection and the current search, and
    // leaves the second collection's record alone.
    helper.searchCancelledForAggregate();
    EXPECT_EQ(helper.searchAggregate(), nullptr);
    EXPECT_EQ(helper.getActivePageNumberForAggregate(first->aggregateKey()), 0);
    EXPECT_EQ(helper.getActivePageNumberForAggregate(second->aggregateKey()), 1);
    // Shown again, the collection starts over with one page of all it holds.
    ASSERT_TRUE(helper.getListInfoFromAggregate(first).has_value());
    // The old split into 30 and 30 went with the record. The new one is built from the 60 items
    // still in the collection, so they form a single page.
    EXPECT_EQ(helper.getTheItemsRangeForAggregate(first), (Range { 0, 60 }));
}

TEST_F(SearchPagingTest, ItemsRemovedFromThePageAreLeftOutOfIt)
{
    const auto search = makeSearch(QStringLiteral("shrinking"));
    deliverAndShow(search, 20, kComplete);
    // A copy taken before the removal, because the expected page is cut from the original order.
    const QList<QVMediaItemPtr> before = search->items();
    search->removeItems(before.mid(0, 5));
    const std::optional<QList<QVMediaItemPtr>> page = helper.getListInfoFromAggregate(search);
    ASSERT_TRUE(page.has_value());
    // The page was recorded with 20 items and 15 are left, so the helper must shorten the slice to
    // what the collection still holds.
    EXPECT_EQ(*page, before.mid(5)) << "no empty entries past the end";
}

} // namespace
