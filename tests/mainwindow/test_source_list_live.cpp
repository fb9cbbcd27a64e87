// The source list after it is built: each notification the rest of the program posts about collections, posted
// here as its poster does, and the tree and the selection checked after it.

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVAggregate.h"
#include "core/QVAppStatus.h"
#include "core/QVItemHandler.h"
#include "core/QVSmartAggregate.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"
#include "mainwindow/SourceListTestKit.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "registry/RegistryTestKit.h"
#include "support/TestUtil.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace C = QVContract;

using sourcelisttest::kPhotos;
using sourcelisttest::kVideos;
using sourcelisttest::L;

// Stands in for the shared alert presenter and keeps the key of each alert in the order shown. The
// Answer callback is never called, so code that raises an alert here gets no reply. The trash
// cases compare the whole list, so a second alert would fail them as surely as a missing one.
class RecordingAlerts : public AlertPresenter {
public:
    void showAlert(const Alert& alert, QWidget*, Answer) override { keys.append(alert.key); }
    void openDialog(QDialog*, Answer) override { }
    QStringList keys;
};

// A built source list over a registry holding a collection of every kind the list shows.
class LiveUpdates : public sourcelisttest::SourceListFixture {
public:
    using RegistryTest::registry;

    // The base fixture comes first because the registry it provides is used below. Sites, alert
    // presenter and collections are all in place before build(), so the cases start from a
    // finished tree and what changes afterwards comes from their own posts.
    void SetUp() override
    {
        RegistryTest::SetUp();
        // The setting lives in the process-wide defaults, so TearDown removes it again. A case
        // without an arrange step expects "Videos Site", the first site listed here, to be the
        // selected row.
        UserDefaults::standardUserDefaults().setValue(
            QStringLiteral("SiteInformation"), QVariantList { site(kVideos, true), site(kPhotos, true) });
        AlertPresenter::setShared(alerts);
        registry->createPredefinedAggregatesWithOption(0);
        make(QVAggregate::kUserAggregate, QVAggregate::kVideoCategory, QStringLiteral("Talks"));
        smartPhotos = make(QVAggregate::kSmartAggregate, QVAggregate::kPhotoCategory, QStringLiteral("Smart Photos"));
        smartVideos = make(QVAggregate::kSmartAggregate, QVAggregate::kVideoCategory, QStringLiteral("Smart Videos"));
        // Kept out of the members because cases reach it by its row name. It stays idle as the
        // control for the offline case and is the neighbour the renamed folder is measured
        // against.
        const auto later
            = make(QVAggregate::kSmartAggregate, QVAggregate::kPhotoCategory, QStringLiteral("Photos Later"));
        // Idle, until a case schedules one.
        for (const auto& smart : { smartPhotos, smartVideos, later })
            std::dynamic_pointer_cast<qvtest::FakeSmartAggregate>(smart)->state = 0;
        burn = make(QVAggregate::kBurnAggregate, QVAggregate::kMixedCategory, QStringLiteral("Burn Folder"));
        favourites = registry->itemHandler()->aggregateForRole(QStringLiteral("Favorite"));

        build(700);
    }

    void TearDown() override
    {
        // The controller goes first, while the presenter, the settings and the registry it was
        // built over still exist.
        controller.reset();
        AlertPresenter::setShared(nullptr);
        // The application mode is process-wide and one case switches it to the main window, so it
        // is put back here for whichever test runs next.
        QVAppStatus::appStatus().setAppMode(QVAppStatus::kModeNoPlayback);
        UserDefaults::standardUserDefaults().removeValue(QStringLiteral("SiteInformation"));
        RegistryTest::TearDown();
    }

    // For rows known to be present. A missing name gives row -1, so cases that expect a row to be
    // gone compare rowNamed() with -1 and do not ask for its node.
    QVOutlineViewNode* nodeNamed(const QString& name) const { return view()->nodeAtRow(rowNamed(name)); }
    // Goes through the controller, so a selection made here may itself be announced. Inside an act
    // step such an announcement counts towards postedSelections; inside arrange it does not.
    void select(const QString& name) { controller->selectRow(rowNamed(name)); }
    // An empty string stands for no selection, so a lost selection shows up as a failed comparison
    // and not as a null dereference.
    QString selectedName() const
    {
        const QVOutlineViewNode* node = view()->selectedNode();
        return node != nullptr ? node->nameOfNode() : QString();
    }

    static void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {})
    {
        NotificationCenter::defaultCenter().post(name, object, userInfo);
    }
    static QVariant variantOf(const std::shared_ptr<QVAggregate>& aggregate) { return QVariant::fromValue(aggregate); }
    // The item handler's announcement of the Downloads collection.
    void showDownloads()
    {
        // Created once per test and reused, so that a later hideDownloads() names the same key.
        // The collection is not added to the registry: the list learns of it from the notification
        // alone.
        if (!downloads) {
            downloads = std::make_shared<QVAggregate>();
            downloads->initWithInfo(
                { { kAggrType, QVAggregate::kDownloadingAggregate }, { kAggrCategory, QVAggregate::kMixedCategory },
                    { kAggrName, L("Downloads") }, { kAggrKey, QStringLiteral("Aggregate900") } });
        }
        post(kQVDownloadsAggregateAddNotification, {}, { { kAggregateInfoKey, variantOf(downloads) } });
    }
    // Call showDownloads() first, since the key is read from the collection made there. The
    // removal carries just the key and the type, where the addition carries the collection itself.
    void hideDownloads()
    {
        post(kQVDownloadsAggregateRemoveNotification, {},
            { { kAggrKey, downloads->aggregateKey() }, { kAggrType, QVAggregate::kDownloadingAggregate } });
    }

    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    std::shared_ptr<QVAggregate> smartPhotos, smartVideos, burn, favourites, downloads;
};

// One notification: what the list looks like before (arrange), the post, and what must hold after it.
struct LiveCase {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    // May be null when the freshly built list is already the wanted starting point.
    std::function<void(LiveUpdates&)> arrange;
    // Required: it is called without a test for null.
    std::function<void(LiveUpdates&)> act;
    QString selectedAfter; // the selected row's name after the post
    // An exact count. Zero demands silence, and one can be expected even where the selected row
    // stays the same, because some changes make the list announce its selection again.
    int postedSelections; // how many selections the post sent out
    std::function<void(LiveUpdates&)> check;
};

// The plain fixture is kept apart from the parameter interface so that the worker-thread tests
// below can use it through TEST_F.
class LiveUpdateTable : public LiveUpdates, public ::testing::WithParamInterface<LiveCase> { };

TEST_P(LiveUpdateTable, PostsTheNotificationAndChecksTreeAndSelection)
{
    const LiveCase& c = GetParam();
    if (c.arrange)
        c.arrange(*this);
    // Recording starts after arrange, so selections made while setting the scene are not counted.
    qvtest::Notifications posted;
    c.act(*this);
    EXPECT_EQ(selectedName(), c.selectedAfter);
    EXPECT_EQ(posted.countOf(kHierarchySelectionChangedNotification), c.postedSelections);
    // The count alone would not show that the right row was announced, so the last announcement
    // must also name the row that is selected now.
    if (posted.countOf(kHierarchySelectionChangedNotification) > 0) {
        const QVOutlineViewNode* selected = view()->selectedNode();
        ASSERT_NE(selected, nullptr);
        // A node of collection type 0 is compared by the site name in its info dictionary, the
        // other nodes by the name they show.
        EXPECT_EQ(posted.last(kHierarchySelectionChangedNotification).userInfo.value(kAggrName).toString(),
            selected->collectionType() == 0 ? selected->infoDictionary().value(C::kSiteName).toString()
                                            : selected->nameOfNode());
    }
    // Runs after the counts were compared, so a check may post further notifications or trigger
    // another selection without upsetting postedSelections.
    if (c.check)
        c.check(*this);
}

// Puts a collection in the registry without telling the list, which leaves the notification to the
// caller. The key is derived from the name, "Album" giving "New Album", so two collections made in
// one case need different names.
std::shared_ptr<QVAggregate> madeCollection(LiveUpdates& t, int type, int category, const QString& name)
{
    // Registered directly, as the toolbar's and the smart-folder handler's collections are before they say so.
    auto aggregate = std::make_shared<QVAggregate>();
    aggregate->initWithInfo({ { kAggrType, type }, { kAggrCategory, category }, { kAggrName, name },
        { kAggrKey, QStringLiteral("New ") + name } });
    t.registry->addAggregate(aggregate);
    return aggregate;
}

// The selectedAfter names are computed when this table is initialised, before a fixture exists,
// whereas the lambda bodies run inside the test against the live fixture.
const LiveCase kCases[] = {
    { "ANewCollectionIsSelectedAndRenamedInPlace", [](LiveUpdates& t) { t.select(QStringLiteral("Talks")); },
        [](LiveUpdates& t) {
            const auto made
                = madeCollection(t, QVAggregate::kUserAggregate, QVAggregate::kPhotoCategory, QStringLiteral("Album"));
            t.post(kQVAggregateDidCreatedNotification, {}, { { kAggregateInfoKey, t.variantOf(made) } });
        },
        QStringLiteral("Album"), 1,
        [](LiveUpdates& t) {
            EXPECT_TRUE(t.view()->isEditing());
            // "Album" lands below "Talks" although it comes first alphabetically, so this row is
            // not placed by name, unlike the renamed smart folder further down.
            EXPECT_EQ(t.rowNamed(QStringLiteral("Album")), t.rowNamed(QStringLiteral("Talks")) + 1);
        } },
    { "ACollectionThatAsksNotToBeSelectedKeepsTheSelection", [](LiveUpdates& t) { t.select(QStringLiteral("Talks")); },
        [](LiveUpdates& t) {
            const auto made
                = madeCollection(t, QVAggregate::kSmartAggregate, QVAggregate::kVideoCategory, QStringLiteral("Quiet"));
            t.post(kQVAggregateDidCreatedNotification, {},
                { { kAggregateInfoKey, t.variantOf(made) }, { kIgnoreSmartFolderSelection, true } });
        },
        QStringLiteral("Talks"), 0,
        [](LiveUpdates& t) {
            EXPECT_GE(t.rowNamed(QStringLiteral("Quiet")), 0);
            EXPECT_FALSE(t.view()->isEditing());
            // The request not to select holds for the one post that carried it. If the controller
            // stayed in the ignoring state, the next new collection would not be selected either.
            EXPECT_FALSE(t.controller->isSmartFolderSelectionIgnored());
        } },
    { "ANewBurnFolderIsSelectedButNotRenamed",
        [](LiveUpdates& t) {
            // Clears away the burn folder from SetUp, first from the registry and then, through a
            // burn end without an error, from the list. "Talks" is selected last because removing
            // a row can move the selection.
            t.registry->deleteAggregateForKey(t.burn->aggregateKey());
            t.post(kBurningDidEnd);
            t.select(QStringLiteral("Talks"));
        },
        [](LiveUpdates& t) {
            const auto made = madeCollection(
                t, QVAggregate::kBurnAggregate, QVAggregate::kMixedCategory, QStringLiteral("Burn Again"));
            t.post(kQVAggregateDidCreatedNotification, {}, { { kAggregateInfoKey, t.variantOf(made) } });
        },
        QStringLiteral("Burn Again"), 1, [](LiveUpdates& t) { EXPECT_FALSE(t.view()->isEditing()); } },
    { "TheDownloadsRowAppearsWithoutTakingTheSelection", [](LiveUpdates& t) { t.select(QStringLiteral("Talks")); },
        [](LiveUpdates& t) { t.showDownloads(); }, QStringLiteral("Talks"), 0,
        [](LiveUpdates& t) {
            EXPECT_EQ(t.rowNamed(L("Downloads")), t.rowNamed(L("Favorite")) + 1);
            EXPECT_FALSE(t.view()->isEditing());
        } },
    { "ADownloadedItemUpdatesItsLibrarysBadge", nullptr,
        [](LiveUpdates& t) {
            // No item is added here, so the 7 on the library's row can only have come from the
            // count in the post, matched to the row by the collection key.
            const auto photos = t.registry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem);
            t.post(kQVNewItemIsDownloadedNotification, {},
                { { kAggrKey, photos->aggregateKey() }, { kUnviewedItemCount, 7 } });
        },
        QStringLiteral("Videos Site"), 0,
        [](LiveUpdates& t) { EXPECT_EQ(t.nodeNamed(L("All_Photos"))->newVideoCount(), 7); } },
    { "AViewedItemUpdatesTheFavouritesBadgeToo", nullptr,
        [](LiveUpdates& t) {
            t.post(kQVNewItemIsViewedNotification, {},
                { { kAggrKey, t.favourites->aggregateKey() }, { kUnviewedItemCount, 3 } });
        },
        QStringLiteral("Videos Site"), 0,
        [](LiveUpdates& t) { EXPECT_EQ(t.nodeNamed(L("Favorite"))->newVideoCount(), 3); } },
    { "ACountForAnUnknownKeyChangesNothing", nullptr,
        [](LiveUpdates& t) {
            t.post(kQVNewItemIsDownloadedNotification, {},
                { { kAggrKey, QStringLiteral("Nowhere") }, { kUnviewedItemCount, 5 } });
        },
        QStringLiteral("Videos Site"), 0,
        [](LiveUpdates& t) {
            // Looks at all rows because a wrong match could land on any of them; 5 is the count
            // that was posted.
            for (int row = 0; row < t.view()->numberOfRows(); ++row)
                EXPECT_NE(t.view()->nodeAtRow(row)->newVideoCount(), 5) << row;
        } },
    { "ASmartFolderDownloadingShowsItsBusyMarkUntilItEnds", nullptr,
        [](LiveUpdates& t) {
            t.post(kQVDownloadingIsInProgressNotification, t.variantOf(t.smartPhotos));
            // Two collections are busy at once and only one is completed, which shows that the
            // mark belongs to the single row. The busy state is checked inside act because the
            // completion follows at once.
            t.post(kQVDownloadingIsInProgressNotification, t.variantOf(t.favourites));
            EXPECT_TRUE(t.nodeNamed(QStringLiteral("Smart Photos"))->isBusyProcessing());
            EXPECT_TRUE(t.nodeNamed(L("Favorite"))->isBusyProcessing());
            t.post(kQVDownloadingIsCompletedNotification, t.variantOf(t.smartPhotos));
        },
        QStringLiteral("Videos Site"), 0,
        [](LiveUpdates& t) {
            EXPECT_FALSE(t.nodeNamed(QStringLiteral("Smart Photos"))->isBusyProcessing());
            EXPECT_TRUE(t.nodeNamed(L("Favorite"))->isBusyProcessing());
            // A user collection has no busy mark.
            const auto talks = t.registry->aggregateForKey(t.nodeNamed(QStringLiteral("Talks"))->aggregateKey());
            t.post(kQVDownloadingIsInProgressNotification, t.variantOf(talks));
            EXPECT_FALSE(t.nodeNamed(QStringLiteral("Talks"))->isBusyProcessing());
        } },
    { "ARenamedSmartFolderIsSortedAndSelected", [](LiveUpdates& t) { t.select(QStringLiteral("Talks")); },
        [](LiveUpdates& t) {
            t.post(QString(kQVSmartFolderIsEditedNotification), {},
                { { kAggrKey, t.smartPhotos->aggregateKey() }, { kAggrName, QStringLiteral("Birds") } });
        },
        QStringLiteral("Birds"), 1,
        [](LiveUpdates& t) {
            // By name "Smart Photos" belongs after "Photos Later" and "Birds" before it, so the
            // row has to move as well as change its text.
            EXPECT_EQ(t.rowNamed(QStringLiteral("Birds")) + 1, t.rowNamed(QStringLiteral("Photos Later")));
            EXPECT_EQ(t.nodeNamed(QStringLiteral("Birds"))->infoDictionary().value(kAggrName), QStringLiteral("Birds"));
        } },
    { "ABurnThatStartsMarksTheBurnFolder", nullptr, [](LiveUpdates& t) { t.post(kBurningDidStart); },
        QStringLiteral("Videos Site"), 0,
        [](LiveUpdates& t) {
            EXPECT_TRUE(t.controller->isBurnStarted());
            EXPECT_EQ(t.nodeNamed(QStringLiteral("Burn Folder"))->nodeIcon(), QStringLiteral("burn_progress.tif"));
        } },
    { "AFailedOrStoppedBurnKeepsItsFolderForAnotherTry",
        [](LiveUpdates& t) {
            t.post(kBurningDidStart);
            t.select(QStringLiteral("Burn Folder"));
        },
        [](LiveUpdates& t) {
            // The error entry is what tells this end from a successful one. The same notification
            // without it removes the folder, as the next case shows.
            t.post(kBurningDidEnd, {}, { { kBurnErrorStatus, QStringLiteral("no disc") } });
        },
        QStringLiteral("Burn Folder"), 0,
        [](LiveUpdates& t) {
            EXPECT_FALSE(t.controller->isBurnStarted());
            EXPECT_GE(t.rowNamed(QStringLiteral("Burn Folder")), 0);
            EXPECT_EQ(t.registry->aggregateForKey(t.burn->aggregateKey()), t.burn);
            EXPECT_EQ(t.nodeNamed(QStringLiteral("Burn Folder"))->nodeIcon(), QStringLiteral("burn_folder.tif"));
        } },
    { "AFinishedBurnTakesItsFolderAway",
        [](LiveUpdates& t) {
            t.post(kBurningDidStart);
            t.select(QStringLiteral("Burn Folder"));
        },
        [](LiveUpdates& t) { t.post(kBurningDidEnd); }, L("Trash"), 1,
        [](LiveUpdates& t) {
            // With no error the folder leaves both the tree and the registry. It was the selected
            // row, so the selection passes to the trash and is announced once. The fixture still
            // holds the collection, which is why its key can be read below.
            EXPECT_FALSE(t.controller->isBurnStarted());
            EXPECT_EQ(t.rowNamed(QStringLiteral("Burn Folder")), -1);
            EXPECT_EQ(t.registry->aggregateForKey(t.burn->aggregateKey()), nullptr);
        } },
    { "ACancelledBurnsFolderGoesWhileTheSelectionStays",
        [](LiveUpdates& t) {
            t.post(kBurningDidStart);
            t.select(QStringLiteral("Talks"));
        },
        [](LiveUpdates& t) {
            // The cancelled folder is named by key. "Talks" stays selected, yet one selection is
            // still posted, unlike the hiding of an unselected Downloads row, which is silent.
            t.post(kRemoveBurnAggregateNotification, {}, { { kAggrKey, t.burn->aggregateKey() } });
        },
        QStringLiteral("Talks"), 1,
        [](LiveUpdates& t) {
            EXPECT_FALSE(t.controller->isBurnStarted());
            EXPECT_EQ(t.rowNamed(QStringLiteral("Burn Folder")), -1);
            EXPECT_EQ(t.registry->aggregateForKey(t.burn->aggregateKey()), nullptr);
        } },
    { "AnItemInTheTrashFillsItsIcon", nullptr, [](LiveUpdates& t) { t.post(kQVItemIsAddedToTrashNotification); },
        QStringLiteral("Videos Site"), 0,
        [](LiveUpdates& t) { EXPECT_EQ(t.nodeNamed(L("Trash"))->nodeIcon(), QStringLiteral("trash_full_icon.tif")); } },
    { "EmptyingTheTrashDuringABurnWarnsAndKeepsTheFullIcon",
        [](LiveUpdates& t) {
            t.post(kQVItemIsAddedToTrashNotification);
            t.select(L("Trash"));
        },
        [](LiveUpdates& t) {
            // The flag decides the outcome: true brings the alert and leaves the full icon, false
            // in the next case brings no alert and the empty icon.
            t.post(QString(kQVItemsCouldNotBeDeletedDueToBurnNotification), {}, { { kIsTrashEmpty, true } });
        },
        L("Trash"), 1,
        [](LiveUpdates& t) {
            EXPECT_EQ(t.alerts->keys, QStringList { QStringLiteral("Trash_Alert_Msg") });
            EXPECT_EQ(t.nodeNamed(L("Trash"))->nodeIcon(), QStringLiteral("trash_full_icon.tif"));
        } },
    { "AnEmptiedTrashShowsTheEmptyIcon",
        [](LiveUpdates& t) {
            t.post(kQVItemIsAddedToTrashNotification);
            t.select(QStringLiteral("Talks"));
        },
        [](LiveUpdates& t) {
            t.post(QString(kQVItemsCouldNotBeDeletedDueToBurnNotification), {}, { { kIsTrashEmpty, false } });
        },
        QStringLiteral("Talks"), 0,
        [](LiveUpdates& t) {
            EXPECT_TRUE(t.alerts->keys.isEmpty());
            EXPECT_EQ(t.nodeNamed(L("Trash"))->nodeIcon(), QStringLiteral("panel_trash.tif"));
        } },
    { "HidingDownloadsKeepsASelectionAboveSilently",
        [](LiveUpdates& t) {
            t.showDownloads();
            t.select(QStringLiteral("Photos Site"));
        },
        [](LiveUpdates& t) { t.hideDownloads(); }, QStringLiteral("Photos Site"), 0,
        [](LiveUpdates& t) { EXPECT_EQ(t.rowNamed(L("Downloads")), -1); } },
    { "HidingDownloadsKeepsASelectionBelowSilently",
        [](LiveUpdates& t) {
            // Removing a row above "Talks" moves it up by one, say from row 9 to row 8. The
            // selection has to follow the item and not the row number, and without an
            // announcement.
            t.showDownloads();
            t.select(QStringLiteral("Talks"));
        },
        [](LiveUpdates& t) { t.hideDownloads(); }, QStringLiteral("Talks"), 0,
        [](LiveUpdates& t) { EXPECT_EQ(t.rowNamed(L("Downloads")), -1); } },
    { "HidingTheSelectedDownloadsHandsTheSelectionOn",
        [](LiveUpdates& t) {
            t.showDownloads();
            t.select(L("Downloads"));
        },
        [](LiveUpdates& t) { t.hideDownloads(); }, L("All_Videos"), 1,
        [](LiveUpdates& t) { EXPECT_EQ(t.rowNamed(L("Downloads")), -1); } },
    { "AnUnsavedSearchBelongsToItsSiteRow", [](LiveUpdates& t) { t.select(QStringLiteral("Talks")); },
        [](LiveUpdates& t) {
            // "Talks" is selected when the search arrives, so the post announces nothing; the one
            // counted selection comes from selecting the site row afterwards.
            t.post(kSaveSearchAggUpdateNotification, {},
                { { C::kSiteId, kPhotos }, { kAggrKey, QStringLiteral("Aggregate77") }, { kSearchUpdate, true } });
            t.select(QStringLiteral("Photos Site"));
        },
        QStringLiteral("Photos Site"), 1,
        [](LiveUpdates& t) {
            // The site row's selection carries the search.
            qvtest::Notifications again;
            // The table's own recorder is out of reach here, so the selection is announced once
            // more into a fresh one to read what it carries.
            t.controller->onSelectionChanged();
            const QVariantMap selection = again.last(kHierarchySelectionChangedNotification).userInfo;
            EXPECT_EQ(selection.value(kAggrKey), QStringLiteral("Aggregate77"));
            EXPECT_TRUE(selection.value(kSearchAggIsPresent).toBool());
        } },
    { "AGivenUpSearchShowsTheSitesListingAgain",
        [](LiveUpdates& t) {
            t.post(kSaveSearchAggUpdateNotification, {},
                { { C::kSiteId, kPhotos }, { kAggrKey, QStringLiteral("Aggregate77") }, { kSearchUpdate, true } });
            t.select(QStringLiteral("Photos Site"));
        },
        [](LiveUpdates& t) {
            // Here the site row is already selected, so withdrawing the search must announce the
            // selection again for the change to be noticed. The key has to leave the row's
            // dictionary too, or later selections would still carry the search.
            t.post(kSaveSearchAggUpdateNotification, {},
                { { C::kSiteId, kPhotos }, { kAggrKey, QStringLiteral("Aggregate77") }, { kSearchUpdate, false } });
        },
        QStringLiteral("Photos Site"), 1,
        [](LiveUpdates& t) {
            EXPECT_FALSE(t.nodeNamed(QStringLiteral("Photos Site"))->infoDictionary().contains(kAggrKey));
        } },
    { "OfflineScheduledSmartFoldersShowTheWaitingIcon",
        [](LiveUpdates& t) {
            // States 1 and 2 both lead to the waiting icon when the network goes, while "Photos
            // Later", left at 0, keeps its ordinary one.
            std::dynamic_pointer_cast<qvtest::FakeSmartAggregate>(t.smartPhotos)->state = 1;
            std::dynamic_pointer_cast<qvtest::FakeSmartAggregate>(t.smartVideos)->state = 2;
        },
        [](LiveUpdates& t) { t.post(QString(kNetworkStatusChangedNotification), false); },
        QStringLiteral("Videos Site"), 0,
        [](LiveUpdates& t) {
            EXPECT_EQ(t.nodeNamed(QStringLiteral("Smart Photos"))->nodeIcon(), QStringLiteral("photo_nw_elapsed.tif"));
            EXPECT_EQ(t.nodeNamed(QStringLiteral("Smart Videos"))->nodeIcon(), QStringLiteral("video_nw_elapsed.tif"));
            EXPECT_EQ(t.nodeNamed(QStringLiteral("Photos Later"))->nodeIcon(), QStringLiteral("smartFolder_photo.tif"));
        } },
    { "TheNetworkBackRestoresTheIconsAndReloadsTheSelection",
        [](LiveUpdates& t) {
            std::dynamic_pointer_cast<qvtest::FakeSmartAggregate>(t.smartPhotos)->state = 1;
            t.post(QString(kNetworkStatusChangedNotification), false);
            t.select(QStringLiteral("Talks"));
        },
        [](LiveUpdates& t) { t.post(QString(kNetworkStatusChangedNotification), true); }, QStringLiteral("Talks"), 1,
        [](LiveUpdates& t) {
            EXPECT_EQ(t.nodeNamed(QStringLiteral("Smart Photos"))->nodeIcon(), QStringLiteral("smartFolder_photo.tif"));
        } },
    { "TheNetworkBackWhilePlayingInTheWindowPostsNothing",
        [](LiveUpdates& t) {
            // The counterpart of the case before: the same post in this mode must not announce the
            // selection again.
            QVAppStatus::appStatus().setAppMode(QVAppStatus::kModeMainWindow);
            t.select(QStringLiteral("Talks"));
        },
        [](LiveUpdates& t) { t.post(QString(kNetworkStatusChangedNotification), true); }, QStringLiteral("Talks"), 0,
        nullptr },
    { "ACancelledSmartFolderDownloadRestoresTheSelectedFoldersIcon",
        [](LiveUpdates& t) {
            std::dynamic_pointer_cast<qvtest::FakeSmartAggregate>(t.smartVideos)->state = 1;
            t.post(QString(kNetworkStatusChangedNotification), false);
            t.select(QStringLiteral("Smart Videos"));
        },
        [](LiveUpdates& t) {
            // The collection travels as the notification's object, not in its user info. No post
            // says the network is back, so the ordinary icon can only be the work of the
            // cancellation.
            t.post(QString(kQVSmartFolderDownloadCancelledNotification), t.variantOf(t.smartVideos));
        },
        QStringLiteral("Smart Videos"), 0,
        [](LiveUpdates& t) {
            EXPECT_EQ(t.nodeNamed(QStringLiteral("Smart Videos"))->nodeIcon(), QStringLiteral("smartFolder_movie.tif"));
        } },
};

INSTANTIATE_TEST_SUITE_P(Notifications, LiveUpdateTable, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<LiveCase>& param) { return std::string(param.param.name); });

TEST_F(LiveUpdates, AWorkersPostReachesTheListOnTheMainThread)
{
    const auto photos = registry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem);
    // The key is read on the main thread and copied into the worker, which therefore never touches
    // the registry.
    const QString key = photos->aggregateKey();
    std::thread worker([key] {
        NotificationCenter::defaultCenter().post(
            kQVNewItemIsDownloadedNotification, {}, { { kAggrKey, key }, { kUnviewedItemCount, 9 } });
    });
    // After the join the post has returned, but this thread has not yet run its event loop, so the
    // count must still be 0. It becomes 9 only once the wait lets queued calls run.
    worker.join();
    // Nothing touched the tree from the worker: the change waits for the main thread's event loop.
    EXPECT_EQ(nodeNamed(L("All_Photos"))->newVideoCount(), 0);
    EXPECT_TRUE(qvtest::waitUntil([&] { return nodeNamed(L("All_Photos"))->newVideoCount() == 9; }));
}

TEST_F(LiveUpdates, AListGoneBeforeAWorkersPostArrivesIsLeftAlone)
{
    // A second observer that hops to the main thread as the list does: its call shows the worker's post was
    // delivered and the queued calls ran, the list's own after the list was gone (under the sanitizers, a call
    // that reached the dead list fails the run).
    QObject witness;
    bool heard = false;
    // The callback runs on the posting thread and does nothing there but queue a call to the
    // witness, which lives on the main thread. The flag is thus written and read on one thread and
    // needs no lock.
    const NotificationCenter::Token token = NotificationCenter::defaultCenter().addObserver(
        kBurningDidStart, {},
        [&witness, &heard](const QVNotification&) {
            QMetaObject::invokeMethod(
                &witness, [&heard] { heard = true; }, Qt::QueuedConnection);
        },
        &witness);
    std::thread worker([] { NotificationCenter::defaultCenter().post(kBurningDidStart); });
    worker.join();
    // The guarded pointer turns null when the controller is destroyed, which proves that reset()
    // really ended it and that no other owner kept it alive. The reset must come after the join
    // and before the wait, so that the post is already queued when the list goes.
    const QPointer<QVOutlineViewController> list = controller.get();
    controller.reset();
    ASSERT_TRUE(list.isNull());
    EXPECT_FALSE(heard) << "the post was handled on the worker";
    EXPECT_TRUE(qvtest::waitUntil([&] { return heard; })) << "the queued calls never ran";
    // The notification center outlives this test, and the observer refers to locals, so it is
    // removed before they go out of scope.
    NotificationCenter::defaultCenter().removeObserver(token);
}

} // namespace
