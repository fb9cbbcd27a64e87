// Registry operations the views and the quit path lean on: editing a smart folder, the channel-mode key list,
// unfinished downloads at quit, the burn collection's second deletion notice, and smart folders saved mid-run.

#include "registry/RegistryTestKit.h"

#include "core/QVItemHandler.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"

#include <algorithm>

namespace C = QVContract;
namespace R = QVSmartFolderRules;
using S = QVScheduledAggregateInterface;

namespace qvtest {
namespace {

// Wraps the registry's raw address, so comparing it with a notification's object checks identity.
// The variant takes no ownership, and the caller's shared pointer must outlive it.
QVariant registryObject(const std::shared_ptr<QVAggregateController>& registry)
{
    return QVariant::fromValue(registry.get());
}

TEST_F(RegistryTest, EditingASmartFolderTakesItsNameSiteAndRulesAndSchedulesIt)
{
    const std::shared_ptr<QVAggregate> smart = make(QVAggregate::kSmartAggregate, QVAggregate::kVideoCategory);
    const QString key = smart->aggregateKey();
    // Both old values are planted to be lost: the edit must swap the empty action list for the new
    // one and drop "Stale", which a merge would leave behind.
    smart->setAggregateAttributes({ { R::kActions, QVariantList {} }, { QStringLiteral("Stale"), 1 } });
    auto* schedule = dynamic_cast<FakeSmartAggregate*>(smart.get());
    ASSERT_NE(schedule, nullptr);
    // A state other than idle or scheduled, so that finding kScheduleScheduled after the edit
    // proves the edit set it.
    schedule->setScheduledDownloadState(S::kScheduleIdle + 5); // a finished run
    const QVariantList filters { QVariantMap {
        { R::kFilterKey, R::kFilterTitle }, { R::kValueKey, QStringLiteral("cats") } } };
    const QVariantList actions { QVariantMap { { R::kActionKey, R::kActionDownloadNow } } };
    // Later checks are relative to this count, so saves made during the setup don't matter.
    const int saves = registry->autoSaveCount();
    Notifications posted;

    // One flat map carries three kinds of entry: the key that finds the folder, the name and site
    // that go to its own fields, and the rules that go to its attributes. The folder name, type
    // and key must not leak into the attributes, which is why the expected map lists four rule
    // entries only.
    registry->aggregateIsEditedWithInfo({ { kAggrKey, key }, { kAggrName, QStringLiteral("Cats") },
        { C::kSiteId, QStringLiteral("http://photos.example") }, { R::kFilters, filters },
        { R::kFilterSelectionKey, 1 }, { R::kTransferOptionKey, 0 }, { R::kActions, actions },
        { R::kSmartFolderName, QStringLiteral("Cats") }, { kAggrType, QVAggregate::kSmartAggregate } });

    EXPECT_EQ(smart->aggregateName(), QStringLiteral("Cats"));
    EXPECT_EQ(smart->siteKey(), QStringLiteral("http://photos.example"));
    const QVariantMap expected { { R::kFilters, filters }, { R::kFilterSelectionKey, 1 }, { R::kTransferOptionKey, 0 },
        { R::kActions, actions } };
    EXPECT_EQ(smart->aggregateAttributes(), expected) << "replaced, not merged";
    EXPECT_EQ(schedule->scheduledDownloadState(), S::kScheduleScheduled);
    EXPECT_EQ(registry->autoSaveCount(), saves + 1);
    ASSERT_EQ(posted.countOf(kQVSmartFolderIsEditedNotification), 1);
    const QVNotification edited = posted.last(kQVSmartFolderIsEditedNotification);
    EXPECT_EQ(edited.object, registryObject(registry));
    // The whole map is compared, so an extra entry in the notice fails as surely as a missing one.
    EXPECT_EQ(edited.userInfo, (QVariantMap { { kAggrName, QStringLiteral("Cats") }, { kAggrKey, key } }));

    // A key nobody holds changes nothing.
    registry->aggregateIsEditedWithInfo(
        { { kAggrKey, QStringLiteral("Nowhere") }, { kAggrName, QStringLiteral("X") } });
    // The recorder and the save baseline are still those of the first edit, so unchanged totals
    // mean that the unknown key caused neither a notice nor a save.
    EXPECT_EQ(posted.countOf(kQVSmartFolderIsEditedNotification), 1);
    EXPECT_EQ(registry->autoSaveCount(), saves + 1);
}

TEST_F(RegistryTest, ChannelModeListsSmartFoldersUserCollectionsAndLibrariesOnly)
{
    // Starts with the entry already in the caller's list, because the final comparison covers the
    // whole list.
    QStringList expected { QStringLiteral("kept") };
    // Walks the type values as consecutive integers. A type added outside this range would not be
    // tried here, and one added inside it is expected to stay out of the list unless the condition
    // below names it.
    for (int type = QVAggregate::kSmartAggregate; type <= QVAggregate::kSearchInAggregate; ++type) {
        const std::shared_ptr<QVAggregate> made = make(type);
        ASSERT_NE(made, nullptr) << type;
        if (type == QVAggregate::kSmartAggregate || type == QVAggregate::kUserAggregate
            || type == QVAggregate::kDefaultAggregate)
            expected.append(made->aggregateKey());
    }
    // A second user collection, of the video category: the list must hold every matching
    // collection, not one per type.
    const std::shared_ptr<QVAggregate> secondAlbum = make(QVAggregate::kUserAggregate, QVAggregate::kVideoCategory);
    expected.append(secondAlbum->aggregateKey());

    QStringList keys { QStringLiteral("kept") }; // appended to, not replaced
    registry->aggregateKeyListForChannelMode(keys);
    ASSERT_FALSE(keys.isEmpty());
    // Has to be checked before the sort below, which loses the original positions.
    EXPECT_EQ(keys.first(), QStringLiteral("kept"));
    // The order of the appended keys is left open, so both lists are sorted. A duplicate key would
    // still fail, since the lengths would differ.
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
}

// One row per option: what the call returns, whether it ends the unfinished items, and whether the
// registry adds a notice of its own.
struct IncompleteCase {
    int option;
    bool answer;
    bool itemsEnded;
    bool registryNotice; // the registry's own "QVItemIsRemovedNotification" with the collection's key only
};

TEST_F(RegistryTest, IncompleteDownloadsAreReportedOrEndedByOption)
{
    // Without a shown downloading collection every option answers false and touches nothing.
    for (int option : { 0, 1, 2 })
        EXPECT_FALSE(registry->checkForOrCancelIncompleteDownloadedFilesWithOption(option)) << option;

    // Option 0 only asks: it answers true for the two unfinished items and leaves them
    // downloading. Options 1 and 2 both end the items and then answer false; they differ only in
    // the registry's own notice.
    const IncompleteCase cases[] = {
        { 0, true, false, false },
        { 1, false, true, true },
        { 2, false, true, false },
    };
    for (const IncompleteCase& c : cases) {
        SCOPED_TRACE(c.option);
        // The option is part of the names ("a0", "b0", then "a1", "b1"), so no case shares an item
        // name with an earlier one.
        const QList<QVMediaItemPtr> items { makeItem(QStringLiteral("a%1").arg(c.option), QVMediaItem::kPhotoItem,
                                                QVMediaItem::kDownloading),
            makeItem(QStringLiteral("b%1").arg(c.option), QVMediaItem::kVideoItem, QVMediaItem::kDownloading) };
        for (const QVMediaItemPtr& item : items)
            registry->itemHandler()->addItemToDownloading(item);
        const std::shared_ptr<QVAggregate> downloading = registry->itemHandler()->getDownloadingAggregate();
        ASSERT_NE(downloading, nullptr);
        ASSERT_TRUE(registry->itemHandler()->isDownloadAggShown());
        // The registry is shared by all cases, so exactly 2 also shows that the previous case left
        // nothing behind.
        ASSERT_EQ(downloading->count(), 2);

        Notifications posted;
        EXPECT_EQ(registry->checkForOrCancelIncompleteDownloadedFilesWithOption(c.option), c.answer);
        for (const QVMediaItemPtr& item : items)
            EXPECT_EQ(item->state(), c.itemsEnded ? QVMediaItem::kNotDownloaded : QVMediaItem::kDownloading);
        EXPECT_EQ(downloading->count(), c.itemsEnded ? 0 : 2);
        // One notice per item the membership rules took out, plus the registry's own for option 1.
        const int perItem = c.itemsEnded ? 2 : 0;
        // Option 0 gives 0 + 0 = 0 notices, option 1 gives 2 + 1 = 3, and option 2 gives 2 + 0 =
        // 2.
        EXPECT_EQ(posted.countOf(kQVItemIsRemovedNotification), perItem + (c.registryNotice ? 1 : 0));
        if (c.registryNotice) {
            // Reading the last notice also fixes the order: the registry's own must follow those
            // for the items.
            const QVNotification last = posted.last(kQVItemIsRemovedNotification);
            EXPECT_EQ(last.object, registryObject(registry));
            EXPECT_EQ(last.userInfo, (QVariantMap { { kAggrKey, downloading->aggregateKey() } }));
        }
        if (!c.itemsEnded) {
            // Leave the next case a hidden, empty downloading collection.
            for (const QVMediaItemPtr& item : items)
                item->cancelDownload();
            ASSERT_FALSE(registry->itemHandler()->isDownloadAggShown());
        }
    }
}

TEST_F(RegistryTest, DeletingFromTheBurnCollectionTellsTheBurnStripTwice)
{
    const std::shared_ptr<QVAggregate> burn = make(QVAggregate::kBurnAggregate, QVAggregate::kMixedCategory);
    const std::shared_ptr<QVAggregate> album = make(QVAggregate::kUserAggregate);
    const QVMediaItemPtr first = makeItem(QStringLiteral("one"));
    const QVMediaItemPtr second = makeItem(QStringLiteral("two"));
    // Each membership is recorded on both sides: the collection holds the item, and the item lists
    // the collection's key.
    for (const QVMediaItemPtr& item : { first, second }) {
        for (const std::shared_ptr<QVAggregate>& holder : { burn, album }) {
            holder->addItem(item);
            item->addParentAggregateWithKey(holder->aggregateKey());
        }
    }

    Notifications posted;
    // The album goes first, while the item is still in the burn collection. The zero count shows
    // that being a burn member is not enough; the deletion must name the burn collection.
    registry->deleteMediaItemFromAggregateWithKey(first, album->aggregateKey());
    EXPECT_EQ(posted.countOf(kQVItemsAreDeletedFromBurnCollectionNotification), 0) << "not the burn collection";

    registry->deleteMediaItemFromAggregateWithKey(first, burn->aggregateKey());
    EXPECT_EQ(burn->count(), 1);
    // One deletion, two notices. The album step added none to this recorder, so both come from the
    // burn deletion, and the checks below look at the later one.
    ASSERT_EQ(posted.countOf(kQVItemsAreDeletedFromBurnCollectionNotification), 2);
    const QVNotification last = posted.last(kQVItemsAreDeletedFromBurnCollectionNotification);
    EXPECT_EQ(last.object.value<QVMediaItemPtr>(), first);
    EXPECT_EQ(last.userInfo, (QVariantMap { { kBurnItems, 1 } }));
}

TEST_F(RegistryTest, SmartFoldersSavedMidRunGoBackToIdleAndNothingElseChanges)
{
    const int states[] = { S::kScheduleIdle, S::kScheduleScheduled, S::kScheduleDownloading, 3, 4, 5, 6 };
    std::vector<std::pair<FakeSmartAggregate*, int>> folders;
    // Shares ownership of the folders, since the other vector holds only raw pointers to them.
    std::vector<std::shared_ptr<QVAggregate>> keep;
    for (int state : states) {
        keep.push_back(make(QVAggregate::kSmartAggregate, QVAggregate::kVideoCategory));
        auto* folder = dynamic_cast<FakeSmartAggregate*>(keep.back().get());
        ASSERT_NE(folder, nullptr);
        folder->setScheduledDownloadState(state);
        folders.emplace_back(folder, state);
    }
    // This collection has the schedule interface too and gets the very state that is reset in
    // smart folders, so a reset that chose by interface instead of type would be caught.
    const std::shared_ptr<QVAggregate> favourites = make(QVAggregate::kFavoriteAggregate, QVAggregate::kMixedCategory);
    auto* favouriteSchedule = dynamic_cast<QVScheduledAggregateInterface*>(favourites.get());
    ASSERT_NE(favouriteSchedule, nullptr);
    favouriteSchedule->setScheduledDownloadState(S::kScheduleDownloading);

    registry->resetSmartFoldersState();
    // Only kScheduleDownloading turns into idle. A scheduled folder stays scheduled, and a state
    // such as 5 stays 5.
    for (const auto& [folder, before] : folders)
        EXPECT_EQ(folder->scheduledDownloadState(), before == S::kScheduleDownloading ? S::kScheduleIdle : before)
            << before;
    EXPECT_EQ(favouriteSchedule->scheduledDownloadState(), S::kScheduleDownloading) << "only smart folders";
}

} // namespace
} // namespace qvtest
