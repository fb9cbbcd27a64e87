// The content pane's small rules held apart from its widgets: why a collection shows no items (one state, the
// weightier reason staying) and which strip a state calls for.

#include "mainwindow/QVContentEmptyState.h"
#include "mainwindow/QVContentStrip.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Kind = QVContentEmptyState::Kind;
using Step = std::function<void(QVContentEmptyState&)>;

// Builds a step that reports one kind. The kind is captured by value, so the step stays valid in a
// table after this call has returned. It uses report() with one argument; the two-argument form is
// written out where a test needs it.
Step report(Kind kind)
{
    return [kind](QVContentEmptyState& state) { state.report(kind); };
}
const Step kSearchStarted = [](QVContentEmptyState& state) { state.searchStarted(); };
const Step kSearchAnswered = [](QVContentEmptyState& state) { state.searchAnswered(); };
const Step kReset = [](QVContentEmptyState& state) { state.reset(); };

// One table row: the steps run in order on a fresh state, and expected is the kind that must stand
// after the last of them. An empty step list checks the state as constructed.
struct Transition {
    std::string name;
    std::vector<Step> steps;
    Kind expected;
};

TEST(ContentEmptyState, OneStateWhateverHappensInTurn)
{
    using S = QVContentEmptyState;
    // Rows that report two kinds are about weight, so the order of their steps matters. With
    // kInvalidUser first and kConnectionError second the state moves up to kConnectionError; with
    // the two swapped it must stay there. The searchAnswered() rows show that delivered results
    // clear kSearching and kNoResults but leave kConnectionError and kInvalidUser standing.
    const std::vector<Transition> table {
        { "nothing happened", {}, S::kNone },
        { "a search runs", { kSearchStarted }, S::kSearching },
        { "a search delivers", { kSearchStarted, kSearchAnswered }, S::kNone },
        { "a search fails to connect", { kSearchStarted, report(S::kConnectionError) }, S::kConnectionError },
        { "a search finds nothing", { kSearchStarted, report(S::kNoResults) }, S::kNoResults },
        { "no results outweigh a connection error", { report(S::kNoResults), report(S::kConnectionError) },
            S::kNoResults },
        { "a connection error outweighs a refused account", { report(S::kInvalidUser), report(S::kConnectionError) },
            S::kConnectionError },
        { "a refused account does not hide a connection error",
            { report(S::kConnectionError), report(S::kInvalidUser) }, S::kConnectionError },
        { "a smart folder's empty run", { report(S::kNoSmartFolderResults) }, S::kNoSmartFolderResults },
        { "a new search ends a smart folder's empty run", { report(S::kNoSmartFolderResults), kSearchStarted },
            S::kSearching },
        { "a new search drops an old failure", { report(S::kConnectionError), kSearchStarted }, S::kSearching },
        { "delivered results end an empty answer", { report(S::kNoResults), kSearchAnswered }, S::kNone },
        { "delivered results leave a site failure", { report(S::kConnectionError), kSearchAnswered },
            S::kConnectionError },
        { "delivered results leave a refused account", { report(S::kInvalidUser), kSearchAnswered }, S::kInvalidUser },
        { "another collection starts clean", { report(S::kNoResults), kReset }, S::kNone },
    };
    for (const Transition& row : table) {
        // A new state for each row keeps a kind left by one row from outweighing the reports of
        // the next.
        QVContentEmptyState state;
        for (const Step& step : row.steps)
            step(state);
        EXPECT_EQ(state.kind(), row.expected) << row.name;
        // Asks the same question through is(), so that the two accessors cannot drift apart.
        EXPECT_TRUE(state.is(row.expected)) << row.name;
    }
}

TEST(ContentEmptyState, TheSitesWebPageIsToldApartFromAFailedConnection)
{
    using S = QVContentEmptyState;
    // Passing true as the second argument marks the failure as the site's web page. The kind is
    // still kConnectionError, so only isSiteWebPage() tells the two apart.
    const Step webPage = [](QVContentEmptyState& state) { state.report(S::kConnectionError, true); };
    // The bool is the expected isSiteWebPage(). Between two connection errors the later report
    // decides: web page then plain failure gives false, the reverse gives true. A web page
    // reported after kNoResults is outweighed and must not set the flag either.
    const std::vector<std::pair<Transition, bool>> table {
        { { "a failed connection", { report(S::kConnectionError) }, S::kConnectionError }, false },
        { { "the site's web page", { webPage }, S::kConnectionError }, true },
        { { "a failed connection after the web page", { webPage, report(S::kConnectionError) }, S::kConnectionError },
            false },
        { { "the web page after a failed connection", { report(S::kConnectionError), webPage }, S::kConnectionError },
            true },
        { { "no results outweigh the web page", { report(S::kNoResults), webPage }, S::kNoResults }, false },
        { { "a new search drops the web page", { webPage, kSearchStarted }, S::kSearching }, false },
        { { "another collection starts clean", { webPage, kReset, report(S::kConnectionError) }, S::kConnectionError },
            false },
    };
    for (const auto& [row, siteWebPage] : table) {
        QVContentEmptyState state;
        for (const Step& step : row.steps)
            step(state);
        EXPECT_EQ(state.kind(), row.expected) << row.name;
        EXPECT_EQ(state.isSiteWebPage(), siteWebPage) << row.name;
        // This shortcut holds because the rows here end only in kConnectionError, kNoResults or
        // kSearching. A row ending in kNone or kNoSmartFolderResults would need its own expected
        // value, since the next test wants false for both.
        EXPECT_EQ(state.blocksLoading(), row.expected != S::kSearching) << row.name;
    }
}

TEST(ContentEmptyState, OnlyASiteFailureStopsTheWaiting)
{
    using S = QVContentEmptyState;
    const std::vector<std::pair<Kind, bool>> table { { S::kNone, false }, { S::kSearching, false },
        { S::kNoSmartFolderResults, false }, { S::kInvalidUser, true }, { S::kConnectionError, true },
        { S::kNoResults, true } };
    for (const auto& [kind, blocks] : table) {
        QVContentEmptyState state;
        // Each kind is reported directly to a fresh state, with no search started first, so the
        // answer depends on the kind alone. That includes kNone and kSearching, which must pass
        // through report() without blocking.
        state.report(kind);
        EXPECT_EQ(state.blocksLoading(), blocks) << "state " << kind;
    }
}

TEST(ContentStrip, TheFirstStateThatHoldsChoosesTheRow)
{
    using S = QVContentStrip;
    struct Row {
        std::string name;
        S::Facts facts;
        S::StripRow expected;
    };
    // The arguments are positional and listed from the strongest claim on the strip to the
    // weakest, so a row of the table reads left to right as a priority list. Keep that order when
    // adding a fact.
    auto facts = [](bool burn, bool search, bool noResults, bool account, bool downloading, bool waiting) {
        S::Facts f;
        f.burnCollection = burn;
        f.siteSearch = search;
        f.noResults = noResults;
        f.accountSite = account;
        f.smartFolderDownloading = downloading;
        f.smartFolderWaiting = waiting;
        return f;
    };
    // Rows with several facts set pin the priority. The account row also sets downloading and
    // waiting and still expects kAccountStrip; the downloading row also sets waiting and expects
    // kCancelStrip. siteSearch and noResults lead to the same strip.
    const std::vector<Row> table {
        { "nothing", facts(false, false, false, false, false, false), S::kNoStrip },
        { "the burn collection", facts(true, false, false, false, false, false), S::kBurnStrip },
        { "burn before everything", facts(true, true, true, true, true, true), S::kBurnStrip },
        { "a site search", facts(false, true, false, false, false, false), S::kSearchStrip },
        { "no results keep the search strip", facts(false, false, true, false, false, false), S::kSearchStrip },
        { "a search before the account", facts(false, true, false, true, false, false), S::kSearchStrip },
        { "the account site", facts(false, false, false, true, true, true), S::kAccountStrip },
        { "a smart folder downloading", facts(false, false, false, false, true, true), S::kCancelStrip },
        { "a smart folder waiting", facts(false, false, false, false, false, true), S::kDownloadNowStrip },
    };
    for (const Row& row : table)
        EXPECT_EQ(S::rowFor(row.facts), row.expected) << row.name;
}

} // namespace
