// The site search's pages as the content pane turns them: the range each turn leaves, a page fetched before shown
// again without asking the site, and a turn the site cannot take yet leaving the page where it was.

#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVSiteSearch.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace C = QVContract;
using Range = QVSiteSearch::Range;
using Turn = QVSiteSearch::PageTurn;

void PrintTo(const Range& range, std::ostream* os)
{
    *os << '{' << range.location << ", " << range.length << '}';
}

namespace {

// A search collection no registry or site hears of: the test plays the site.
std::shared_ptr<QVCustomAggregate> makeSearch()
{
    auto search = std::make_shared<QVCustomAggregate>();
    search->QVAggregate::initWithInfo(
        { { kAggrKey, QStringLiteral("Turned") }, { kAggrType, QVAggregate::kSiteSearchAggregate },
            { kAggrCategory, QVAggregate::kPhotoCategory }, { kAggrName, QStringLiteral("Turned") } });
    return search;
}

void arrive(const std::shared_ptr<QVCustomAggregate>& search, int count)
{
    QVariantList items;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("turned-%1").arg(search->count() + i);
        items.append(QVariantMap { { C::kMediaId, id }, { C::kMediaTitle, id } });
    }
    search->didEndWithDataPendingDataRequest(items, C::kPendingNextPage, C::kRequestSearch);
}

TEST(SiteSearchPages, EachTurnLeavesTheRangeOfItsPage)
{
    QVSiteSearch pages;
    const auto search = makeSearch();
    arrive(search, 50);
    ASSERT_EQ(pages.takePage(search), (Range { 0, 50 }));
    // The second page arrived before the user turned to it (as after Previous).
    arrive(search, 30);
    ASSERT_EQ(pages.takePage(search), (Range { 0, 50 })) << "the first page stays shown";

    struct TurnCase {
        const char* what;
        bool next;
        Turn turn;
        Range range;
        bool previous;
    };
    const std::vector<TurnCase> cases {
        { "Previous on the first page", false, Turn::kNone, { 0, 50 }, false },
        { "Next to the page fetched before", true, Turn::kShown, { 50, 30 }, true },
        // The site offers a next page, but this search has no request it could send again.
        { "Next to a page the site cannot send yet", true, Turn::kNone, { 50, 30 }, true },
        { "Previous again", false, Turn::kShown, { 0, 50 }, false },
    };
    for (const TurnCase& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(pages.turnPage(search, test.next), test.turn);
        EXPECT_EQ(pages.takePage(search), test.range);
        EXPECT_EQ(pages.pageRange(search), test.range);
        EXPECT_EQ(pages.hasPreviousPage(), test.previous);
    }

    pages.forgetPages(search);
    EXPECT_EQ(pages.pageRange(search), (Range {})) << "a forgotten search has no page";
}

} // namespace
