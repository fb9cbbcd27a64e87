// The content pane's item commands, its burn strip and its status line: the status line's wording for each state
// of the shown collection as a table, and the commands on a shown pane over a real registry.

#include "support/ScriptedAlerts.h"
#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "mainwindow/QVBurnService.h"
#include "mainwindow/QVBurnStrip.h"
#include "mainwindow/QVContentItemCommands.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVStatusLine.h"
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "registry/RegistryTestKit.h"
#include "views/Controls/QVButton.h"
#include "views/Grid/QVThumnailBrowserView.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Two kinds of test live here. The table tests pass hand-built state structs to a static text
// function and compare the string it returns, with no widget or registry involved. The pane tests
// run on a fixture holding a registry, a visible pane, scripted alert answers and a burner that
// just records calls. They put items into a collection, post the selection notification so the
// pane shows it, run a command, then read back the collection, buttons, alerts and burner fields.
// Order matters: the grid selection is set after its collection is shown, and the buttons and the
// burn command work from that selection.
QString L(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

// ---- the status line ----

struct StatusCase {
    const char* name;
    QVStatusLineState state;
    QString expected;
};

// Sets the request type to the same value as the collection type, so a row describes a collection
// showing its own kind of request. Every field not set here keeps the struct's default, and a
// table row names just the fields that matter to it.
QVStatusLineState state(int viewType, int shown, int type)
{
    QVStatusLineState made;
    made.viewType = viewType;
    made.shownCount = shown;
    made.aggregateType = type;
    made.requestType = type;
    return made;
}

// Takes the base by value, so the change works on a copy and a whole row can be written as one
// expression. What the change returns is ignored; it must alter its argument by reference.
template <class F> QVStatusLineState with(QVStatusLineState base, F change)
{
    change(base);
    return base;
}

class StatusLineTable : public ::testing::TestWithParam<StatusCase> { };

TEST_P(StatusLineTable, SaysWhatTheCollectionHolds)
{
    // Starts as true so that the last check proves the function wrote false itself. A version that
    // left the pointer's target alone would fail on every row.
    bool keep = true;
    EXPECT_EQ(QVStatusLine::statusText(GetParam().state, &keep), GetParam().expected);
    EXPECT_FALSE(keep);
}

constexpr int kUser = QVAggregate::kUserAggregate;
constexpr int kSmart = QVAggregate::kSmartAggregate;

// The rows are built while the tests are being registered, before any SetUp runs, so the string
// lookup has to work that early. Expected texts mix looked-up words with fixed English such as
// "downloading" and "selected", so the table holds for English strings.
std::vector<StatusCase> statusCases()
{
    const QString items = L("items");
    const QString item = L("item");
    return {
        { "ThreeShownNoneSelected", state(0, 3, kUser), QStringLiteral("3 ") + items },
        { "OneOfThreeSelectedInTheList", with(state(0, 3, kUser), [](auto& s) { s.listSelectedRows = 1; }),
            QStringLiteral("1 of 3 selected") },
        { "OneShown", state(1, 1, kUser), QStringLiteral("1 ") + item },
        { "GridSelectionText",
            with(state(2, 5, kUser),
                [](auto& s) {
                    // The leading number comes from the grid's own text here: "2" over 5 shown
                    // gives "2 of 5 selected". The next row sets the flag but no text, and the
                    // line falls back to the plain count, "5 items".
                    s.hasGridText = true;
                    s.gridText = QStringLiteral("2");
                }),
            QStringLiteral("2 of 5 selected") },
        { "GridWithNothingSelected", with(state(2, 5, kUser), [](auto& s) { s.hasGridText = true; }),
            QStringLiteral("5 ") + items },
        { "SmartFolderFourOfTenDownloading", with(state(2, 10, kSmart), [](auto& s) { s.downloading = 4; }),
            QStringLiteral("10 ") + items + QStringLiteral(", 4 of 10 downloading") },
        { "SmartFolderAllDownloading", with(state(2, 4, kSmart), [](auto& s) { s.downloading = 4; }),
            QStringLiteral("4 ") + items + QStringLiteral(", 4 downloading") },
        { "CollectionDownloadsSinceStart",
            with(state(2, 6, kUser),
                [](auto& s) {
                    // An ordinary collection measures its downloads against the number at the
                    // start: 1 of 3, not 1 of the 6 shown. The smart folder rows above measure
                    // against the shown count instead, 4 of 10, and drop the "of" part when both
                    // numbers are equal, as with 4 of 4.
                    s.downloading = 1;
                    s.initialDownloading = 3;
                }),
            QStringLiteral("6 ") + items + QStringLiteral(", 1 of 3 downloading") },
        { "LiveFilterCountsItsOwnDownloads",
            with(state(2, 2, kUser),
                [](auto& s) {
                    // The filter's own count must win over the two collection-wide ones. The
                    // values 5 and 9 are there to be ignored; if they leaked in, the line would
                    // read "5 of 9 downloading" instead of "2 downloading".
                    s.liveFilter = true;
                    s.downloading = 5;
                    s.initialDownloading = 9;
                    s.liveFilterDownloading = 2;
                }),
            QStringLiteral("2 ") + items + QStringLiteral(", 2 downloading") },
        { "FavouritesWithASchedule",
            with(state(2, 2, QVAggregate::kFavoriteAggregate),
                [](auto& s) { s.scheduledTime = QStringLiteral("Friday 9:00"); }),
            QStringLiteral("2 ") + items + QStringLiteral(". Download scheduled for Friday 9:00.") },
        { "EmptyLibraryInTheList", state(0, 0, QVAggregate::kDefaultAggregate), L("No items in this collection.") },
        { "EmptyListingStillFetching", state(0, 0, QVAggregate::kSiteListingAggregate), L("Loading...") },
        { "SearchBeingFetched",
            with(state(0, 0, QVAggregate::kSiteSearchAggregate), [](auto& s) { s.searching = true; }),
            L("Searching...") },
        { "UnsavedSearchWithoutItems", state(0, 0, QVAggregate::kSiteSearchAggregate), L("Searching...") },
        { "NoResults", with(state(0, 0, QVAggregate::kSiteListingAggregate), [](auto& s) { s.noResults = true; }),
            L("No Results found") },
        { "SearchInsideACollection", state(0, 0, QVAggregate::kSearchInAggregate), L("No Results found") },
        { "ConnectionError",
            with(state(0, 0, QVAggregate::kSiteListingAggregate),
                [](auto& s) {
                    // With just this error flag set, the site name and a full stop are appended to
                    // the localized text. The next row puts the name into a placeholder instead.
                    s.connectionError = true;
                    s.siteName = QStringLiteral("Vomaro");
                }),
            L("Connection Error") + QStringLiteral("Vomaro.") },
        { "SiteAnsweredWithItsWebPage",
            with(state(0, 0, QVAggregate::kSiteListingAggregate),
                [](auto& s) {
                    // Both flags are set at once, which pins their priority: the web page text
                    // must replace the connection error text.
                    s.connectionError = true;
                    s.siteSentWebPage = true;
                    s.siteName = QStringLiteral("Vomaro");
                }),
            L("Site Sent Web Page").arg(QStringLiteral("Vomaro")) },
        { "AccountSiteWithoutAccount",
            with(state(0, 0, QVAggregate::kSiteListingAggregate), [](auto& s) { s.albumoraUserMissing = true; }),
            L("No User Found") },
        { "AccountRefused",
            with(state(0, 0, QVAggregate::kSiteListingAggregate), [](auto& s) { s.invalidUser = true; }),
            L("Invalid User") },
        { "SmartFolderWaitingForItsTime",
            with(state(0, 0, kSmart),
                [](auto& s) {
                    // The waiting flag brings in the sentence that holds the time. An empty smart
                    // folder without this flag or the no-results flag gets the ordinary count, "0
                    // items", two rows further down.
                    s.smartFolderWaiting = true;
                    s.scheduledTime = QStringLiteral("noon");
                }),
            L("Smart Folder Format").arg(QStringLiteral("noon")) },
        { "SmartFolderFoundNothing", with(state(0, 0, kSmart), [](auto& s) { s.noResultsFromSmartFolder = true; }),
            L("No Results found") },
        { "SmartFolderOtherwise", state(0, 0, kSmart), QStringLiteral("0 ") + items },
        { "EmptyFilterResult", with(state(0, 0, kUser), [](auto& s) { s.liveFilter = true; }),
            QStringLiteral("0 ") + items },
        { "EmptyTrashSaysNothing", state(0, 0, QVAggregate::kTrashAggregate), QString() },
    };
}

// Each row's name becomes the last part of its test's name, so names must be unique and hold just
// letters, digits and underscores, or the test library rejects them.
INSTANTIATE_TEST_SUITE_P(EveryState, StatusLineTable, ::testing::ValuesIn(statusCases()),
    [](const ::testing::TestParamInfo<StatusCase>& param) { return std::string(param.param.name); });

// The flag starts as false, the reverse of the table test, so true can come from nowhere but the
// function. The table has the same state without savedSearch, and there the line changes to the
// searching text with the flag false. The returned text is ignored here because the flag tells the
// caller to leave the line alone.
TEST(StatusLine, ASavedSearchWithoutItemsKeepsWhatTheLineSays)
{
    QVStatusLineState saved = state(0, 0, QVAggregate::kSiteSearchAggregate);
    saved.savedSearch = true;
    bool keep = false;
    QVStatusLine::statusText(saved, &keep);
    EXPECT_TRUE(keep);
}

// A negative count gives no label, and 1 is the one tested count that takes the singular; 0 is
// plural like 2. The shadow takes the opposite colour of the text, with more opacity for white
// under black (0.65) than for black under white (0.35).
TEST(StatusLine, ItemLabelsAndShadow)
{
    EXPECT_EQ(QVStatusLine::attachItemLabel(-1), QString());
    EXPECT_EQ(QVStatusLine::attachItemLabel(0), L("items"));
    EXPECT_EQ(QVStatusLine::attachItemLabel(1), L("item"));
    EXPECT_EQ(QVStatusLine::attachItemLabel(2), L("items"));
    const QColor underWhite = QVStatusLine::shadowColourForText(Qt::white);
    // rgb() reports the colour as fully opaque, so this comparison says nothing about the alpha
    // and the next line has to test it separately. The tolerance there absorbs the rounding of a
    // stored alpha value.
    EXPECT_EQ(underWhite.rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(underWhite.alphaF(), 0.35, 0.01);
    const QColor underBlack = QVStatusLine::shadowColourForText(Qt::black);
    EXPECT_EQ(underBlack.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(underBlack.alphaF(), 0.65, 0.01);
}

// ---- the commands on a shown pane ----

class FakeBurner : public QVBurnService {
public:
    // Returns a field the tests flip by hand. Starting a burn through this fake does not set it,
    // so a test must raise the flag and post the start and end notifications itself.
    bool getBurning() const override { return burning; }
    void putSheetForBurnCollectionCancel() override { }
    void setToBurnitem(int count) override { toBurn = count; }
    void setCancelButton(QAbstractButton* button) override { cancel = button; }
    void setBurnButton(QAbstractButton* button) override { burn = button; }
    void setStatusField(QLabel* field) override { status = field; }
    // Keeps the number of items and not the items, here and in the burn call below, so tests can
    // tell how many arrived but not which ones.
    void checkForNoItemAndnotAvailable(const Items& items) override { checked = static_cast<int>(items.size()); }
    void burnCDForItems(const Items& items) override { burnt = static_cast<int>(items.size()); }
    void ejectCD() override { ++ejects; }
    QString getBurningStatus() const override { return QStringLiteral("Stop the burn?"); }
    void cancelBurn() override { ++cancels; }
    bool burning = false;
    // In this and the next two fields, -1 means the call has not come yet. That keeps it apart
    // from a call with an empty list, which would store 0.
    int toBurn = -1;
    int checked = -1;
    int burnt = -1;
    int ejects = 0;
    int cancels = 0;
    // These three pointers are borrowed from the strip and not owned. They let a test check that
    // the burner was handed the very widgets the strip shows.
    QAbstractButton* cancel = nullptr;
    QAbstractButton* burn = nullptr;
    QLabel* status = nullptr;
};

// Catches the collection that a registry request produces. It holds a shared pointer, so the
// collection stays alive after the request is gone.
class Requester : public QVAggregateCreationResponse {
public:
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override { last = aggregate; }
    std::shared_ptr<QVAggregate> last;
};

class ItemCommandsTest : public ::testing::Test {
protected:
    // The preferences are redirected into the temporary folder before the registry and the pane
    // exist, so that neither reads or writes the real settings. The registry is installed before
    // the pane is built on it. A fatal failure in here skips the body of the test.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        UserDefaults::standardUserDefaults().setStoragePathForTesting(folder.filePath(QStringLiteral("prefs.ini")));
        QVAggregateController::Options options;
        options.siteList = QVariantMap {};
        options.siteOrder = QVariantMap {};
        registry = QVAggregateController::create(options);
        registry->install();
        // The tests later fetch the photo and video libraries and the Trash from the registry
        // without making them, so they have to exist by the time SetUp ends.
        registry->createMissingPredefinedAggregates();
        alerts = qvtest::ScriptedAlerts::install();
        pane = new QVContentPaneController(registry);
        // The smart pointer takes over the pane's widget, which lets TearDown choose the moment it
        // is destroyed.
        paneView.reset(pane->contentView());
        paneView->resize(800, 600);
        paneView->show();
        paneView->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(paneView.get()));
        pane->burnStrip().setBurnService(&burner);
        // The hook records each item that reaches playback together with the list it was to be
        // played among. An empty record therefore proves a command stopped before that point.
        pane->setPlayHook([this](const QVContentPane::ItemPtr& item, const QList<QVContentPane::ItemPtr>& shown) {
            played.append(item);
            playedAmong = shown;
        });
    }

    // The view goes first, while the registry and the alert script it may use are still in place.
    // Thumbnail work is waited for and queued events are delivered before the fixture's members,
    // and with them the folder holding the item files, are destroyed. The preferences path is put
    // back last.
    void TearDown() override
    {
        paneView.reset();
        qvtest::ScriptedAlerts::uninstall();
        registry->uninstall();
        registry->waitForThumbnailPasses();
        QCoreApplication::processEvents();
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

    // Makes an item whose state and file are independent, so a test can have one marked as
    // downloaded with nothing on disk. The tests pass type 0 for items of video collections and 1
    // for photos. The id also names the file, so two items of one test must not share an id.
    QVMediaItemPtr item(const QString& id, const QString& title, int type, int state, bool withFile)
    {
        auto made = std::make_shared<QVMediaItem>();
        made->setItemID(id);
        made->setTitle(title);
        made->setTitleForDisplay(title); // what the list shows and filters by
        made->setItemType(type);
        made->setState(state);
        // Without a file the path is left unset, which is how the playing test gets its missing
        // item.
        if (withFile) {
            const QString path = folder.filePath(id + QStringLiteral(".file"));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("data");
            made->setFilePath(path);
        }
        return made;
    }

    // Asks the registry for a new user collection named "Mine" and fills it. The answer must
    // arrive during the request call, because the result is read on the very next step.
    std::shared_ptr<QVAggregate> collection(int category, const QList<QVMediaItemPtr>& items)
    {
        Requester requester;
        auto request = registry->createRequestDictionaryForAggregateTypeCategoryTypeAggregateName(
            QVAggregate::kUserAggregate, category, QStringLiteral("Mine"));
        // The empty deleter lets a shared pointer refer to the local requester without trying to
        // free it. The requester is gone when this function returns, so nothing may call it after
        // that.
        const auto delegate = std::shared_ptr<Requester>(&requester, [](Requester*) {});
        request->insert(kAggrDelegate, QVAggregateController::requestDelegate(delegate));
        registry->requestForAggregateOfType(request);
        // The link is made in both directions: the collection lists the item, and the item notes
        // the collection's key.
        for (const QVMediaItemPtr& each : items) {
            requester.last->addItem(each);
            each->addParentAggregateWithKey(requester.last->aggregateKey());
        }
        return requester.last;
    }

    // Fills the registry's existing photo library and does not create a collection, so calling it
    // adds to what the library already holds. A caller that fetched the library earlier sees the
    // new items in it.
    std::shared_ptr<QVAggregate> photoLibrary(const QList<QVMediaItemPtr>& items)
    {
        auto library = registry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem);
        for (const QVMediaItemPtr& each : items) {
            library->addItem(each);
            each->addParentAggregateWithKey(library->aggregateKey());
        }
        return library;
    }

    // Shows a collection by posting the notification, not by calling the pane. The tests read the
    // pane straight afterwards, so they rely on it reacting before post() returns.
    static void select(const std::shared_ptr<QVAggregate>& shown)
    {
        NotificationCenter::defaultCenter().post(kHierarchySelectionChangedNotification, {},
            { { kAggrKey, shown->aggregateKey() }, { kAggrType, shown->aggregateType() },
                { kAggrCategory, shown->aggregateCategoryType() }, { kAggrName, shown->aggregateName() } });
    }

    // Reads the collection and not the pane, so items hidden by a filter are still listed, in the
    // collection's own order.
    QStringList titles(const std::shared_ptr<QVAggregate>& of) const
    {
        QStringList names;
        for (const QVMediaItemPtr& each : of->items())
            names.append(each->title());
        return names;
    }

    // Declared first, so it is destroyed last: the directory outlives the registry and the view,
    // which work with files inside it.
    QTemporaryDir folder;
    std::shared_ptr<QVAggregateController> registry;
    std::shared_ptr<qvtest::ScriptedAlerts> alerts;
    QVContentPaneController* pane = nullptr;
    std::unique_ptr<QWidget> paneView;
    FakeBurner burner;
    QList<QVContentPane::ItemPtr> played;
    QList<QVContentPane::ItemPtr> playedAmong;
};

// Indexes given to the delete command are rows of the filtered list, not positions in the
// collection. The test covers that translation and an index beyond the end.
TEST_F(ItemCommandsTest, DeletingFromAFilteredListDeletesExactlyThoseItems)
{
    const auto shown = collection(QVAggregate::kVideoCategory,
        { item(QStringLiteral("1"), QStringLiteral("Apple"), 0, QVMediaItem::kDownloaded, true),
            item(QStringLiteral("2"), QStringLiteral("Banana"), 0, QVMediaItem::kDownloaded, true),
            item(QStringLiteral("3"), QStringLiteral("Apricot"), 0, QVMediaItem::kDownloaded, true),
            item(QStringLiteral("4"), QStringLiteral("Grape"), 0, QVMediaItem::kDownloaded, true) });
    select(shown);
    pane->setFilterText(QStringLiteral("ap"));
    ASSERT_EQ(pane->itemCount(), 3); // Apple, Apricot, Grape
    // Rows 2 and 0 are Grape and Apple, which sit at positions 3 and 0 of the collection. Both
    // must be resolved against the list as it stood before the delete: taking Apple out first
    // would move Grape to row 1 and leave row 2 empty. Using the rows as collection positions
    // would wrongly remove Apricot.
    pane->deleteItemsInSet({ 2, 0 });
    EXPECT_EQ(titles(shown), QStringList({ QStringLiteral("Banana"), QStringLiteral("Apricot") }));
    ASSERT_EQ(pane->itemCount(), 1);
    EXPECT_EQ(pane->itemAtIndex(0)->title(), QStringLiteral("Apricot"));

    // Clearing the filter brings Banana back as row 0 ahead of Apricot, so the next delete hits
    // Banana and index 7 matches nothing.
    pane->setFilterText(QString());
    pane->deleteItemsInSet({ 0, 7 });
    EXPECT_EQ(titles(shown), QStringList({ QStringLiteral("Apricot") })) << "an index out of range is skipped";
}

// Walks through what can stop playback. All four items are in the shown collection, so what
// differs is the Trash, the restriction and the file.
TEST_F(ItemCommandsTest, PlayingAsksWhenTheItemIsInTheTrashOrRestricted)
{
    const QVMediaItemPtr free = item(QStringLiteral("f"), QStringLiteral("Free"), 0, QVMediaItem::kDownloaded, true);
    const QVMediaItemPtr kept = item(QStringLiteral("r"), QStringLiteral("Kept"), 0, QVMediaItem::kViewed, true);
    kept->setIsRestricted(true);
    const QVMediaItemPtr gone = item(QStringLiteral("g"), QStringLiteral("Gone"), 0, QVMediaItem::kDownloaded, false);
    const QVMediaItemPtr binned
        = item(QStringLiteral("t"), QStringLiteral("Binned"), 0, QVMediaItem::kDownloaded, true);
    const auto shown = collection(QVAggregate::kVideoCategory, { free, kept, gone, binned });
    // The item joins the Trash but also stays in the shown collection, and it has its file. Being
    // in the Trash is thus the one reason left for the alert.
    registry->aggregateForKey(registry->itemHandler()->trashAggregateKey())->addItem(binned);
    select(shown);

    pane->playMovie(binned);
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.at(0).title, L("Item_In_Trash_Title"));

    // With this preference at 1 a restricted item raises an alert, and at 0, further down, the
    // same item plays without one. The alert's scripted answer here does not lead to playback.
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("ViewRestrictedVideos"), 1);
    pane->playMovie(kept);
    ASSERT_EQ(alerts->shown.size(), 2);
    EXPECT_EQ(alerts->shown.at(1).title, L("Restricted_Video_Title"));
    EXPECT_TRUE(played.isEmpty());

    // The item is marked as downloaded but has no file. It must neither play nor raise a third
    // alert, so the alert count stays at 2.
    pane->playMovie(gone);
    EXPECT_TRUE(played.isEmpty()) << "a missing file plays nothing";
    EXPECT_EQ(alerts->shown.size(), 2);

    UserDefaults::standardUserDefaults().setValue(QStringLiteral("ViewRestrictedVideos"), 0);
    pane->playMovie(kept);
    // Row 0 is the unrestricted item, so the record now holds the restricted one first and this
    // one second.
    pane->playSelectedItemAtIndex(0);
    ASSERT_EQ(played.size(), 2);
    EXPECT_EQ(played.at(0), kept);
    EXPECT_EQ(played.at(1), free);
    EXPECT_EQ(playedAmong.size(), 4) << "played among the shown items";
}

// Index 0 is a downloaded photo and index 1 is not. The slideshow button needs at least one
// downloaded photo in the selection; a mixed selection is enough.
TEST_F(ItemCommandsTest, TheButtonsFollowTheSelectedDownloadedPhotos)
{
    const auto library
        = photoLibrary({ item(QStringLiteral("p1"), QStringLiteral("One"), 1, QVMediaItem::kDownloaded, true),
            item(QStringLiteral("p2"), QStringLiteral("Two"), 1, QVMediaItem::kNotDownloaded, false) });
    select(library);
    QVContentItemCommands& commands = pane->itemCommands();
    EXPECT_FALSE(commands.createSlideshowButton()->isEnabled());
    pane->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ 1 }, false);
    // The selection was put into the grid from code, so the test asks for the button update itself
    // before reading the buttons.
    pane->handleTheButtonsBasedOnSelectedItems();
    EXPECT_FALSE(commands.createSlideshowButton()->isEnabled()) << "nothing downloaded is selected";
    pane->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ 0, 1 }, false);
    pane->handleTheButtonsBasedOnSelectedItems();
    EXPECT_TRUE(commands.createSlideshowButton()->isEnabled());
    EXPECT_TRUE(commands.validateMenuItem(QVContentItemCommands::Command::CreateSlideShow));
    EXPECT_FALSE(commands.transferButton()->isEnabled()) << "no transfer in this program yet";
    EXPECT_FALSE(commands.validateMenuItem(QVContentItemCommands::Command::TransferCollection));
    // Two filters apply to the same indexes. Asking for photos drops index 1 because it is not
    // downloaded, leaving one item; asking for videos drops both.
    EXPECT_EQ(commands.getArrayFromSelectedIndexes({ 0, 1 }, QVMediaItem::kPhotoItem).size(), 1);
    EXPECT_TRUE(commands.getArrayFromSelectedIndexes({ 0, 1 }, QVMediaItem::kVideoItem).isEmpty());
}

// Follows the two buttons through a series of collections. Visibility depends on the collection
// shown, while being enabled depends on the selection, so the two are checked separately.
TEST_F(ItemCommandsTest, OnlyALibraryWithItemsShowsCreateSlideshowAndTransfer)
{
    QVContentItemCommands& commands = pane->itemCommands();
    // Pairs the two flags so that one comparison covers both buttons and a mismatch in either
    // fails it.
    struct Shown {
        bool slideshow;
        bool transfer;
        bool operator==(const Shown&) const = default;
    };
    // isVisibleTo() asks whether the button would show if the pane did, so the answer does not
    // hang on the window's own state.
    const auto shown = [&] {
        return Shown { commands.createSlideshowButton()->isVisibleTo(paneView.get()),
            commands.transferButton()->isVisibleTo(paneView.get()) };
    };
    EXPECT_EQ(shown(), (Shown { false, false })) << "nothing is shown at start";

    const auto photos = registry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem);
    select(photos);
    EXPECT_EQ(shown(), (Shown { false, false })) << "an empty library";

    const auto videos = registry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kVideoItem);
    const QVMediaItemPtr video = item(QStringLiteral("v1"), QStringLiteral("Film"), 0, QVMediaItem::kDownloaded, true);
    videos->addItem(video);
    video->addParentAggregateWithKey(videos->aggregateKey());
    // The video was added straight to the library, so the library is selected again to have the
    // pane judge it with its new content.
    select(videos);
    EXPECT_EQ(shown(), (Shown { false, true })) << "videos make no slideshow";
    EXPECT_FALSE(commands.transferButton()->isEnabled());
    // The menus' words for the command, never a key of the string table.
    EXPECT_EQ(commands.transferButton()->toolTip(), QStringLiteral("Send to Music Library"));

    photoLibrary({ item(QStringLiteral("p1"), QStringLiteral("One"), 1, QVMediaItem::kDownloaded, true) });
    select(photos);
    EXPECT_EQ(shown(), (Shown { true, true }));
    // The tool tip follows the library on show: the same button named the music library while the
    // videos were shown.
    EXPECT_EQ(commands.transferButton()->toolTip(), QStringLiteral("Send to Photo Library"));
    // Enables the button on purpose. Without this, the later checks that it comes back disabled
    // would pass even if nothing had reset it.
    pane->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ 0 }, false);
    pane->handleTheButtonsBasedOnSelectedItems();
    ASSERT_TRUE(commands.createSlideshowButton()->isEnabled());

    // Elsewhere they are hidden, and they come back disabled: nothing selected there counts here.
    const auto trash = registry->aggregateForKey(registry->itemHandler()->trashAggregateKey());
    ASSERT_TRUE(trash);
    select(trash);
    EXPECT_EQ(shown(), (Shown { false, false })) << "the Trash";
    EXPECT_FALSE(commands.createSlideshowButton()->isEnabled());
    select(collection(QVAggregate::kPhotoCategory, { item(QStringLiteral("c1"), QStringLiteral("C"), 1, 3, true) }));
    EXPECT_EQ(shown(), (Shown { false, false })) << "a collection of the user's";

    // Making a burn collection hides them there only: the library shows them again afterwards.
    select(photos);
    pane->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ 0 }, false);
    pane->burnStrip().burnCD();
    // Making the burn collection also shows it: the pane has switched by itself, with no selection
    // posted by the test.
    ASSERT_EQ(pane->getAggregate()->aggregateType(), QVAggregate::kBurnAggregate);
    EXPECT_EQ(shown(), (Shown { false, false })) << "the burn collection";
    select(photos);
    EXPECT_EQ(shown(), (Shown { true, true })) << "the library after a burn collection was made";
    EXPECT_FALSE(commands.createSlideshowButton()->isEnabled());
}

// Follows one burn from the selection to a failed end. A viewed photo counts as burnable just like
// a downloaded one, so both items go into the collection.
TEST_F(ItemCommandsTest, BurningTheSelectionMakesTheBurnCollectionAndDrivesItsStrip)
{
    const auto library
        = photoLibrary({ item(QStringLiteral("p1"), QStringLiteral("One"), 1, QVMediaItem::kDownloaded, true),
            item(QStringLiteral("p2"), QStringLiteral("Two"), 1, QVMediaItem::kViewed, true) });
    select(library);
    QVBurnStrip& strip = pane->burnStrip();
    EXPECT_FALSE(strip.validateBurnCD()) << "nothing selected";
    pane->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ 0, 1 }, false);
    ASSERT_TRUE(strip.validateBurnCD());

    // Created ahead of the command so that the creation notification is among those it records.
    qvtest::Notifications posted;
    strip.burnCD();
    ASSERT_TRUE(registry->isBurnAggregatePresent());
    ASSERT_NE(pane->getAggregate(), nullptr);
    EXPECT_EQ(pane->getAggregate()->aggregateType(), QVAggregate::kBurnAggregate);
    EXPECT_EQ(pane->getAggregate()->aggregateName(), QStringLiteral("Burn Collection"));
    EXPECT_EQ(pane->getAggregate()->count(), 2);
    EXPECT_EQ(posted.countOf(QString(kQVAggregateDidCreatedNotification)), 1);
    EXPECT_EQ(pane->stripRow(), QVContentStrip::kBurnStrip);
    // Showing the strip has already told the burner how many items there are, had them checked and
    // passed it the buttons and the status field, all before Burn is clicked.
    EXPECT_EQ(burner.toBurn, 2);
    EXPECT_EQ(burner.checked, 2);
    EXPECT_EQ(burner.burn, strip.burnButton());
    EXPECT_EQ(burner.cancel, strip.cancelButton());
    EXPECT_NE(burner.status, nullptr);
    EXPECT_TRUE(strip.burnButton()->isVisibleTo(paneView.get()));
    EXPECT_FALSE(strip.validateBurnCD()) << "one burn collection at a time";
    // A picture of the strip for looking at, when asked for.
    if (const QString pictures = qEnvironmentVariable("QUORVEL_TEST_PICTURES"); !pictures.isEmpty())
        paneView->grab().save(pictures + QStringLiteral("/burn-strip.png"));

    QTest::mouseClick(strip.burnButton(), Qt::LeftButton);
    EXPECT_EQ(burner.burnt, 2);
    // The fake records the click but starts nothing, so the test plays the burner's part and
    // announces the start. That notification is what marks the burn as in progress and disables
    // Cancel.
    NotificationCenter::defaultCenter().post(kBurningDidStart);
    EXPECT_TRUE(pane->isBurnInProgress());
    EXPECT_FALSE(strip.cancelButton()->isEnabled());
    burner.burning = true;
    // Row 0 is a valid index, so the count staying at 2 shows that the delete was refused and not
    // merely missed.
    pane->deleteItemsInSet({ 0 });
    EXPECT_EQ(pane->getAggregate()->count(), 2) << "nothing leaves the collection while it burns";
    burner.burning = false;

    alerts->answerWith = 0;
    // The error text travels in the notification's user info. It makes the end a failure, which
    // raises the alert, yet the burn still stops counting as in progress and Cancel works again.
    NotificationCenter::defaultCenter().post(kBurningDidEnd, {}, { { kBurnErrorStatus, QStringLiteral("media") } });
    ASSERT_FALSE(alerts->shown.isEmpty());
    EXPECT_EQ(alerts->shown.last().title, L("BurnErr"));
    // The burner's own reason, and that the collection stays for another try.
    EXPECT_EQ(alerts->shown.last().message, L("Burn_Failed_Msg").arg(QStringLiteral("media")));
    EXPECT_TRUE(alerts->shown.last().message.contains(QStringLiteral("media")));
    EXPECT_FALSE(pane->isBurnInProgress());
    EXPECT_TRUE(strip.cancelButton()->isEnabled());
}

// Calls back before each paint of the object it watches.
class PaintWatch : public QObject {
public:
    // Just stores the callback. The caller installs the filter, and must remove it before anything
    // the callback refers to goes away.
    explicit PaintWatch(std::function<void()> onPaint)
        : mOnPaint(std::move(onPaint))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter runs ahead of the widget's own handler, so the callback sees the state the
        // paint begins with. The base class then returns false and the button paints as usual.
        if (event->type() == QEvent::Paint)
            mOnPaint();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> mOnPaint;
};

// The burn strip's two buttons are drawn from pictures: found in the pane as the strip shows them, a press is
// drawn pressed once, and the cancel button that cannot act while the disc burns is drawn disabled.
TEST_F(ItemCommandsTest, TheBurnStripsButtonsAreDrawnFromPictures)
{
    const auto library
        = photoLibrary({ item(QStringLiteral("p1"), QStringLiteral("One"), 1, QVMediaItem::kDownloaded, true) });
    select(library);
    pane->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ 0 }, false);
    pane->burnStrip().burnCD();
    // Each button is looked up by name as a plain push button and then cast, so a button of the
    // wrong class ends as null just as a missing one does.
    auto* burn = qobject_cast<QVButton*>(paneView->findChild<QPushButton*>(QStringLiteral("BurnButton")));
    auto* cancel = qobject_cast<QVButton*>(paneView->findChild<QPushButton*>(QStringLiteral("BurnCancelButton")));
    ASSERT_NE(burn, nullptr) << "the Burn button is a plain push button";
    ASSERT_NE(cancel, nullptr) << "the Cancel button is a plain push button";
    ASSERT_TRUE(burn->isVisible());
    ASSERT_TRUE(burn->isEnabled());
    EXPECT_EQ(burn->buttonState(), 1);
    // Taken before the watch is installed, so this paint is not counted, and kept as the picture
    // the later one must equal.
    const QImage normal = burn->grab().toImage();

    // The state each paint of the button starts from.
    QList<int> painted;
    PaintWatch watch([&] { painted.append(burn->buttonState()); });
    burn->installEventFilter(&watch);
    QTest::mousePress(burn, Qt::LeftButton, {}, burn->rect().center());
    // A press schedules its repaint instead of painting at once, so the test waits for the first
    // paint to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.isEmpty(); }));
    // Grabbing the widget paints it again, which passes through the watch too and adds an entry of
    // its own.
    EXPECT_EQ(burn->grab().toImage(), normal) << "a paint after the pressed one shows the normal look";
    EXPECT_EQ(painted.value(0), 2) << "the press is drawn pressed";
    // After the first entry each paint must have started from state 1. A record of 2, 1 passes; 2,
    // 2 would mean the pressed look was drawn twice.
    EXPECT_EQ(painted.mid(1), QList<int>(painted.size() - 1, 1)) << "and only once";
    burn->removeEventFilter(&watch);
    // The release completes the click, so the burner receives the one photo.
    QTest::mouseRelease(burn, Qt::LeftButton, {}, burn->rect().center());
    EXPECT_EQ(burner.burnt, 1);

    // Taken while the button is still enabled. Comparing pictures afterwards shows that the
    // disabled state really looks different and is not just a changed number.
    const QImage cancelEnabled = cancel->grab().toImage();
    NotificationCenter::defaultCenter().post(kBurningDidStart);
    ASSERT_FALSE(cancel->isEnabled());
    EXPECT_EQ(cancel->buttonState(), 0);
    EXPECT_NE(cancel->grab().toImage(), cancelEnabled);
}

// Runs the same command twice, first answering No and then Yes, so the first half proves that the
// question alone changes nothing.
TEST_F(ItemCommandsTest, CancellingTheBurnAsksAndRemovesTheCollectionOnYes)
{
    const auto library
        = photoLibrary({ item(QStringLiteral("p1"), QStringLiteral("One"), 1, QVMediaItem::kDownloaded, true) });
    select(library);
    pane->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ 0 }, false);
    pane->burnStrip().burnCD();
    // Read before the cancel, while the burn collection is certainly the one on show, so it can be
    // compared with the key sent later.
    const QString key = pane->getAggregate()->aggregateKey();

    qvtest::Notifications posted;
    alerts->answerWith = 1; // No
    pane->burnStrip().removeBurnUI();
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.at(0).title, L("Cancel_Burn_Title"));
    // The message is the text the burner returns for its status, passed on unchanged.
    EXPECT_EQ(alerts->shown.at(0).message, QStringLiteral("Stop the burn?"));
    EXPECT_EQ(burner.cancels, 0);
    EXPECT_EQ(posted.countOf(kRemoveBurnAggregateNotification), 0);

    alerts->answerWith = 0; // Yes
    // On Yes the burner is told to cancel once and the removal is requested through a notification
    // carrying the collection's key. The test checks that request, not the registry's content.
    pane->burnStrip().removeBurnUI();
    EXPECT_EQ(burner.cancels, 1);
    ASSERT_EQ(posted.countOf(kRemoveBurnAggregateNotification), 1);
    EXPECT_EQ(posted.last(kRemoveBurnAggregateNotification).userInfo.value(kAggrKey), key);
}

// Connects a source list and the pane through nothing but the shared registry and notifications,
// then checks that both end up on the new collection.
TEST_F(ItemCommandsTest, TheNewBurnCollectionGetsOneRowInTheSourceListAndIsShown)
{
    QVOutlineViewController sourceList;
    sourceList.setRegistry(registry);
    // Posted by hand because the test loads no saved library. It comes after the list has its
    // registry and before the burn collection is made.
    NotificationCenter::defaultCenter().post(kAggregatesDidLoadNotification);
    const auto library
        = photoLibrary({ item(QStringLiteral("p1"), QStringLiteral("One"), 1, QVMediaItem::kDownloaded, true) });
    select(library);
    pane->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ 0 }, false);
    pane->burnStrip().burnCD();

    const QVOutlineViewNode* collections = sourceList.groupOfKind(QVOutlineViewController::kCollectionsGroup);
    ASSERT_NE(collections, nullptr);
    // Exactly one row is required; a second would mean the new collection had been added twice.
    EXPECT_EQ(collections->getAllOutlineNodesOfCollection(QVAggregate::kBurnAggregate).size(), 1);
    const QVOutlineViewNode* selected = sourceList.outlineView()->selectedNode();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->collectionType(), QVAggregate::kBurnAggregate);
    EXPECT_EQ(pane->getAggregate()->aggregateType(), QVAggregate::kBurnAggregate);
    EXPECT_EQ(pane->stripRow(), QVContentStrip::kBurnStrip);
}

} // namespace
