/*
 * Drives the item handler through deletes, downloads and viewing, and checks where an item ends
 * up, which counters move and what is announced. The fixture registers a fixed set of collections,
 * puts items into them by key, calls the handler and compares the outcome. Membership is checked
 * from two sides that can differ: holders() asks the collections, while parentAggregates() is the
 * item's own list of keys. The tests set an item's state themselves before they tell the handler
 * of a pause, resume, cancel or finish. A recorder created after the setup sees just the step
 * under test.
 */
#include "collections/CollectionTestKit.h"

#include "core/QVAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace qvtest;

namespace {

// A favourites folder that counts what the membership rules tell it.
class CountingFavorites : public QVAggregate {
public:
    // Counts and does nothing else, so a test can tell that the handler notified the folder and
    // did not merely drop the item from its list.
    void itemDeletedFromAggregate() override { ++deletions; }
    int deletions = 0;
};

// The predefined collections and a few of every other kind, registered with their roles.
class MembershipTest : public ::testing::Test {
protected:
    // The order of these calls shows in the results: holders() follows registration order, not the
    // order in which a test lists an item. The first delete case lists Show before Burn, yet its
    // holders read Trash, Burn, Show.
    MembershipTest()
    {
        photos = registry->make(QStringLiteral("Photos"), QVAggregate::kDefaultAggregate, QVAggregate::kPhotoCategory);
        videos = registry->make(QStringLiteral("Videos"), QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory);
        trash = registry->make(QStringLiteral("Trash"), QVAggregate::kTrashAggregate, 2);
        // Made with the counting type under the favourites role, so the handler's calls to the
        // favourites folder land on the object whose deletions the tests read.
        favorites = registry->make<CountingFavorites>(QStringLiteral("Fav"), QVAggregate::kFavoriteAggregate, 2);
        burn = registry->make(QStringLiteral("Burn"), QVAggregate::kBurnAggregate, 2);
        user = registry->make(QStringLiteral("User"), QVAggregate::kUserAggregate);
        smart = registry->make(QStringLiteral("Smart"), QVAggregate::kSmartAggregate);
        show = registry->make(QStringLiteral("Show"), QVAggregate::kSlideShowAggregate);
        search = registry->make(QStringLiteral("Search"), QVAggregate::kSiteSearchAggregate);
        handler = registry->itemHandler();
    }

    // Every registered collection that holds the item, in registration order.
    QStringList holders(const QVMediaItemPtr& item) const
    {
        // Asks each collection directly and ignores the item's parent keys, which is why a
        // collection that dropped the item is left out even while the item still names it.
        QStringList result;
        for (const std::shared_ptr<QVAggregate>& aggregate : registry->aggregateList()) {
            if (aggregate->isItemPresent(item))
                result.append(aggregate->aggregateKey());
        }
        return result;
    }

    // Makes an item and places it in each named collection. The order of the keys becomes the
    // order of the item's parents, which the delete table compares exactly. Each key must belong
    // to a registered collection, because the lookup result is used without a check.
    QVMediaItemPtr listedIn(const QString& id, const QStringList& keys, int type = QVMediaItem::kPhotoItem,
        int state = QVMediaItem::kDownloaded)
    {
        QVMediaItemPtr item = makeItem(id, type, state);
        for (const QString& key : keys)
            registry->aggregateForKey(key)->setItemList({ item });
        return item;
    }

    ScopedRegistry registry;
    std::shared_ptr<QVAggregate> photos, videos, trash, burn, user, smart, show, search;
    std::shared_ptr<CountingFavorites> favorites;
    std::shared_ptr<QVItemHandler> handler;
};

// One row of the delete table: the setup, the collection the delete names and the full result.
// Lists are compared element by element, so their order counts as much as their content.
struct DeleteCase {
    // Also becomes the suffix of the test name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    std::vector<const char*> memberships; // collections listing the item before
    int state;
    const char* deletedFrom;
    // Written in registration order, as holders() returns it.
    std::vector<const char*> holdersAfter;
    // Written in the order in which the item gained the keys, so a move to the Trash puts that key
    // last. It may name collections that are missing from holdersAfter.
    std::vector<const char*> parentsAfter;
    int photoUnviewedAfter; // the photo library starts with 5
    std::vector<const char*> notifications;
    // The sentinel has to be negative because 0 is a real expectation: the burn collection is
    // empty once its one item is gone.
    int kBurnItems; // -1: no burn notification
};

// Names the case in test output.
inline void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every row gets its own fixture object, so each starts from the constructor's collections.
class DeleteTableTest : public MembershipTest, public ::testing::WithParamInterface<DeleteCase> { };

} // namespace

TEST_P(DeleteTableTest, MembershipsCountersAndNotifications)
{
    const DeleteCase& c = GetParam();
    // Starting from 5 makes both outcomes visible: 4 means that one unviewed photo was counted
    // out, 5 that the delete left the count alone.
    photos->setUnviewedItemsCount(5);
    const QVMediaItemPtr item
        = listedIn(QStringLiteral("p1"), strings(c.memberships), QVMediaItem::kPhotoItem, c.state);
    // Created after the setup so that names() lists what the delete posts and nothing from the
    // lines above.
    NotificationRecorder recorder;

    // Uses the form that takes a list, here with one item; the other delete tests use the form for
    // a single item.
    handler->deleteItemsFromAggregateWithKey({ item }, QLatin1String(c.deletedFrom));

    EXPECT_EQ(holders(item), strings(c.holdersAfter));
    EXPECT_EQ(item->parentAggregates(), strings(c.parentsAfter));
    EXPECT_EQ(photos->unviewedItemsCount(), c.photoUnviewedAfter);
    EXPECT_EQ(recorder.names(), strings(c.notifications));
    // Rows without a burn notification skip this, as there would be no recorded notification to
    // read the value from.
    if (c.kBurnItems >= 0) {
        EXPECT_EQ(
            recorder.last(kQVItemsAreDeletedFromBurnCollectionNotification).userInfo.value(kBurnItems), c.kBurnItems);
    }
    // Exactly one save request for the whole test, so neither the setup nor the individual steps
    // of the delete may add another.
    EXPECT_EQ(registry->autoSaveCount, 1);
}

// A delete from the library moves the item to the Trash and can lower the unviewed count. In the
// other rows the item loses just the named collection and its key, and the count stays at 5: the
// photo deleted from User is unviewed too, but it is still in Photos. The burn collection posts
// its own notification in place of the general one.
INSTANTIATE_TEST_SUITE_P(Table, DeleteTableTest,
    ::testing::Values(
        // Unviewed photo deleted from its library: to the Trash; it leaves the user collection and the smart
        // folder but keeps their keys, and stays in the slideshow and the burn collection.
        DeleteCase { "UnviewedFromLibrary", { "Photos", "User", "Smart", "Show", "Burn" }, QVMediaItem::kDownloaded,
            "Photos", { "Trash", "Burn", "Show" }, { "Photos", "User", "Smart", "Show", "Burn", "Trash" }, 4,
            { "QVItemIsAddedToTrashNotification", "QVItemIsDeletedNotification", "QVNewItemIsViewedNotification" },
            -1 },
        // A viewed photo changes no count and so posts no count.
        DeleteCase { "ViewedFromLibrary", { "Photos", "Fav" }, QVMediaItem::kViewed, "Photos", { "Trash", "Fav" },
            { "Photos", "Fav", "Trash" }, 5, { "QVItemIsAddedToTrashNotification", "QVItemIsDeletedNotification" },
            -1 },
        DeleteCase { "FromUserCollection", { "Photos", "User" }, QVMediaItem::kDownloaded, "User", { "Photos" },
            { "Photos" }, 5, { "QVItemIsDeletedNotification" }, -1 },
        DeleteCase { "FromBurnCollection", { "Photos", "Burn" }, QVMediaItem::kViewed, "Burn", { "Photos" },
            { "Photos" }, 5, { "QVItemsAreDeletedFromBurnCollectionNotification" }, 0 },
        DeleteCase { "FromSlideShow", { "Show", "Photos" }, QVMediaItem::kViewed, "Show", { "Photos" }, { "Photos" }, 5,
            { "QVItemIsDeletedNotification" }, -1 },
        DeleteCase { "FromSiteSearch", { "Search" }, QVMediaItem::kNotDownloaded, "Search", {}, {}, 5,
            { "QVItemIsDeletedNotification" }, -1 }),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MembershipTest, DeletingFromFavouritesTellsTheFolder)
{
    // Favourites is the single parent and the item is not downloaded, so the parent list must end
    // up empty: no library key remains and no Trash key is gained.
    const QVMediaItemPtr item = listedIn(
        QStringLiteral("f"), { QStringLiteral("Fav") }, QVMediaItem::kPhotoItem, QVMediaItem::kNotDownloaded);
    handler->deleteMediaItemFromAggregateWithKey(item, QStringLiteral("Fav"));
    EXPECT_EQ(favorites->count(), 0);
    EXPECT_EQ(favorites->deletions, 1);
    EXPECT_TRUE(item->parentAggregates().isEmpty());
}

TEST_F(MembershipTest, OnlyTheFirstItemIntoAnEmptyTrashIsAnnounced)
{
    const QVMediaItemPtr first = listedIn(QStringLiteral("1"), { QStringLiteral("Photos") });
    const QVMediaItemPtr second = listedIn(QStringLiteral("2"), { QStringLiteral("Videos") }, QVMediaItem::kVideoItem);
    NotificationRecorder recorder;
    EXPECT_TRUE(handler->isTrashEmpty());

    // The first delete finds the Trash empty and is announced. The second finds one item there and
    // stays silent, although it comes from another library, so two deletes give a count of 1.
    handler->deleteMediaItemFromAggregateWithKey(first, QStringLiteral("Photos"));
    handler->deleteMediaItemFromAggregateWithKey(second, QStringLiteral("Videos"));
    EXPECT_EQ(recorder.countOf(kQVItemIsAddedToTrashNotification), 1);
    EXPECT_EQ(trash->count(), 2);
    EXPECT_FALSE(handler->isTrashEmpty());
    EXPECT_EQ(photos->count() + videos->count(), 0);
}

TEST_F(MembershipTest, RolesAndLookups)
{
    // The handler finds these collections by the roles they were registered with.
    EXPECT_EQ(handler->trashAggregateKey(), QStringLiteral("Trash"));
    EXPECT_EQ(handler->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem), photos);
    EXPECT_EQ(handler->defaultAggregateOfTheItemOfType(QVMediaItem::kVideoItem), videos);
    // The lookup answers with the video library for 7 as well, so the caller gets a collection and
    // not null.
    EXPECT_EQ(handler->defaultAggregateOfTheItemOfType(7), videos);
    // The constructor registers no downloading collection; the handler has none to return until a
    // first download needs it.
    EXPECT_EQ(handler->getDownloadingAggregate(), nullptr);

    // One identifier names one item, whatever type it is asked with.
    const QVMediaItemPtr photo = listedIn(QStringLiteral("shared"), { QStringLiteral("User") });
    EXPECT_EQ(handler->itemExistsForKeyItemType(QStringLiteral("shared"), QVMediaItem::kVideoItem), photo);
    EXPECT_EQ(handler->itemExistsForKeyItemType(QStringLiteral("nobody"), QVMediaItem::kPhotoItem), nullptr);
}

// ---- downloads ----

namespace {

// Adds the two ends of a download to the fixture, so that the tests below differ only in what
// happens between them.
class DownloadFlowTest : public MembershipTest {
protected:
    // The item is listed in its collections before the handler hears of the download, because the
    // downloading count goes up in the parents it has at that moment. The handler then adds the
    // downloading collection as one more parent.
    QVMediaItemPtr startDownload(const QString& id, const QStringList& memberships, int type = QVMediaItem::kPhotoItem)
    {
        QVMediaItemPtr item = listedIn(id, memberships, type, QVMediaItem::kDownloading);
        handler->addItemToDownloading(item);
        return item;
    }
    void finish(const QVMediaItemPtr& item)
    {
        // The state is set first because the handler is passed only the item and no separate word
        // on how the download ended.
        item->setState(QVMediaItem::kDownloaded);
        handler->itemDidFinishDownload(item);
    }
};

} // namespace

TEST_F(DownloadFlowTest, DownloadingCollectionIsMadeOnceShownAndHidden)
{
    // Created before the first download, because the notification that shows the collection is
    // posted while that download is being added.
    NotificationRecorder recorder;
    const QVMediaItemPtr a = startDownload(QStringLiteral("a"), { QStringLiteral("User") });
    const std::shared_ptr<QVAggregate> downloading = handler->getDownloadingAggregate();
    ASSERT_NE(downloading, nullptr);
    EXPECT_EQ(registry->downloadingCreations, 1);
    EXPECT_TRUE(handler->isDownloadAggShown());
    EXPECT_TRUE(downloading->isItemPresent(a));
    // Compares the pointer carried by the notification, so it must be the very collection the
    // handler returns and not another one with the same key.
    EXPECT_EQ(recorder.last(kQVDownloadsAggregateAddNotification)
                  .userInfo.value(kAggregateInfoKey)
                  .value<std::shared_ptr<QVAggregate>>(),
        downloading);
    // One download is counted in each of its parents: 1 in User and 1 in the downloading
    // collection. The second download takes both to 2.
    EXPECT_EQ(user->itemsDownloadingCount(), 1);
    EXPECT_EQ(downloading->itemsDownloadingCount(), 1);

    const QVMediaItemPtr b = startDownload(QStringLiteral("b"), { QStringLiteral("User") });
    // The collection is already shown, so the second download is announced as a new item in it and
    // the number of collection announcements stays at 1.
    EXPECT_EQ(recorder.countOf(kQVDownloadsAggregateAddNotification), 1);
    EXPECT_EQ(recorder.last(kQVNewItemIsAddedNotification).userInfo.value(kAggrKey), downloading->aggregateKey());
    EXPECT_EQ(user->itemsDownloadingCount(), 2);
    EXPECT_EQ(downloading->itemsDownloadingCount(), 2);

    // Hiding waits for the last download. After a finishes, b is still running and nothing is
    // removed; after b finishes the collection is empty and one removal is posted.
    finish(a);
    EXPECT_EQ(recorder.countOf(kQVDownloadsAggregateRemoveNotification), 0);
    finish(b);
    EXPECT_EQ(recorder.countOf(kQVDownloadsAggregateRemoveNotification), 1);
    EXPECT_EQ(recorder.last(kQVDownloadsAggregateRemoveNotification).userInfo.value(kAggrType), 8);
    EXPECT_FALSE(handler->isDownloadAggShown());
    EXPECT_EQ(user->itemsDownloadingCount(), 0);

    // The next download shows the same collection again.
    recorder.clear();
    // This item has no other parent, so the downloading collection alone must be enough to carry
    // it. The creation count stays at 1 because the hidden collection was kept, and the recorder
    // was emptied, so 1 means one new announcement.
    startDownload(QStringLiteral("c"), {});
    EXPECT_EQ(registry->downloadingCreations, 1);
    EXPECT_EQ(recorder.countOf(kQVDownloadsAggregateAddNotification), 1);
    EXPECT_EQ(recorder.last(kQVDownloadsAggregateAddNotification)
                  .userInfo.value(kAggregateInfoKey)
                  .value<std::shared_ptr<QVAggregate>>(),
        downloading);
    EXPECT_EQ(recorder.last(kQVNewItemIsAddedNotification)
                  .userInfo.value(kAggregateInfoKey)
                  .value<std::shared_ptr<QVAggregate>>(),
        downloading);
}

TEST_F(DownloadFlowTest, FinishingMovesTheItemToItsLibraryAndOutOfFavourites)
{
    const QVMediaItemPtr item = startDownload(QStringLiteral("v"), { QStringLiteral("Fav") }, QVMediaItem::kVideoItem);
    // Read before the finish so that the last check can show that the item gave this key up.
    const QString downloadingKey = handler->getDownloadingAggregate()->aggregateKey();
    NotificationRecorder recorder;
    finish(item);

    EXPECT_EQ(holders(item), QStringList { QStringLiteral("Videos") });
    EXPECT_EQ(item->parentAggregates(), QStringList { QStringLiteral("Videos") });
    // A finished download is unviewed, so its library goes from 0 to 1. The item's type picks the
    // library, hence nothing changes for photos.
    EXPECT_EQ(videos->unviewedItemsCount(), 1);
    EXPECT_EQ(photos->unviewedItemsCount(), 0);
    EXPECT_EQ(favorites->itemsDownloadingCount(), 0);

    // The order is part of the expectation: the item leaves the downloading collection, which is
    // then empty and hidden, joins its library, leaves favourites, and last comes the library's
    // new unviewed count.
    const QStringList expected = strings({ "QVItemIsRemovedNotification", "QVDownloadsAggregateRemoveNotification",
        "QVNewItemIsAddedNotification", "QVItemIsRemovedNotification", "QVNewItemIsDownloadedNotification" });
    // The downloading count reaching 0 in each parent posts its own notification too.
    QStringList membership = recorder.names();
    membership.removeAll(kQVDownloadingIsCompletedNotification);
    EXPECT_EQ(membership, expected);
    // Two removals were posted and last() gives the later one, which is how the test knows that
    // favourites comes second. Comparing the whole map also catches any extra entry.
    EXPECT_EQ(recorder.last(kQVItemIsRemovedNotification).userInfo,
        (QVariantMap { { kAggrKey, QStringLiteral("Fav") }, { kDownloadOrFavoriteDownlodedState, 2 } }));
    EXPECT_EQ(recorder.last(kQVNewItemIsDownloadedNotification).userInfo,
        (QVariantMap { { kAggrKey, QStringLiteral("Videos") }, { kUnviewedItemCount, 1 } }));
    // This notification is posted without a sender, so a listener has to find the collection by
    // the key in the map.
    EXPECT_FALSE(recorder.last(kQVNewItemIsDownloadedNotification).object.isValid());
    EXPECT_EQ(registry->autoSaveCount, 1);
    EXPECT_FALSE(item->parentAggregates().contains(downloadingKey));
}

TEST_F(DownloadFlowTest, CountsMoveOncePerItemWhateverTheOrderOfEvents)
{
    // Two items share a parent: a pause followed by a cancel must not take the other item's count away.
    const QVMediaItemPtr a = startDownload(QStringLiteral("a"), { QStringLiteral("User") });
    const QVMediaItemPtr b = startDownload(QStringLiteral("b"), { QStringLiteral("User") });
    // A fatal check, since every number below is traced from a start of 2.
    ASSERT_EQ(user->itemsDownloadingCount(), 2);
    NotificationRecorder recorder;

    // The pause takes a's share out, 2 to 1. The cancel must then leave the 1 alone, as it belongs
    // to b. Counting down again would give 0 and announce completion while b is still running.
    a->setState(QVMediaItem::kDownloadPaused);
    handler->downloadOfTheItemIsPaused(a);
    EXPECT_EQ(user->itemsDownloadingCount(), 1);
    a->setState(QVMediaItem::kNotDownloaded);
    handler->removeItemFromDefaults(a); // cancelled while paused
    EXPECT_EQ(user->itemsDownloadingCount(), 1);
    EXPECT_EQ(recorder.countOf(kQVDownloadingIsCompletedNotification), 0);
    EXPECT_EQ(recorder.last(kQVItemIsRemovedNotification).userInfo.value(kDownloadOrFavoriteDownlodedState), 0);

    // A failure before the transfer ever began counts nothing down either.
    const QVMediaItemPtr early = listedIn(
        QStringLiteral("early"), { QStringLiteral("User") }, QVMediaItem::kPhotoItem, QVMediaItem::kNotDownloaded);
    // This item was never added to the downloading collection, so it raised no count and its
    // removal has none to take back.
    handler->removeItemFromDefaults(early);
    EXPECT_EQ(user->itemsDownloadingCount(), 1);

    // Pause and resume move it down and up again.
    b->setState(QVMediaItem::kDownloadPaused);
    handler->downloadOfTheItemIsPaused(b);
    EXPECT_EQ(user->itemsDownloadingCount(), 0);
    b->setState(QVMediaItem::kDownloading);
    handler->downloadOfTheItemIsResumed(b);
    // Resume is reported twice to check that an item already counted is not counted again: the
    // result is 1, not 2.
    handler->downloadOfTheItemIsResumed(b);
    EXPECT_EQ(user->itemsDownloadingCount(), 1);
    finish(b);
    EXPECT_EQ(user->itemsDownloadingCount(), 0);
    // The downloading collection ends at 0 as well, although its items left by different routes,
    // one cancelled and one finished.
    EXPECT_EQ(handler->getDownloadingAggregate()->itemsDownloadingCount(), 0);
}

TEST_F(DownloadFlowTest, InitialCountsFollowEveryParent)
{
    const QVMediaItemPtr item = listedIn(QStringLiteral("i"), { QStringLiteral("User"), QStringLiteral("Smart") },
        QVMediaItem::kPhotoItem, QVMediaItem::kNotDownloaded);
    item->addParentAggregateWithKey(QStringLiteral("Gone")); // a key no collection has any more
    // Goes through the item's parent keys and must pass over the one without a collection, while
    // both real parents go up by one.
    handler->incrementInitialDownloadingCountofAllTheParentAggregatesOfItem(item);
    EXPECT_EQ(user->initialItemsDownloadingCount(), 1);
    EXPECT_EQ(smart->initialItemsDownloadingCount(), 1);
}

TEST_F(DownloadFlowTest, ADownloadAskedForIsCountedOutHoweverItEnds)
{
    // The views count a download as asked for before it starts; the status line reads "n of m downloading" from
    // that count. Whether the download ran, failed before its transfer began, or was paused first and cancelled,
    // it is counted out once, and only its own count goes.
    const auto askFor = [this](const QString& id) {
        // Raises only the initial count. The state already says downloading, but the running count
        // does not move until addItemToDownloading() is called.
        QVMediaItemPtr item
            = listedIn(id, { QStringLiteral("User") }, QVMediaItem::kPhotoItem, QVMediaItem::kDownloading);
        handler->incrementInitialDownloadingCountofAllTheParentAggregatesOfItem(item);
        return item;
    };
    const QVMediaItemPtr ran = askFor(QStringLiteral("ran"));
    const QVMediaItemPtr failed = askFor(QStringLiteral("failed"));
    const QVMediaItemPtr paused = askFor(QStringLiteral("paused"));
    const QVMediaItemPtr waiting = askFor(QStringLiteral("waiting"));
    // Two of the four begin their transfer, which gives 4 asked for and 2 running.
    handler->addItemToDownloading(ran);
    handler->addItemToDownloading(paused);
    ASSERT_EQ(user->initialItemsDownloadingCount(), 4);
    ASSERT_EQ(user->itemsDownloadingCount(), 2);

    // Takes only the initial count down, 4 to 3. The running count stays at 2 because this item
    // never added to it.
    failed->setState(QVMediaItem::kNotDownloaded); // ended before its transfer began
    handler->removeItemFromDefaults(failed);
    EXPECT_EQ(user->initialItemsDownloadingCount(), 3);
    EXPECT_EQ(user->itemsDownloadingCount(), 2);

    // Pause and cancel together take one from each count: initial 3 to 2, running 2 to 1. A second
    // deduction in either would show here.
    paused->setState(QVMediaItem::kDownloadPaused);
    handler->downloadOfTheItemIsPaused(paused);
    paused->setState(QVMediaItem::kNotDownloaded);
    handler->removeItemFromDefaults(paused);
    EXPECT_EQ(user->initialItemsDownloadingCount(), 2);
    EXPECT_EQ(user->itemsDownloadingCount(), 1);

    // The running count reaches 0 here, but that must not clear the initial count, which goes from
    // 2 to 1 for the item that has not started.
    finish(ran);
    EXPECT_EQ(user->initialItemsDownloadingCount(), 1) << "the download still waiting is counted";
    EXPECT_EQ(user->itemsDownloadingCount(), 0);
    waiting->setState(QVMediaItem::kNotDownloaded);
    handler->removeItemFromDefaults(waiting);
    EXPECT_EQ(user->initialItemsDownloadingCount(), 0);
}

namespace {

// One row: which handler call is made, the library's unviewed count before and after, and the
// single notification expected.
struct ViewCase {
    const char* name;
    // True calls itemIsMarkedAsUnviewed(), false calls downloadedItemIsViewed().
    bool markUnviewed;
    int unviewedBefore;
    // Expected both in the library and in the notification's map, so the notification must be
    // posted with the count already updated.
    int unviewedAfter;
    const char* notification;
};

// Names the case in test output.
inline void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViewingTest : public MembershipTest, public ::testing::WithParamInterface<ViewCase> { };

} // namespace

TEST_P(ViewingTest, LibraryCountAndNotification)
{
    const ViewCase& c = GetParam();
    // Set by hand, and the expected values rely on the listing that follows leaving this count
    // alone.
    photos->setUnviewedItemsCount(c.unviewedBefore);
    const QVMediaItemPtr item = listedIn(QStringLiteral("p"), { QStringLiteral("Photos") });
    NotificationRecorder recorder;
    if (c.markUnviewed)
        handler->itemIsMarkedAsUnviewed(item);
    else
        handler->downloadedItemIsViewed(item);

    EXPECT_EQ(photos->unviewedItemsCount(), c.unviewedAfter);
    // Comparing the full list means that exactly one notification is posted, not just that the
    // expected one is among them.
    EXPECT_EQ(recorder.names(), QStringList { QLatin1String(c.notification) });
    EXPECT_EQ(recorder.last(QLatin1String(c.notification)).userInfo,
        (QVariantMap { { kAggrKey, QStringLiteral("Photos") }, { kUnviewedItemCount, c.unviewedAfter } }));
    EXPECT_EQ(registry->autoSaveCount, 1);
}

// A count of 0 stays at 0 and does not become -1, yet the notification is still posted with that
// 0. Marking an item unviewed posts the same notification as a finished download, with the count
// raised from 1 to 2.
INSTANTIATE_TEST_SUITE_P(Table, ViewingTest,
    ::testing::Values(ViewCase { "Viewed", false, 2, 1, "QVNewItemIsViewedNotification" },
        ViewCase { "ViewedAtZero", false, 0, 0, "QVNewItemIsViewedNotification" },
        ViewCase { "MarkedUnviewed", true, 1, 2, "QVNewItemIsDownloadedNotification" }),
    [](const auto& p) { return std::string(p.param.name); });
