// A search typed into the toolbar on each site, run as the program runs it: the real plug-in bundles of the build
// tree, one simulator serving all five sites, the real registry and request pools. What the content pane does
// with the answers (the page of the search, sorted by rank over the page, then Next) is played here through the
// paging helper, so each site's first and next page are seen as the user sees them.

#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVPluginManager.h"
#include "core/QVSearchResultHelper.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVSiteSearch.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/ClipwellSite.h"
#include "tools/sitesim/sites/ImbrookSite.h"
#include "tools/sitesim/sites/PictarnSite.h"
#include "tools/sitesim/sites/VomaroSite.h"
#include "tools/sitesim/sites/albumora/AlbumoraSite.h"

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using qvtest::waitUntil;
namespace C = QVContract;

// The limit for a single wait, not for the whole test; a wait ends as soon as its condition holds.
constexpr auto kNetworkWait = std::chrono::seconds(60);
// Catalogues large enough that a search finds more than one page of a hundred.
constexpr int kCatalogueSize = 900;

// What one round of the test needs: the id and category to announce as the selected site, the name
// for traces, and a way to ask the simulated site directly how many hits a word has.
struct SiteCase {
    QString siteId;
    QString name;
    int category;
    // The photos or videos a search text finds on the simulated site.
    std::function<int(const QString&)> found;
};

// Words the simulated catalogues' titles use; each site's search takes the first that finds more than a page.
const QStringList kCandidateWords { QStringLiteral("beach"), QStringLiteral("clip"), QStringLiteral("photo"),
    QStringLiteral("cats"), QStringLiteral("harbour"), QStringLiteral("red"), QStringLiteral("part"),
    QStringLiteral("day"), QStringLiteral("sunset"), QStringLiteral("new"), QStringLiteral("the") };

// The content pane's part: the search's active page, shown afresh with every answer of the site.
class PageShower {
public:
    // Sorts the part of the active page recorded so far, then lets the helper record the new items
    // and hands out the page. The sort has to come before the page is read, since the list is a
    // snapshot of the current order.
    void show(const std::shared_ptr<QVAggregate>& aggregate)
    {
        const auto search = std::dynamic_pointer_cast<QVCustomAggregate>(aggregate);
        // A null pointer also fails the cast, and the handler for a started search relies on that:
        // it passes null to empty the page. The helper's records and the answer count stay as they
        // are.
        if (!search) {
            page.clear();
            return;
        }
        const QVSearchResultHelper::Range range = helper.getTheItemsRangeForAggregate(search);
        // The sort takes an inclusive end index, so {100, 50} means 100 to 149. With length 0 the
        // end would fall before the start, which is why an empty page is skipped.
        if (range.length > 0)
            search->sortForTheParameterInOrderStartIndexEndIndex(
                QStringLiteral("Rank"), true, range.location, range.location + range.length - 1);
        page = helper.searchAggregateEdited(search).value_or(QList<QVMediaItemPtr> {});
        // Counts only answers that belong to a search; tests compare it with an earlier value to
        // see that a new one was shown.
        ++answers;
    }

    QVSearchResultHelper helper;
    QList<QVMediaItemPtr> page;
    int answers = 0;
};

// The simulator, plug-ins and registry are built once and shared by the whole suite through static
// members, while the window, toolbar and page shower are new for each test. A test therefore has
// to give up its searches, or they stay in the shared registry.
class SearchSitesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sFolder = new QTemporaryDir();
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        // Redirected before the first setValue, so the settings written below go to the temporary
        // folder and not to the user's own preferences.
        defaults.setStoragePathForTesting(sFolder->filePath(QStringLiteral("prefs.ini")));
        defaults.setValue(QStringLiteral("DownloadLocation"), sFolder->path());

        sSimulator = new qvsim::SiteSimulator();
        // The simulator has to be running before the sites are asked for their addresses below. If
        // this fails, sRegistry stays null, which SetUp checks and the suite's teardown allows
        // for.
        ASSERT_TRUE(sSimulator->start());
        const QString media = qvtest::fixturesDir() + QStringLiteral("/media");
        sClipwell = new qvsim::ClipwellSite();
        sVomaro = new qvsim::VomaroSite(kCatalogueSize);
        sAlbumora = new qvsim::AlbumoraSite();
        sImbrook = new qvsim::ImbrookSite(kCatalogueSize);
        sPictarn = new qvsim::PictarnSite(kCatalogueSize);
        sClipwell->install(*sSimulator, media);
        sVomaro->install(*sSimulator, media);
        sAlbumora->install(*sSimulator, media);
        sImbrook->install(*sSimulator, media);
        sPictarn->install(*sSimulator, media);
        const qvsim::SiteSimulator& sim = *sSimulator;
        // The plug-ins are pointed at the simulator before the plug-in manager is created, so no
        // plug-in can read a server setting before it is in place.
        defaults.setValue(QStringLiteral("ClipwellServer"), qvsim::ClipwellSite::webBase(sim));
        defaults.setValue(QStringLiteral("VomaroWebServer"), qvsim::VomaroSite::webBase(sim));
        defaults.setValue(QStringLiteral("VomaroImageServer"), qvsim::VomaroSite::imageBase(sim));
        defaults.setValue(QStringLiteral("AlbumoraServer"), qvsim::AlbumoraSite::feedBase(sim));
        defaults.setValue(QStringLiteral("AlbumoraMailDomain"), QLatin1String(qvsim::AlbumoraSite::kMailDomain));
        defaults.setValue(QStringLiteral("ImbrookServer"), qvsim::ImbrookSite::feedBase(sim));
        defaults.setValue(QStringLiteral("PictarnMainServer"), qvsim::PictarnSite::mainBase(sim));
        defaults.setValue(QStringLiteral("PictarnCommunityServer"), qvsim::PictarnSite::communityBase(sim));
        defaults.setValue(QStringLiteral("PictarnImageMarker"), qvsim::PictarnSite::imageMarker(sim));
        defaults.setValue(QStringLiteral("PictarnFullPrefix"), qvsim::PictarnSite::fullPrefix(sim));
        defaults.setValue(QStringLiteral("PictarnFullSuffix"), qvsim::PictarnSite::fullSuffix());

        sManager = new QVPluginManager(); // the build tree's plug-ins folder, as the program finds its own
        // The empty deleter makes this pointer a non-owning one: the manager is deleted by hand in
        // TearDownTestSuite, and a normal deleter would free it twice.
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(sManager, [](QVRequestRouter*) {}));
        QVAggregateController::Options options;
        // The registry's sites come from the plug-ins the manager found, so the manager must exist
        // first.
        options.siteList = sManager->getSiteList();
        options.siteOrder = QVariantMap {};
        sRegistry = QVAggregateController::create(options);
        sRegistry->install();
    }

    // Takes things down from the users to what they use: requests, manager, registry, router, and
    // last the simulator with its sites. The null checks cover a setup that stopped halfway.
    static void TearDownTestSuite()
    {
        if (sRegistry) {
            for (const std::shared_ptr<QVAggregate>& aggregate : sRegistry->aggregateList()) {
                if (auto site = std::dynamic_pointer_cast<QVCustomAggregate>(aggregate))
                    site->cancelDataRequest();
            }
        }
        if (sManager)
            sManager->shutdown();
        // Lets events queued by the cancelled requests run while the registry and the manager
        // still exist.
        QCoreApplication::processEvents();
        if (sRegistry) {
            sRegistry->uninstall();
            // Thumbnail work has to end before the suite's reference to the registry is dropped.
            sRegistry->waitForThumbnailPasses();
            sRegistry.reset();
        }
        // The router pointer does not keep the manager alive, so it must be cleared before the
        // delete or it would dangle.
        QVMediaItem::setRequestRouter(nullptr);
        delete sManager;
        sManager = nullptr;
        // Deleted before the sites that were installed on it, so it never runs with a site already
        // gone.
        delete sSimulator;
        sSimulator = nullptr;
        delete sClipwell;
        delete sVomaro;
        delete sAlbumora;
        delete sImbrook;
        delete sPictarn;
        // The storage path is moved away first, because QTemporaryDir removes its directory when
        // it is destroyed.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
        delete sFolder;
        sFolder = nullptr;
    }

    void SetUp() override
    {
        // Fails here with a clear cause when the suite's setup did not finish, instead of crashing
        // on a null registry further on.
        ASSERT_NE(sRegistry, nullptr);
        window = std::make_unique<QWidget>();
        auto* bar = new QToolBar(window.get());
        toolbar = new QVToolBarHandlr(window.get());
        toolbar->setRegistry(sRegistry);
        toolbar->placeIn(bar);
        // The toolbar is the context object of both connections, so they end with it. A started
        // search empties the page, which keeps the previous site's items from being taken for the
        // new answer.
        QObject::connect(
            toolbar->siteSearch(), &QVSiteSearch::searchStarted, toolbar, [this] { shower.show(nullptr); });
        QObject::connect(toolbar->siteSearch(), &QVSiteSearch::searchAnswered, toolbar,
            [this](const std::shared_ptr<QVAggregate>& search) { shower.show(search); });
        window->resize(700, 60);
        window->show();
        // Focus and simulated typing need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // Destroyed while the fixture still exists, so a handler that runs during the destruction
        // still finds a valid shower. Events left over are then processed before the next test.
        window.reset();
        QCoreApplication::processEvents();
    }

    // The lambdas capture nothing and read the static site pointers when they are called, so the
    // list is usable only between the suite's setup and teardown.
    static std::vector<SiteCase> siteCases()
    {
        return {
            { QStringLiteral("http://www.clipwell.example"), QStringLiteral("Clipwell"), QVAggregate::kVideoCategory,
                [](const QString& text) { return int(sClipwell->search(text).size()); } },
            { QStringLiteral("http://www.vomaro.example"), QStringLiteral("Vomaro"), QVAggregate::kVideoCategory,
                [](const QString& text) { return int(sVomaro->search(text).size()); } },
            { QStringLiteral("http://www.albumora.example"), QStringLiteral("Albumora"), QVAggregate::kPhotoCategory,
                [](const QString& text) { return int(sAlbumora->search(text).size()); } },
            { QStringLiteral("http://www.imbrook.example"), QStringLiteral("Imbrook"), QVAggregate::kPhotoCategory,
                [](const QString& text) { return int(sImbrook->search(text).size()); } },
            { QStringLiteral("http://www.pictarn.example"), QStringLiteral("Pictarn"), QVAggregate::kPhotoCategory,
                [](const QString& text) { return int(sPictarn->search(text).size()); } },
        };
    }

    // The search's page is in: the site sends no more of it and the pane has shown it.
    bool pageShown(const std::shared_ptr<QVCustomAggregate>& search, int answersBefore)
    {
        // A new answer alone is not enough, since a page may arrive in several chunks. The page
        // counts as shown when no chunk is outstanding, the list shown is as long as the recorded
        // range, and the recorded total equals the collection's count, so no item has arrived
        // unrecorded.
        return shower.answers > answersBefore && !search->isChunkPending()
            && shower.helper.getTheItemsRangeForAggregate(search).length == shower.page.size()
            && shower.helper.totalViewedResults() == search->count();
    }

    static inline QTemporaryDir* sFolder = nullptr;
    static inline qvsim::SiteSimulator* sSimulator = nullptr;
    static inline qvsim::ClipwellSite* sClipwell = nullptr;
    static inline qvsim::VomaroSite* sVomaro = nullptr;
    static inline qvsim::AlbumoraSite* sAlbumora = nullptr;
    static inline qvsim::ImbrookSite* sImbrook = nullptr;
    static inline qvsim::PictarnSite* sPictarn = nullptr;
    static inline QVPluginManager* sManager = nullptr;
    // Shared because the toolbar is handed the registry too; the other suite objects are raw
    // pointers, so that their order of deletion is explicit.
    static inline std::shared_ptr<QVAggregateController> sRegistry;

    std::unique_ptr<QWidget> window;
    QVToolBarHandlr* toolbar = nullptr;
    PageShower shower;
};

TEST_F(SearchSitesTest, ASearchOnEachSiteShowsItsFirstPageAndTheNext)
{
    // All sites run in one test on the same toolbar, so every round ends by clearing its search
    // before the next site is selected.
    for (const SiteCase& site : siteCases()) {
        SCOPED_TRACE(site.name.toStdString());
        ASSERT_NE(sManager->pluginForSite(site.siteId), nullptr) << "the plug-in did not load";
        QString word;
        for (const QString& candidate : kCandidateWords) {
            // Strictly more than a page: a word with exactly one page of hits would leave nothing
            // for Next to fetch.
            if (site.found(candidate) > QVSiteSearch::kSearchResultCount) {
                word = candidate;
                break;
            }
        }
        ASSERT_FALSE(word.isEmpty()) << "no word finds more than a page";

        // The source list selects the site; the user types the word and presses Return.
        NotificationCenter::defaultCenter().post(kHierarchySelectionChangedNotification, {},
            { { kAggrType, QVAggregate::kSiteListingAggregate }, { kAggrKey, site.siteId }, { kAggrName, site.name },
                { kAggrCategory, site.category }, { C::kSiteId, site.siteId } });
        QVSearchField* field = toolbar->searchField();
        // No event loop runs between the notification and this check, so the field has to be
        // usable as soon as post returns.
        ASSERT_TRUE(field->isEnabled());
        field->setFocus();
        QTest::keyClicks(field, word);
        QTest::keyClick(field, Qt::Key_Return);

        std::shared_ptr<QVCustomAggregate> search;
        // The search is looked up again on every poll, because there may be none yet when the wait
        // begins. The last value found stays in the outer variable for the checks that follow.
        ASSERT_TRUE(waitUntil(
            [&] {
                search = std::dynamic_pointer_cast<QVCustomAggregate>(toolbar->siteSearch()->searchAggregate());
                return search && pageShown(search, 0);
            },
            kNetworkWait))
            << "no first page for \"" << word.toStdString() << "\"";
        EXPECT_EQ(search->siteKey(), site.siteId);
        EXPECT_EQ(search->searchTerm(), word);
        // A copy, because the shower replaces its page with the next answer. Its size is also
        // where page 2 must start: after 100 items, at index 100.
        const QList<QVMediaItemPtr> first = shower.page;
        ASSERT_FALSE(first.isEmpty());
        EXPECT_LE(first.size(), QVSiteSearch::kSearchResultCount);
        EXPECT_EQ(shower.helper.getActivePageNumberForAggregate(search->aggregateKey()), 1);
        EXPECT_FALSE(shower.helper.isPreviousPageAvailable());
        ASSERT_TRUE(shower.helper.isNextPageAvailable()) << "the site has more than a page";
        EXPECT_TRUE(toolbar->siteSearch()->isSaveable());

        // Next: the page was never fetched, so the site is asked for it.
        const int answers = shower.answers;
        // The move comes before the request, so that the items that arrive are recorded as page 2.
        shower.helper.incrementPageNumber();
        ASSERT_TRUE(shower.helper.isResultAvailableWithAggregate());
        // The worker may still be finishing the first page's request: asking again later is what the pane does.
        ASSERT_TRUE(waitUntil([&] { return search->getNextSearchResults(); }, kNetworkWait));
        // Compared with the count read before the request, so the answers that built page 1 cannot
        // satisfy this wait.
        ASSERT_TRUE(waitUntil([&] { return pageShown(search, answers); }, kNetworkWait)) << "no next page";
        const QList<QVMediaItemPtr> second = shower.page;
        ASSERT_FALSE(second.isEmpty());
        EXPECT_LE(second.size(), QVSiteSearch::kSearchResultCount);
        EXPECT_EQ(shower.helper.getActivePageNumberForAggregate(search->aggregateKey()), 2);
        EXPECT_EQ(shower.helper.getTheItemsRangeForAggregate(search).location, first.size());
        EXPECT_TRUE(shower.helper.isPreviousPageAvailable());
        QSet<QString> firstIds;
        for (const QVMediaItemPtr& item : first)
            firstIds.insert(item->itemID());
        for (const QVMediaItemPtr& item : second)
            EXPECT_FALSE(firstIds.contains(item->itemID())) << item->itemID().toStdString() << " is on both pages";
        // A set drops duplicates, so equal sizes prove that no id occurs twice on the first page.
        EXPECT_EQ(firstIds.size(), first.size()) << "each item once";

        // Previous shows the first page again, sorted by rank over the page only, fetching nothing.
        const int requests = sSimulator->requestCount();
        shower.helper.decrementPageNumber();
        // Read after the step back, so it describes page 1 and limits the sort below to that
        // page's indexes, such as 0 to 99 for 100 items.
        const QVSearchResultHelper::Range range = shower.helper.getTheItemsRangeForAggregate(search);
        EXPECT_EQ(range, (QVSearchResultHelper::Range { 0, int(first.size()) }));
        search->sortForTheParameterInOrderStartIndexEndIndex(
            QStringLiteral("Rank"), true, range.location, range.location + range.length - 1);
        const QList<QVMediaItemPtr> again
            = shower.helper.getListInfoFromAggregate(search).value_or(QList<QVMediaItemPtr> {});
        ASSERT_EQ(again.size(), first.size());
        QSet<QString> againIds;
        for (qsizetype i = 0; i < again.size(); ++i) {
            againIds.insert(again.at(i)->itemID());
            // Compares neighbours, so the first item is passed over; equal ranks are allowed.
            if (i > 0) {
                EXPECT_LE(again.at(i - 1)->itemRank(), again.at(i)->itemRank()) << "the page is in rank order";
            }
        }
        // Compared as sets, since sorting may change the order of the page but not which items are
        // on it.
        EXPECT_EQ(againIds, firstIds);
        // Compared in order from the first index after page 1, which shows that the sort did not
        // reach past its end index.
        EXPECT_EQ(search->items().mid(first.size()), second) << "the second page stays as it was";
        EXPECT_EQ(sSimulator->requestCount(), requests);

        // The clear button gives the search up: the site's listing comes back.
        ASSERT_TRUE(waitUntil([&] { return !search->isChunkPending(); }, kNetworkWait));
        const QString key = search->aggregateKey();
        // The action runs at once, so the checks follow without a wait. The local pointer still
        // holds the search, so the null from the registry means that it was taken out, not merely
        // destroyed.
        field->clearAction()->trigger();
        EXPECT_EQ(sRegistry->aggregateForKey(key), nullptr);
        EXPECT_EQ(toolbar->siteSearch()->searchAggregate(), nullptr);
    }
}

} // namespace
