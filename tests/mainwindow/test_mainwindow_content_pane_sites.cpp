// The content pane showing site collections as the program runs them: the real plug-in bundles of the build tree,
// the real registry, and the site simulator serving every site (or failing as told).

#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVPluginManager.h"
#include "core/QVSmartAggregate.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"
#include "platform/Keychain.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "slideshow/QVSlideshowHandler.h"
#include "tests/userdata/UserDataTestKit.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"
#include "tools/sitesim/sites/ClipwellSite.h"
#include "views/Controls/QVButton.h"
#include "views/CoverFlow/QVCoverFlowController.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/QVViewType.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace C = QVContract;
namespace R = QVSmartFolderRules;
using Pane = QVContentPaneController;
using qvtest::waitUntil;

namespace {

using qvtest::kAlbumora;
using qvtest::kClipwell;
using qvtest::kImbrook;
using qvtest::kVomaro;
// The longest a test waits for the simulator's answers to reach the pane.
constexpr auto kNetworkWait = std::chrono::seconds(60);

// The simulator, the plug-ins and the registry are made once and shared by all tests here; only
// the pane is new for each. What a test leaves in the registry or the preferences is there for the
// next, so the searches use keys of their own.
class ContentPaneSitesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The temporary folder and the in-memory keychain come first, so nothing made later
        // touches the user's preferences, downloads or passwords.
        sFolder = new QTemporaryDir();
        sKeychain = new Keychain::ScopedInMemoryBackend();
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setStoragePathForTesting(sFolder->filePath(QStringLiteral("prefs.ini")));
        defaults.setValue(QStringLiteral("DownloadLocation"), sFolder->path());
        sSimulator = new qvsim::SiteSimulator();
        ASSERT_TRUE(sSimulator->start());
        // Installing the sites gives back preference lines of the form key=value. They are stored
        // before the plug-in manager is made, so that the plug-ins find them when they load.
        const QStringList settings
            = qvsim::installAllSites(*sSimulator, qvtest::fixturesDir() + QStringLiteral("/media"));
        for (const QString& line : settings) {
            // Split at the first equals sign, so a value may hold more of them. A line without
            // one, or with an empty key, stops the setup.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            ASSERT_GT(eq, 0) << line.toStdString();
            defaults.setValue(line.left(eq), line.mid(eq + 1));
        }
        sManager = new QVPluginManager();
        // The manager is deleted by hand at the end, so this pointer is given a deleter that does
        // nothing.
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(sManager, [](QVRequestRouter*) {}));
        QVAggregateController::Options options;
        // The registry takes its sites from the loaded plug-ins, so the manager has to exist
        // first.
        options.siteList = sManager->getSiteList();
        options.siteOrder = QVariantMap {};
        sRegistry = QVAggregateController::create(options);
        sRegistry->install();
        sRegistry->createMissingPredefinedAggregates();
    }

    static void TearDownTestSuite()
    {
        // The registry is missing if the setup stopped early. Otherwise, requests still under way
        // are cancelled before the plug-ins that serve them shut down.
        if (sRegistry) {
            for (const std::shared_ptr<QVAggregate>& aggregate : sRegistry->aggregateList()) {
                if (auto site = std::dynamic_pointer_cast<QVCustomAggregate>(aggregate))
                    site->cancelDataRequest();
            }
        }
        sManager->shutdown();
        // Delivers what the shutdown left in the queue while the registry can still receive it.
        QCoreApplication::processEvents();
        if (sRegistry) {
            sRegistry->uninstall();
            sRegistry->waitForThumbnailPasses();
            sRegistry.reset();
        }
        // The router is a pointer that does not keep the manager alive, so it is taken away before
        // the manager is deleted.
        QVMediaItem::setRequestRouter(nullptr);
        delete sManager;
        sManager = nullptr;
        delete sSimulator;
        sSimulator = nullptr;
        // The preferences leave the temporary folder before the folder is removed.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
        delete sKeychain;
        sKeychain = nullptr;
        delete sFolder;
        sFolder = nullptr;
    }

    void SetUp() override
    {
        // A failed ASSERT here skips the test body, so a missing plug-in is reported at once and
        // not as a long wait for items.
        ASSERT_NE(sManager->pluginForSite(kClipwell), nullptr) << "the Clipwell plug-in did not load";
        // The simulator is shared, and a sticky fault set by one test would otherwise fail the
        // requests of the next.
        sSimulator->clearFaults();
        mPane = new Pane(sRegistry);
        mPaneView.reset(mPane->contentView());
        mPaneView->resize(800, 600);
        mPaneView->show();
    }

    void TearDown() override
    {
        // The pane ends with its view; the events still queued are handled afterwards, before the
        // next test makes a new pane.
        mPaneView.reset();
        mPane = nullptr;
        sSimulator->clearFaults();
        QCoreApplication::processEvents();
    }

    // What the source list posts for a row.
    static void select(const QVariantMap& row)
    {
        NotificationCenter::defaultCenter().post(kHierarchySelectionChangedNotification, {}, row);
    }

    static QVariantMap siteRow(const QString& siteId, int category)
    {
        // The site's id serves as key, name and site id alike, which is why a test can later look
        // for the listing by the site id.
        return { { kAggrKey, siteId }, { kAggrType, QVAggregate::kSiteListingAggregate }, { kAggrCategory, category },
            { kAggrName, siteId }, { C::kSiteId, siteId } };
    }

    // Ticks or unticks the site in the preferences' site list, as the preferences window does.
    static void offerSite(const QString& siteId, bool offered)
    {
        // The stored list holds this one site only and replaces what was stored before.
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("SiteInformation"),
            QVariantList { QVariantMap { { C::kSiteId, siteId }, { QStringLiteral("checkboxstate"), offered } } });
        // The call is made so that the registry takes in the changed preference; the list it fills
        // is not used.
        QVariantList shown;
        sRegistry->getSiteListForDisplay(shown);
    }

    // What the empty view says, as the cover flow shows it; empty when it shows the items.
    QString message() const
    {
        // Asks the rule the cover flow uses, so no cover flow has to be on show.
        const auto message = QVCoverFlowController::messageForCollection(*mPane, mPane->getAggregate());
        return message ? message->text : QString();
    }

    // Plain pointers, so that the order of making and deleting is set by hand in the suite's two
    // functions and not by the end of the program.
    static inline QTemporaryDir* sFolder = nullptr;
    static inline Keychain::ScopedInMemoryBackend* sKeychain = nullptr;
    static inline qvsim::SiteSimulator* sSimulator = nullptr;
    static inline QVPluginManager* sManager = nullptr;
    static inline std::shared_ptr<QVAggregateController> sRegistry;
    std::unique_ptr<QWidget> mPaneView; // owns the pane's controller too
    Pane* mPane = nullptr;
};

} // namespace

TEST_F(ContentPaneSitesTest, ASiteListingLoadsAndThenShowsItsItems)
{
    select(siteRow(kClipwell, QVAggregate::kVideoCategory));
    // What the pane asked the registry for: its own answer and the site's result count.
    const QVAggregateRequest asked = sRegistry->pendingRequest();
    // Read straight after the selection, before events run, while the request is still the
    // registry's pending one.
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->value(kAggrKey).toString(), kClipwell);
    EXPECT_EQ(asked->value(C::kResultCountKey).toInt(), Pane::kSiteResultCount);
    // The pane is converted to the interface type first, as the address of a base part may differ
    // from that of the object.
    EXPECT_EQ(QVAggregateController::delegateOfRequest(*asked).get(), static_cast<QVAggregateCreationResponse*>(mPane));
    // The loading message applies only while there is no collection, so it is not checked if one
    // is already there.
    if (!mPane->getAggregate()) {
        EXPECT_EQ(message(), QStringLiteral("Loading...")) << "nothing to show until the site answers";
    }

    // The first items prove that the listing arrived; a second wait below lets the pane catch up
    // with the listing's full count.
    ASSERT_TRUE(waitUntil([&] { return mPane->itemCount() > 0; }, kNetworkWait));
    const auto listing = mPane->getAggregate();
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->aggregateKey(), kClipwell);
    EXPECT_EQ(mPane->stripRow(), QVContentStrip::kNoStrip);
    EXPECT_EQ(mPane->siteName(), sRegistry->siteTitleOfSiteWithKey(kClipwell));
    EXPECT_FALSE(mPane->siteName().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return mPane->itemCount() == listing->count(); }, kNetworkWait));
    QVThumnailBrowserView* grid = mPane->thumbnailGrid();
    EXPECT_EQ(grid->contendHandlr(), mPane);
    // The same item object, so the grid shows the pane's own rows and keeps no copy of them.
    EXPECT_EQ(grid->itemAt(0), listing->objectAtIndex(0)) << "the grid reads the pane's rows";
    EXPECT_EQ(mPane->carrier()->currentView(), grid) << "a site starts as a grid";
}

TEST_F(ContentPaneSitesTest, TheGridShowsASiteListingWithThumbnailsAndASlideshowShowsTheEditor)
{
    select(siteRow(kClipwell, QVAggregate::kVideoCategory));
    ASSERT_TRUE(waitUntil([&] { return mPane->itemCount() > 0; }, kNetworkWait));
    QVThumnailBrowserView* grid = mPane->thumbnailGrid();
    ASSERT_EQ(mPane->viewType(), QVViewType::kThumbnailView);
    ASSERT_EQ(mPane->carrier()->currentView(), grid);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(mPane->getThumbnailView(), grid);

    // The visible cells are laid out and, the grid being at rest, fetch their thumbnails without a scroll.
    ASSERT_TRUE(waitUntil([&] { return grid->layoutManager().noOfColums() > 1; }, kNetworkWait));
    // The range's length counts the cells after the first: location 0 and length 5 mean cells 0 to
    // 5, six of them. That is why the loop runs through the end and why an empty range needs its
    // own flag. Items without a thumbnail address are left out, as no picture would ever arrive
    // for them.
    const auto visibleWithThumbnailAddresses = [&] {
        const QVIndexRange range
            = grid->layoutManager().imageIndexRangeInRectFromSumOfMedias(grid->visibleRect(), mPane->itemCount());
        QList<QVMediaItemPtr> visible;
        for (unsigned i = range.location; !range.empty && i <= range.location + range.length; ++i) {
            if (!mPane->itemAtIndex(int(i))->thumbnailURL().isEmpty())
                visible << mPane->itemAtIndex(int(i));
        }
        return visible;
    };
    // True for an empty list as well, so the callers first assert that there are cells to look at.
    const auto allArrived = [](const QList<QVMediaItemPtr>& items) {
        return std::all_of(
            items.cbegin(), items.cend(), [](const QVMediaItemPtr& item) { return item->isActualThumbnailImage(); });
    };
    QList<QVMediaItemPtr> visible = visibleWithThumbnailAddresses();
    ASSERT_FALSE(visible.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return allArrived(visible); }, kNetworkWait))
        << "the visible cells' thumbnails did not arrive";

    // A wheel scroll holds fetching back until the wheel rests; then the cells scrolled to fetch theirs.
    const QPointF inside(20, 20);
    // One notch of a wheel is 120 units, so this is three notches, and the minus sign scrolls
    // down.
    QWheelEvent wheel(inside, grid->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -3 * 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid->viewport(), &wheel);
    // The event is handled before sendEvent returns and no timer has run yet, so the grid must
    // still count as scrolling.
    EXPECT_FALSE(grid->isScrollStopped());
    ASSERT_TRUE(waitUntil([&] { return grid->isScrollStopped(); }, kNetworkWait));
    EXPECT_GT(grid->visibleRect().top(), 0) << "the wheel scrolled the grid";
    // Collected again, since other cells are visible now and the first ones have their pictures
    // already.
    visible = visibleWithThumbnailAddresses();
    ASSERT_FALSE(visible.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return allArrived(visible); }, kNetworkWait))
        << "the cells scrolled to did not get their thumbnails";

    // Selection goes to the grid's own selection, and Select All / None act on it.
    mPane->selectThumbnil(mPane->itemAtIndex(2));
    EXPECT_EQ(mPane->getSelectedItemIndices(), (QList<int> { 2 }));
    mPane->selectAll();
    // Compared by count with the pane's items, as the listing's size is up to the simulator.
    EXPECT_EQ(grid->getSelectedIndexArray().count(), mPane->itemCount());
    mPane->selectNone();
    EXPECT_TRUE(mPane->getSelectedItemIndices().isEmpty());

    // A slideshow takes the pane with its editor.
    QList<QVMediaItemPtr> photos;
    for (const QString& id : { QStringLiteral("PaneShowA"), QStringLiteral("PaneShowB"), QStringLiteral("PaneShowC") })
        photos << qvtest::makeFullItem(id, QVMediaItem::kPhotoItem, QVMediaItem::kViewed);
    // Added to the registry directly, so the slideshow needs no answer from a site.
    const auto show = qvtest::addCollection(*sRegistry, QVAggregate::kSlideShowAggregate, QVAggregate::kPhotoCategory,
        QStringLiteral("PaneShow"), QStringLiteral("Pane show"), photos);
    select({ { kAggrKey, show->aggregateKey() }, { kAggrType, QVAggregate::kSlideShowAggregate },
        { kAggrCategory, QVAggregate::kPhotoCategory }, { kAggrName, show->aggregateName() } });
    QVSlideshowHandler* editor = mPane->slideshowEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(mPane->carrier()->currentView(), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(grid->isVisible());
    // The editor must hold the very collection that was selected, or its Select All would act on
    // other photos.
    EXPECT_EQ(editor->mediaAggregate(), show);
    EXPECT_FALSE(mPane->statusField()->isVisible());
    mPane->selectAll();
    EXPECT_EQ(editor->mediaSelectionIndexArray(), (QList<int> { 0, 1, 2 })) << "Select All goes to the editor";
    mPane->selectNone();
    EXPECT_TRUE(editor->mediaSelectionIndexArray().isEmpty());
    // The grid's selection was emptied before the slideshow opened, so anything in it now would
    // have come from the Select All meant for the editor.
    EXPECT_TRUE(grid->getSelectedIndexArray().isEmpty()) << "the hidden grid is left alone";

    // Back to the listing: the grid again, the same editor kept for the next slideshow.
    select(siteRow(kClipwell, QVAggregate::kVideoCategory));
    // The listing may have to be answered again, so the return of the grid is waited for.
    ASSERT_TRUE(waitUntil([&] { return mPane->carrier()->currentView() == grid; }, kNetworkWait));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(mPane->statusField()->isVisible());
    EXPECT_EQ(mPane->slideshowEditor(), editor);
    // The registry outlives this test, so the slideshow is removed from it.
    sRegistry->removeAggregateForKey(show->aggregateKey());
}

TEST_F(ContentPaneSitesTest, ASearchIsSearchingThenShowsItsPageWithTheSaveStrip)
{
    // Stands for a search whose collection is not there yet: the pane must count as searching with
    // nothing to show.
    mPane->aggregateDidCreateForSearch(nullptr);
    EXPECT_TRUE(mPane->isSearching());
    EXPECT_EQ(mPane->statusField()->text(), QStringLiteral("Searching..."));
    EXPECT_FALSE(mPane->stripMainButton()->isEnabled()) << "nothing to save yet";

    select({ { kAggrKey, QStringLiteral("PaneSearch") }, { kAggrType, QVAggregate::kSiteSearchAggregate },
        { kAggrCategory, QVAggregate::kVideoCategory }, { kAggrName, QStringLiteral("clip of the day") },
        { C::kSiteId, kClipwell }, { kSearchTerm, QStringLiteral("clip of the day") } });
    ASSERT_TRUE(waitUntil([&] { return mPane->itemCount() > 0; }, kNetworkWait));
    EXPECT_EQ(mPane->getAggregate()->aggregateType(), QVAggregate::kSiteSearchAggregate);
    EXPECT_EQ(mPane->itemListMode(), Pane::kSearchPage);
    EXPECT_EQ(mPane->stripRow(), QVContentStrip::kSearchStrip);
    EXPECT_TRUE(mPane->carrier()->isStripShown());
    EXPECT_EQ(mPane->stripMainButton()->text(), Localization::string(QStringLiteral("Save Search")));
    // Asked relative to the pane's view, so the answer does not depend on whether the window
    // itself is on screen.
    EXPECT_TRUE(mPane->previousPageButton()->isVisibleTo(mPane->contentView()));
    // Search pages come in the site's order.
    const QList<QVMediaItemPtr> page = mPane->itemArray();
    // Starts at 1 to compare each item with the one before; equal ranks fail too.
    for (qsizetype i = 1; i < page.size(); ++i)
        EXPECT_LT(page.at(i - 1)->itemRank(), page.at(i)->itemRank()) << i;
}

TEST_F(ContentPaneSitesTest, NextAsksTheSiteForTheNextPageAndPreviousShowsTheFirstAgain)
{
    select({ { kAggrKey, QStringLiteral("PanePagedSearch") }, { kAggrType, QVAggregate::kSiteSearchAggregate },
        { kAggrCategory, QVAggregate::kVideoCategory }, { kAggrName, QStringLiteral("clip") },
        { C::kSiteId, kClipwell }, { kSearchTerm, QStringLiteral("clip") } });
    ASSERT_TRUE(waitUntil([&] { return mPane->itemCount() > 0; }, kNetworkWait));
    // A copy of the first page, in its order, to tell the pages apart later and to check the way
    // back.
    const QList<QVMediaItemPtr> first = mPane->itemArray();
    EXPECT_FALSE(mPane->previousPageButton()->isEnabled());
    ASSERT_TRUE(mPane->nextPageButton()->isEnabled());

    // While the first page's request is still finishing a click changes nothing, and the user clicks again.
    ASSERT_TRUE(waitUntil(
        [&] {
            // The wait runs this again and again. It clicks only while the first page is on show
            // and no search is running, so once the second page arrives no further click can ask
            // for a third.
            if (!mPane->isSearching() && mPane->itemArray() == first && mPane->nextPageButton()->isEnabled())
                mPane->nextPageButton()->click();
            // The list may be empty between the pages, and that must not pass for the second page.
            return !mPane->isSearching() && !mPane->itemArray().isEmpty() && mPane->itemArray() != first;
        },
        kNetworkWait))
        << "no second page";
    const QList<QVMediaItemPtr> second = mPane->itemArray();
    for (const QVMediaItemPtr& item : second)
        EXPECT_FALSE(first.contains(item)) << item->itemID().toStdString() << " is on both pages";
    EXPECT_TRUE(mPane->previousPageButton()->isEnabled());

    // Only the search's own asks count: the grid fetches thumbnails of whatever it shows.
    const auto searchAsks = [] {
        qsizetype count = 0;
        // Search requests are recognised by "search=" in their address; thumbnail requests do not
        // count.
        for (const qvsim::LogEntry& entry : sSimulator->requests())
            count += entry.target.contains("search=") ? 1 : 0;
        return count;
    };
    const qsizetype asked = searchAsks();
    EXPECT_GE(asked, 2) << "the first and the second page were asked for";
    mPane->previousPageButton()->click();
    // Checked without waiting: a page already fetched is shown within the click.
    EXPECT_EQ(mPane->itemArray(), first) << "the first page again, in its order";
    EXPECT_EQ(searchAsks(), asked) << "a page fetched before is not asked again";
    EXPECT_FALSE(mPane->previousPageButton()->isEnabled());
}

TEST_F(ContentPaneSitesTest, ASearchThatFindsNothingSaysSo)
{
    select({ { kAggrKey, QStringLiteral("PaneEmptySearch") }, { kAggrType, QVAggregate::kSiteSearchAggregate },
        { kAggrCategory, QVAggregate::kVideoCategory }, { kAggrName, QStringLiteral("sim-empty") },
        { C::kSiteId, kClipwell }, { kSearchTerm, QStringLiteral("sim-empty") } });
    // Waits for the pane's own verdict and not for zero items, as the count is zero while the
    // search is still running too.
    ASSERT_TRUE(waitUntil([&] { return mPane->isNoResultsFound(); }, kNetworkWait));
    EXPECT_EQ(message(), Localization::string(QStringLiteral("No Results found")));
    // The strip stays although nothing was found, while Next has no page to ask for.
    EXPECT_EQ(mPane->stripRow(), QVContentStrip::kSearchStrip);
    EXPECT_FALSE(mPane->nextPageButton()->isEnabled());
}

TEST_F(ContentPaneSitesTest, AFailingSiteShowsTheConnectionErrorAMomentLater)
{
    const auto title = [](const QString& siteId) { return sRegistry->siteTitleOfSiteWithKey(siteId); };
    // The two failures differ in what the person is told: a server that fails counts as a
    // connection error naming the site, while a web page sent in place of data has its own text.
    const struct {
        const char* name;
        QString siteId;
        int category;
        qvsim::Fault fault;
        bool webPage;
        QString message;
    } cases[] = {
        { "server error", kImbrook, QVAggregate::kPhotoCategory, qvsim::Fault::statusCode(503), false,
            Localization::string(QStringLiteral("Connection Error")) + title(kImbrook) + QStringLiteral(".") },
        // The site was reached: the person is not sent to look at their network.
        { "the site's web page", kVomaro, QVAggregate::kVideoCategory, qvsim::Fault::htmlPage(), true,
            Localization::string(QStringLiteral("Site Sent Web Page")).arg(title(kVomaro)) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sticky, so that every request of the case fails, including any that the pane or plug-in
        // repeats. The next case's fault takes its place and TearDown clears the last one.
        sSimulator->setFaultForAll(c.fault, qvsim::SiteSimulator::kSticky);
        QSignalSpy redrawn(mPane, &Pane::redrawn);
        select(siteRow(c.siteId, c.category));
        ASSERT_TRUE(waitUntil([&] { return mPane->isConnectionErrorOccured(); }, kNetworkWait));
        EXPECT_EQ(mPane->isSiteWebPageAnswered(), c.webPage);
        // The error is known before it is drawn. The count is taken in between, so the redraw that
        // follows must be a new one.
        const qsizetype before = redrawn.count();
        ASSERT_TRUE(redrawn.wait(5000)) << "the error is shown after its pause";
        EXPECT_GT(redrawn.count(), before);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(mPane->itemCount(), 0);
    }
}

TEST_F(ContentPaneSitesTest, TheAccountSiteWithoutAnAccountAsksForOne)
{
    select(siteRow(kAlbumora, QVAggregate::kPhotoCategory));
    // Checked straight after the selection: with no account in the in-memory keychain, the pane
    // can say so without an answer from the site.
    EXPECT_TRUE(mPane->checkForAlbumora());
    EXPECT_EQ(mPane->stripRow(), QVContentStrip::kAccountStrip);
    EXPECT_FALSE(mPane->isAlbumoraUserExists());
    EXPECT_EQ(message(), Localization::string(QStringLiteral("No User Found")));
}

TEST_F(ContentPaneSitesTest, ASmartFolderWaitingForItsRunOffersDownloadNow)
{
    // Two days ahead, so the folder's run cannot come due while the test is going on.
    const QDateTime later = QDateTime::currentDateTime().addDays(2);
    QVariantMap row { { kAggrType, QVAggregate::kSmartAggregate }, { kAggrCategory, QVAggregate::kVideoCategory },
        { kAggrName, QStringLiteral("Later") }, { C::kSiteId, kClipwell },
        { R::kFilters,
            QVariantList { QVariantMap { { R::kFilterKey, R::kFilterTitle }, { R::kOptionKey, R::kTextOption },
                { R::kValueKey, QStringLiteral("clip of the day") } } } },
        { R::kFilterSelectionKey, 0 }, { R::kTransferOptionKey, 0 },
        { R::kActions,
            QVariantList {
                QVariantMap { { R::kActionKey, R::kActionDownloadLater }, { R::kDownloadTime, later } } } } };
    // Ticked before the folder is selected, as the strip's buttons are enabled only for a site
    // that is offered.
    offerSite(kClipwell, true);
    select(row);
    // The folder's row has no key of its own here, so the key is later read from the collection
    // that was made.
    const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(mPane->getAggregate());
    ASSERT_NE(smart, nullptr) << "a smart folder is answered at once";
    ASSERT_FALSE(smart->scheduledDownloadTimeString().isEmpty());
    EXPECT_TRUE(mPane->isItForSmartFolder());
    EXPECT_EQ(mPane->stripRow(), QVContentStrip::kDownloadNowStrip);
    EXPECT_EQ(mPane->stripMainButton()->text(), Localization::string(QStringLiteral("Download Now")));
    EXPECT_TRUE(mPane->stripMainButton()->isEnabled()) << "its site is still offered";
    EXPECT_NE(qobject_cast<QVButton*>(mPane->stripMainButton()), nullptr) << "the strip's buttons are drawn as ours";
    QPushButton* edit = mPane->stripEditButton();
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isHidden()) << "Edit stands beside Download Now";
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->text(), Localization::string(QStringLiteral("Edit")));
    // A click asks the smart-folder handler to edit this folder, as the source list's Edit Smart Folder does.
    QStringList edited;
    // Collects the keys in a local list, so the observer has to be removed before the list goes
    // out of scope.
    const auto token = NotificationCenter::defaultCenter().addObserver(QString(kQVSmartFolderWillEditNotification), {},
        [&edited](const QVNotification& notification) { edited << notification.userInfo.value(kAggrKey).toString(); });
    edit->click();
    NotificationCenter::defaultCenter().removeObserver(token);
    // Exactly one request, for this folder; a second notification from the same click would fail
    // here.
    EXPECT_EQ(edited, QStringList { smart->aggregateKey() });
    EXPECT_EQ(message(),
        Localization::string(QStringLiteral("Smart Folder Format")).arg(smart->scheduledDownloadTimeString()));

    // Once its site is no longer offered, it cannot be downloaded now.
    offerSite(kClipwell, false);
    // Changing the preference alone does not reach the strip; this notification makes the pane
    // look again.
    NotificationCenter::defaultCenter().post(QString(kQVSmartFolderIsEditedNotification));
    // The strip itself stays, and only its buttons are disabled.
    EXPECT_EQ(mPane->stripRow(), QVContentStrip::kDownloadNowStrip);
    EXPECT_FALSE(mPane->stripMainButton()->isEnabled());
    EXPECT_FALSE(edit->isEnabled()) << "nor edited for a site no longer offered";

    // Its run found nothing: only the shown folder's own report counts.
    NotificationCenter::defaultCenter().post(QString(kQVNoSearchResultsFoundNotification), smart->selfVariant());
    // The folder is sent along as the report's sender, by which the pane knows that it is about
    // the folder on show.
    EXPECT_FALSE(mPane->isItForSmartFolder());
    EXPECT_TRUE(mPane->isNoResultsFromSmartFolder());
}

TEST_F(ContentPaneSitesTest, ASmartFolderWhoseRunFoundNothingSaysSoInEveryView)
{
    // No download time: once its run finds nothing, there is nothing else to say about it.
    const QVariantMap row { { kAggrType, QVAggregate::kSmartAggregate }, { kAggrCategory, QVAggregate::kVideoCategory },
        { kAggrName, QStringLiteral("Nothing") }, { C::kSiteId, kClipwell },
        { R::kFilters,
            QVariantList { QVariantMap { { R::kFilterKey, R::kFilterTitle }, { R::kOptionKey, R::kTextOption },
                { R::kValueKey, QStringLiteral("sim-empty") } } } },
        { R::kFilterSelectionKey, 0 }, { R::kTransferOptionKey, 0 }, { R::kActions, QVariantList {} } };
    // Preferences are shared between the tests, and one of them leaves this site unticked.
    offerSite(kClipwell, true);
    select(row);
    const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(mPane->getAggregate());
    ASSERT_NE(smart, nullptr);
    // No actions means no download time, so no waiting message can stand in the way of the one
    // tested here.
    ASSERT_TRUE(smart->scheduledDownloadTimeString().isEmpty());
    mPane->setViewType(QVViewType::kThumbnailView);
    QVThumnailBrowserView* grid = mPane->thumbnailGrid();
    EXPECT_EQ(grid->displayMessageForSmartFolder(), QString()) << "nothing is known of its run yet";

    // The site answers the folder's run with nothing found, as the plug-in reports it.
    smart->postNotificationError(C::kErrorNoResultsFound);
    // Known as soon as the error is posted, without a wait.
    ASSERT_TRUE(mPane->isNoResultsFromSmartFolder());
    const QString noResults = Localization::string(QStringLiteral("No Results found"));
    EXPECT_EQ(message(), noResults) << "the cover flow";
    // The grid words its message by itself, apart from the cover flow's rule, so each is checked.
    EXPECT_EQ(grid->displayMessageForSmartFolder(), noResults) << "the grid";

    // Another collection shown: the grid no longer speaks of the folder's run.
    select(siteRow(kClipwell, QVAggregate::kVideoCategory));
    // Only the old text is ruled out, as the grid may have something else to say while the listing
    // loads.
    EXPECT_NE(grid->displayMessageForSmartFolder(), noResults);
}
