/*
 * Pins down how the registry makes, names, deletes, restores and lists collections. Most tests
 * send a request or add a fake directly, then compare three things: what the registry now holds,
 * what the delegate was answered, and what was posted or counted as a change to save. The change
 * count and the recorded answers build up over a test, so they are reset just before the step
 * being measured. Answers to ordinary requests are there when the call returns, while those set
 * off by a worker's batch have to be waited for.
 */
#include "registry/RegistryTestKit.h"

#include "core/QVFavoriteAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVSlideShowAggregate.h"
#include "core/contract/QVPluginContract.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

#include <QFile>

#include <typeinfo>

using namespace qvtest;
namespace C = QVContract;

namespace {

// Works on a request already sent because the dictionary is shared: the registry writes a
// generated key into the same object the test holds. Before that, a request without a key gives an
// empty string.
QString keyOf(const QVAggregateRequest& request)
{
    return request->value(kAggrKey).toString();
}

} // namespace

// ---- creation through the factory ----

TEST_F(RegistryTest, TypesTwoToTenRegisterAndAnswerBeforeTheRequestReturnsOnTheMainThread)
{
    // Runs over the enum values in order, so a type added between these two is covered without a
    // change here, but the expected total below then has to follow.
    for (int type = QVAggregate::kSmartAggregate; type <= QVAggregate::kSearchInAggregate; ++type) {
        SCOPED_TRACE(type);
        const std::size_t answersBefore = delegate->answers.size();
        const QVAggregateRequest info = request(type);
        EXPECT_EQ(registry->requestForAggregateOfType(info), nullptr); // the answer goes to the delegate
        ASSERT_EQ(delegate->answers.size(), answersBefore + 1);
        EXPECT_TRUE(delegate->onMainThread.back());

        const std::shared_ptr<QVAggregate> made = delegate->answers.back();
        EXPECT_EQ(made->aggregateType(), type);
        // The generated key was written into the requester's own dictionary.
        EXPECT_TRUE(keyOf(info).startsWith(QStringLiteral("Aggregate")));
        EXPECT_EQ(made->aggregateKey(), keyOf(info));
        EXPECT_EQ(registry->aggregateForKey(keyOf(info)), made);
        // Requests are shared pointers, so this compares identity: the registry must hold this
        // very dictionary, not an equal copy.
        EXPECT_EQ(registry->pendingRequest(), info); // still pending after the answer

        // A dynamic cast also accepts a derived class, which is enough for the special types. The
        // typeid check in the last branch is strict: the remaining types must be plain QVAggregate
        // objects, so a subclass handed to the wrong type fails there.
        if (type == QVAggregate::kSlideShowAggregate)
            EXPECT_NE(dynamic_cast<QVSlideShowAggregate*>(made.get()), nullptr);
        else if (type == QVAggregate::kSmartAggregate)
            EXPECT_NE(dynamic_cast<FakeSmartAggregate*>(made.get()), nullptr); // the registered maker
        else if (type == QVAggregate::kFavoriteAggregate)
            EXPECT_NE(dynamic_cast<QVFavoriteAggregate*>(made.get()), nullptr);
        else
            EXPECT_EQ(typeid(*made), typeid(QVAggregate));
    }
    // One collection for each type from 2 to 10, so 10 - 2 + 1 = 9: no request replaced an earlier
    // collection or left an extra one behind.
    EXPECT_EQ(registry->aggregateList().size(), 9);
}

TEST_F(RegistryTest, SiteCollectionsRegisterWithTheirFirstBatchAndAnswerEveryBatchOnTheMainThread)
{
    struct Case {
        int type;
        const char* user;
        int unsavedChanges; // a listing is kept only with an account, a search only when saved
    };
    // Each case delivers two batches, yet the listing with an account expects 1 and not 2: the
    // first registration is a change to save, and hearing of the same collection again is not.
    const Case cases[] = { { QVAggregate::kSiteListingAggregate, "", 0 },
        { QVAggregate::kSiteListingAggregate, "joe", 1 }, { QVAggregate::kSiteSearchAggregate, "", 0 } };
    // Numbers the items across all cases, a0 to a5 for three cases of two batches, so no two
    // batches carry the same item ID.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        delegate->answers.clear();
        delegate->onMainThread.clear();
        // The count carries on from case to case, so it starts at zero here to make unsavedChanges
        // the figure for this case alone.
        registry->resetAutoSaveCount();
        const QVAggregateRequest info = request(c.type);
        info->insert(C::kUserName, QString::fromLatin1(c.user));
        EXPECT_EQ(registry->requestForAggregateOfType(info), nullptr);
        EXPECT_TRUE(delegate->answers.empty());
        EXPECT_EQ(registry->aggregateForKey(keyOf(info)), nullptr); // not before its results

        // Until then only its data request keeps a site collection alive; the test keeps one made from the same
        // dictionary in its place.
        const QString key = keyOf(info);
        // Built from the dictionary the registry has already written the key into, so this
        // collection registers under the key of the pending request and its answer finds the
        // delegate.
        auto site = std::make_shared<FakeSiteAggregate>();
        site->initWithInfo(*info);
        site->deliverBatchFromWorker({ makeItem(QStringLiteral("a%1").arg(n++)) });
        EXPECT_TRUE(delegate->answers.empty()); // the answer is queued to the main thread
        // The worker was joined with the main thread blocked, so the queued answer can only run
        // once the test waits here.
        ASSERT_TRUE(waitUntil([&] { return delegate->answers.size() == 1; }));
        EXPECT_TRUE(delegate->onMainThread.at(0));
        EXPECT_EQ(registry->aggregateForKey(key), site);

        // The same collection registers a second time under the same key. The requester is
        // answered again with the same object, which is how it learns of further results.
        site->deliverBatchFromWorker({ makeItem(QStringLiteral("a%1").arg(n++)) });
        ASSERT_TRUE(waitUntil([&] { return delegate->answers.size() == 2; }));
        EXPECT_EQ(delegate->answers.at(1), site);
        EXPECT_TRUE(delegate->onMainThread.at(1));
        EXPECT_EQ(registry->autoSaveCount(), c.unsavedChanges);
    }
}

TEST_F(RegistryTest, AskingAgainForARegisteredListingFetchesOnlyWhenItNeverGotItems)
{
    // Given its info directly and added by hand, so the registry holds a listing that has not
    // received any items yet.
    auto listing = std::make_shared<FakeSiteAggregate>();
    listing->setInfo({ { kAggrKey, QStringLiteral("http://photos.example") },
        { kAggrType, QVAggregate::kSiteListingAggregate }, { kAggrName, QStringLiteral("Photos Site") } });
    registry->addAggregate(listing);

    // Makes a new request on each call but always with the listing's own key, so the registry
    // finds the existing collection instead of generating a key and making another.
    const auto ask = [&] {
        const QVAggregateRequest info = request(QVAggregate::kSiteListingAggregate);
        info->insert(kAggrKey, QStringLiteral("http://photos.example"));
        return registry->requestForAggregateOfType(info);
    };
    EXPECT_EQ(ask(), listing);
    EXPECT_EQ(listing->fetches, 1);
    // The fake's fetch only counts and does not set this flag, so the test marks the results as
    // arrived by hand. From then on asking returns the listing and leaves fetches at 1.
    listing->obtained.store(true);
    EXPECT_EQ(ask(), listing);
    EXPECT_EQ(listing->fetches, 1);
    EXPECT_TRUE(delegate->answers.empty()); // found, not made: the caller has it already
}

TEST_F(RegistryTest, ATypeOutsideTheTableMakesNothing)
{
    // One value just past the last type, 10, and one negative value.
    for (const int type : { 11, -1 }) {
        const QVAggregateRequest info = request(type);
        EXPECT_EQ(registry->requestForAggregateOfType(info), nullptr);
        // The key is written even though nothing gets made, so a filled-in key does not prove that
        // a collection exists; only a lookup does.
        EXPECT_FALSE(keyOf(info).isEmpty());
        EXPECT_EQ(registry->aggregateForKey(keyOf(info)), nullptr);
    }
    EXPECT_TRUE(delegate->answers.empty());
    EXPECT_TRUE(registry->aggregateList().isEmpty());
}

TEST_F(RegistryTest, KeysCountUpFromTheSavedCounterAndAGivenKeyIsKept)
{
    EXPECT_EQ(make(QVAggregate::kUserAggregate)->aggregateKey(), QStringLiteral("Aggregate1"));
    EXPECT_EQ(make(QVAggregate::kUserAggregate)->aggregateKey(), QStringLiteral("Aggregate2"));
    // The counter holds the last number used and is raised before a key is built, so 41 gives
    // Aggregate42. Setting it too low after loading would hand out keys that saved collections
    // already have.
    registry->aggregateFactory().setAggregateKeyCount(41); // as loaded from the user's data
    EXPECT_EQ(make(QVAggregate::kBurnAggregate)->aggregateKey(), QStringLiteral("Aggregate42"));

    const QVAggregateRequest info = request(QVAggregate::kUserAggregate);
    info->insert(kAggrKey, QStringLiteral("Mine"));
    registry->requestForAggregateOfType(info);
    ASSERT_NE(registry->aggregateForKey(QStringLiteral("Mine")), nullptr);
    // Still 42 from the burn collection: a request that brings its own key uses up no number.
    EXPECT_EQ(registry->aggregateFactory().aggregateKeyCount(), 42);
}

TEST_F(RegistryTest, TheDownloadingCollectionIsMadeInsideAnotherRequestWhichIsPendingAgainAfterwards)
{
    const QVAggregateRequest userRequest = request(QVAggregate::kUserAggregate);
    registry->requestForAggregateOfType(userRequest);
    ASSERT_EQ(delegate->answers.size(), 1u);

    const QVMediaItemPtr item = makeItem(QStringLiteral("d1"), QVMediaItem::kPhotoItem, QVMediaItem::kDownloading);
    // The first downloading item makes the handler create the downloading collection, which goes
    // through a request of its own while the user's request is still pending.
    registry->itemHandler()->addItemToDownloading(item);

    const std::shared_ptr<QVAggregate> downloading = registry->itemHandler()->getDownloadingAggregate();
    ASSERT_NE(downloading, nullptr);
    EXPECT_EQ(downloading->aggregateType(), QVAggregate::kDownloadingAggregate);
    EXPECT_EQ(downloading->aggregateName(), Localization::string(QStringLiteral("Downloding")));
    EXPECT_TRUE(downloading->isItemPresent(item));
    // The inner request must put the outer one back. Were it left in place, later registrations
    // for the user collection would no longer reach their requester.
    EXPECT_EQ(registry->pendingRequest(), userRequest);
    EXPECT_EQ(delegate->answers.size(), 1u); // the user collection's requester hears nothing of it

    // A later registration for the pending key still reaches its requester.
    registry->controllerDidReceiveAggregate(registry->aggregateForKey(keyOf(userRequest)));
    EXPECT_EQ(delegate->answers.size(), 2u);
    // Clears the pending request. The same registration that was answered a moment ago now finds
    // no requester, so the number of answers stays at 2.
    registry->resetTheRequestDict();
    registry->controllerDidReceiveAggregate(registry->aggregateForKey(keyOf(userRequest)));
    EXPECT_EQ(delegate->answers.size(), 2u);
}

TEST_F(RegistryTest, MissingPredefinedCollectionsAreMadeWithTheirRolesAndNoAnswer)
{
    // Leaves a user request pending with a live delegate, so an answer wrongly sent for a
    // predefined collection would show up in the recorder.
    const QVAggregateRequest pending = request(QVAggregate::kUserAggregate);
    registry->requestForAggregateOfType(pending);
    delegate->answers.clear();

    registry->createMissingPredefinedAggregates();
    const std::shared_ptr<QVItemHandler> handler = registry->itemHandler();
    struct Role {
        QString role;
        int type;
        int category;
        const char* nameKey;
    };
    // Photos and videos share type 5 and differ only in category, 1 against 0, so a check on the
    // type alone could not tell them apart.
    const Role roles[] = { { kPhotoAggregateRole, 5, 1, "All_Photos" }, { kVideoAggregateRole, 5, 0, "All_Videos" },
        { kTrashAggregateRole, 6, 2, "Trash" }, { kFavoriteAggregateRole, 9, 2, "Favorite" } };
    for (const Role& r : roles) {
        SCOPED_TRACE(r.role.toStdString());
        const std::shared_ptr<QVAggregate> aggregate = handler->aggregateForRole(r.role);
        ASSERT_NE(aggregate, nullptr);
        EXPECT_EQ(aggregate->aggregateType(), r.type);
        EXPECT_EQ(aggregate->aggregateCategoryType(), r.category);
        EXPECT_EQ(aggregate->aggregateName(), Localization::string(QString::fromLatin1(r.nameKey)));
    }
    EXPECT_TRUE(delegate->answers.empty());
    EXPECT_EQ(registry->pendingRequest(), pending);
    // Four predefined collections and the user collection made first.
    EXPECT_EQ(registry->aggregateList().size(), 5);
    // The second call finds all four roles filled and adds nothing, so it can be repeated at no
    // cost to the list.
    registry->createMissingPredefinedAggregates();
    EXPECT_EQ(registry->aggregateList().size(), 5);
}

TEST_F(RegistryTest, LoadingGoesThroughTheDataStore)
{
    QVSaveDataConversion adapter;
    // The registry hands loading to the store, and the fake store answers by asking for the
    // predefined collections, which is where the four come from.
    registry->deserializeWithObject(adapter);
    EXPECT_EQ(store->loads, 1);
    EXPECT_EQ(registry->aggregateList().size(), 4);

    // Each collection sets the bit for its type and category. Starting from 0, the result 1 | 2 |
    // 4 | 8 = 15 needs four different collections; a duplicate would leave one bit unset.
    int option = 0;
    for (const std::shared_ptr<QVAggregate>& aggregate : registry->aggregateList())
        QVAggregateController::createOptionForAggregateTypeCategoryType(
            option, aggregate->aggregateType(), aggregate->aggregateCategoryType());
    EXPECT_EQ(option, 1 | 2 | 4 | 8);
}

// ---- names ----

TEST_F(RegistryTest, UniqueNamesCountUpAndADeletedCollectionFreesItsName)
{
    struct Case {
        int type;
        int category;
        const char* baseKey;
    };
    // Smart folders use one base name for both categories, while user collections have a separate
    // one for photos and for videos.
    const Case cases[] = { { QVAggregate::kSlideShowAggregate, 1, "Slide_Show_Name" },
        { QVAggregate::kUserAggregate, 1, "New_Photo_Collection" },
        { QVAggregate::kUserAggregate, 0, "New_Video_Collection" },
        { QVAggregate::kSmartAggregate, 1, "Smart_Folder_Name" },
        { QVAggregate::kSmartAggregate, 0, "Smart_Folder_Name" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseKey);
        const QString base = Localization::string(QString::fromLatin1(c.baseKey));
        // Asking for a name does not reserve it: the base stays free until a collection carrying
        // it is made. The suffix then starts at 1, so the order is base, base1, base2.
        EXPECT_EQ(registry->uniqueNameForAggregateOfTypeCategoryType(c.type, c.category), base);
        const std::shared_ptr<QVAggregate> first = make(c.type, c.category, base);
        EXPECT_EQ(registry->uniqueNameForAggregateOfTypeCategoryType(c.type, c.category), base + QStringLiteral("1"));
        const std::shared_ptr<QVAggregate> second = make(c.type, c.category, base + QStringLiteral("1"));
        EXPECT_EQ(registry->uniqueNameForAggregateOfTypeCategoryType(c.type, c.category), base + QStringLiteral("2"));
        registry->deleteAggregateForKey(first->aggregateKey());
        // The first free name wins, not the next higher number: with only base1 still in use, the
        // answer is the plain base again.
        EXPECT_EQ(registry->uniqueNameForAggregateOfTypeCategoryType(c.type, c.category), base);
        // Frees the last name as well. The two smart folder cases share a base, so a leftover from
        // one would shift the names expected in the next.
        registry->deleteAggregateForKey(second->aggregateKey());
    }
    // A burn collection has no base name to count from, so the answer is empty.
    EXPECT_TRUE(registry->uniqueNameForAggregateOfTypeCategoryType(QVAggregate::kBurnAggregate, 2).isEmpty());
}

TEST_F(RegistryTest, ANameTwoCollectionsShareStaysInUseUntilBothAreGone)
{
    const QString base = Localization::string(QStringLiteral("New_Photo_Collection"));
    const auto one = make(QVAggregate::kUserAggregate, 1, base);
    // A request may name a collection as it likes, so two can carry the same name; uniqueness is
    // only offered by the name query.
    make(QVAggregate::kUserAggregate, 1, base);
    registry->deleteAggregateForKey(one->aggregateKey());
    // One holder of the base name is left, so the query moves on to base1. If deleting simply
    // dropped the name from the names in use, it would offer the base a second time.
    EXPECT_EQ(
        registry->uniqueNameForAggregateOfTypeCategoryType(QVAggregate::kUserAggregate, 1), base + QStringLiteral("1"));
}

TEST_F(RegistryTest, RenamingMovesTheNameAndCountsAChange)
{
    const QString base = Localization::string(QStringLiteral("Slide_Show_Name"));
    const auto show = make(QVAggregate::kSlideShowAggregate, 1, base);
    registry->resetAutoSaveCount();
    // The registry learns of the rename from this notification alone. The checks follow without
    // waiting, so it has to be handled before post() returns.
    NotificationCenter::defaultCenter().post(kQVAggregateTitleDidChangeNotification, {},
        { { kAggrKey, show->aggregateKey() }, { kAggrName, QStringLiteral("Holiday") } });
    EXPECT_EQ(show->aggregateName(), QStringLiteral("Holiday"));
    // The old name is free again, because the slideshow that held it is now called Holiday.
    EXPECT_EQ(registry->uniqueNameForAggregateOfTypeCategoryType(QVAggregate::kSlideShowAggregate, 1), base);
    EXPECT_EQ(registry->autoSaveCount(), 1);
}

// ---- deleting ----

TEST_F(RegistryTest, DeletingACollectionEmptiesItAndTellsTheViews)
{
    struct Case {
        int type;
        bool slideshowName;
        bool scheduleRemoved;
    };
    // The deletion notice carries the collection's name only for a slideshow, and only a smart
    // folder also reports a removed schedule.
    const Case cases[] = { { QVAggregate::kUserAggregate, false, false },
        { QVAggregate::kSlideShowAggregate, true, false }, { QVAggregate::kSmartAggregate, false, true } };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Made anew for each case, so the schedule count starts at zero and last() cannot return a
        // notice from the case before.
        Notifications posted;
        const auto aggregate = make(c.type, 1, QStringLiteral("Doomed"));
        const QVMediaItemPtr item = makeItem(QStringLiteral("x%1").arg(n++));
        aggregate->setItemList({ item });
        const QString key = aggregate->aggregateKey();
        // Making the collection may count as a change too, so the count is reset to measure the
        // deletion alone.
        registry->resetAutoSaveCount();

        registry->deleteAggregateForKey(key);
        EXPECT_EQ(registry->aggregateForKey(key), nullptr);
        // The test's own pointer keeps the collection alive after the registry let go of it, so
        // its emptied state can still be checked. The link has to go on both sides: from the
        // collection's items and from the item's parents.
        EXPECT_EQ(aggregate->count(), 0);
        EXPECT_FALSE(item->hasParentAggregateWithKey(key));
        EXPECT_EQ(registry->autoSaveCount(), 1);
        const QVNotification deleted = posted.last(kQVAggregateIsDeletedNotification);
        EXPECT_EQ(deleted.userInfo.value(kAggrKey).toString(), key);
        EXPECT_EQ(deleted.userInfo.value(kAggrType).toInt(), c.type);
        EXPECT_EQ(deleted.userInfo.contains(kAggrName), c.slideshowName);
        EXPECT_EQ(posted.countOf(kQVScheduleDidRemoveNotification), c.scheduleRemoved ? 1 : 0);
    }
}

TEST_F(RegistryTest, DeletingASmartFolderStopsItsWorkAndForgetsItsPassword)
{
    const QVAggregateRequest info = request(QVAggregate::kSmartAggregate, 1, QStringLiteral("Cats"));
    // Added before the request is sent, because the fake copies its credentials while it is being
    // made.
    info->insert(C::kUserName, QStringLiteral("joe"));
    info->insert(C::kUserPassword, QStringLiteral("secret"));
    registry->requestForAggregateOfType(info);
    auto smart = std::dynamic_pointer_cast<FakeSmartAggregate>(registry->aggregateForKey(keyOf(info)));
    ASSERT_NE(smart, nullptr);
    registry->deleteAggregateForKey(smart->aggregateKey());
    // One cancel, one password removal, and a schedule moved from scheduled to cancelled: deletion
    // has to reach both interfaces of the collection, the site one and the scheduled one.
    EXPECT_EQ(smart->cancels, 1);
    EXPECT_EQ(smart->state, QVScheduledAggregateInterface::kScheduleCancelled);
    EXPECT_EQ(smart->passwordRemovals, 1);
}

TEST_F(RegistryTest, DeletingASearchCountsAChangeOnlyWhenItWasSaved)
{
    for (const bool saved : { false, true }) {
        auto search = std::make_shared<FakeSiteAggregate>();
        // The key differs between the two rounds, so the second search is not taken for the first.
        search->setInfo(
            { { kAggrKey, QStringLiteral("Search%1").arg(saved) }, { kAggrType, QVAggregate::kSiteSearchAggregate } });
        search->saved = saved;
        registry->addAggregate(search);
        // Adding the search is left out of the measurement; only what its deletion counts is
        // compared.
        registry->resetAutoSaveCount();
        registry->deleteAggregateForKey(search->aggregateKey());
        EXPECT_EQ(registry->aggregateForKey(search->aggregateKey()), nullptr);
        EXPECT_EQ(registry->autoSaveCount(), saved ? 1 : 0);
    }
}

TEST_F(RegistryTest, DeletingASiteListingOrSearchCancelsItsRequest)
{
    // A search keeps its request for the next page and a listing may still be receiving batches: the request
    // holds the collection, so a deleted one would live on and register again with its next batch.
    for (const int type : { QVAggregate::kSiteListingAggregate, QVAggregate::kSiteSearchAggregate }) {
        SCOPED_TRACE(type);
        auto site = std::make_shared<FakeSiteAggregate>();
        site->setInfo({ { kAggrKey, QStringLiteral("Site%1").arg(type) }, { kAggrType, type } });
        registry->addAggregate(site);
        registry->deleteAggregateForKey(site->aggregateKey());
        // The request is cancelled exactly once, and that happens for a collection added directly
        // as well as for one made through a request.
        EXPECT_EQ(site->cancels, 1);
        EXPECT_EQ(registry->aggregateForKey(site->aggregateKey()), nullptr);
    }
}

TEST_F(RegistryTest, ThePredefinedCollectionsCannotBeDeleted)
{
    registry->createMissingPredefinedAggregates();
    const QVMediaItemPtr item = makeItem(QStringLiteral("kept"));
    const std::shared_ptr<QVAggregate> trash = registry->itemHandler()->aggregateForRole(kTrashAggregateRole);
    // The item makes a partly done deletion visible: for other collections deleting also removes
    // the items, so a Trash that stayed registered but lost its content would fail the last check.
    trash->setItemList({ item });
    for (const std::shared_ptr<QVAggregate>& aggregate : registry->aggregateList())
        registry->deleteAggregateForKey(aggregate->aggregateKey());
    // All four are still registered after a deletion was tried on each of them.
    EXPECT_EQ(registry->aggregateList().size(), 4);
    EXPECT_TRUE(trash->isItemPresent(item));
}

// ---- the Trash ----

class TrashTest : public RegistryTest {
protected:
    // The base fixture comes first because it makes the registry, and the predefined collections
    // have to exist before their roles are looked up; otherwise photos and trash would be null in
    // the tests.
    void SetUp() override
    {
        RegistryTest::SetUp();
        registry->createMissingPredefinedAggregates();
        handler = registry->itemHandler();
        photos = handler->aggregateForRole(kPhotoAggregateRole);
        trash = handler->aggregateForRole(kTrashAggregateRole);
    }
    std::shared_ptr<QVItemHandler> handler;
    std::shared_ptr<QVAggregate> photos;
    std::shared_ptr<QVAggregate> trash;
};

TEST_F(TrashTest, RestoringPutsItemsBackWhereTheyWereAndRestoresTheUnviewedCount)
{
    Notifications posted;
    const auto album = make(QVAggregate::kUserAggregate, 1, QStringLiteral("Album"));
    const QVMediaItemPtr unviewed = makeItem(QStringLiteral("u"), QVMediaItem::kPhotoItem, QVMediaItem::kDownloaded);
    const QVMediaItemPtr viewed = makeItem(QStringLiteral("v"), QVMediaItem::kPhotoItem, QVMediaItem::kViewed);
    // Two items sit in the photo collection, one of them also in the album. Only that one is
    // unviewed, which matches the count of 1 set by hand.
    photos->setItemList({ unviewed, viewed });
    photos->setUnviewedItemsCount(1);
    album->setItemList({ unviewed });
    // A site listing that once listed the item does not get it back.
    auto listing = std::make_shared<FakeSiteAggregate>();
    listing->setInfo(
        { { kAggrKey, QStringLiteral("http://photos.example") }, { kAggrType, QVAggregate::kSiteListingAggregate } });
    registry->addAggregate(listing);
    // Only the item's side of the link is set, as if the listing had shown it earlier. Restoring
    // goes by the parents an item remembers, and a site listing among them must be passed over.
    unviewed->addParentAggregateWithKey(listing->aggregateKey());

    // Deleting from the photo collection takes the items out of the album too, and the unviewed
    // count drops from 1 to 0 as the unviewed item leaves.
    registry->deleteItemsFromAggregateWithKey({ unviewed, viewed }, photos->aggregateKey());
    ASSERT_EQ(trash->count(), 2);
    ASSERT_EQ(photos->unviewedItemsCount(), 0);
    ASSERT_FALSE(album->isItemPresent(unviewed));
    EXPECT_TRUE(registry->isItemPresentInTrash(unviewed));

    registry->resetAutoSaveCount();
    registry->restoreFromTrash();
    EXPECT_TRUE(registry->isTrashEmpty());
    EXPECT_TRUE(photos->isItemPresent(unviewed));
    EXPECT_TRUE(photos->isItemPresent(viewed));
    EXPECT_TRUE(album->isItemPresent(unviewed));
    EXPECT_FALSE(listing->isItemPresent(unviewed));
    // A restored item must also forget the Trash as a parent, not just leave its list.
    EXPECT_FALSE(unviewed->hasParentAggregateWithKey(trash->aggregateKey()));
    // Back from 0 to 1: two items return, but the viewed one does not count.
    EXPECT_EQ(photos->unviewedItemsCount(), 1);
    // The views get the new total with the key of the photo collection, so they can update its
    // badge without asking the registry.
    const QVNotification downloaded = posted.last(kQVNewItemIsDownloadedNotification);
    EXPECT_EQ(downloaded.userInfo.value(kAggrKey).toString(), photos->aggregateKey());
    EXPECT_EQ(downloaded.userInfo.value(kUnviewedItemCount).toInt(), 1);
    // Restoring two items is one change to save, not one for each item.
    EXPECT_EQ(registry->autoSaveCount(), 1);
}

TEST_F(TrashTest, EmptyingDuringABurnKeepsExactlyTheBurnItems)
{
    struct Case {
        bool keepBurnItems;
        int left;
        bool flag;
    };
    // Both rounds start from the same content, one item that is being burnt and one that is not.
    // Keeping burn items leaves 1 in the Trash, and not keeping them leaves 0.
    for (const Case c : { Case { true, 1, true }, Case { false, 0, false } }) {
        SCOPED_TRACE(c.keepBurnItems);
        Notifications posted;
        const QVMediaItemPtr burning = makeItem(QStringLiteral("burning%1").arg(c.keepBurnItems));
        const QVMediaItemPtr other = makeItem(QStringLiteral("other%1").arg(c.keepBurnItems));
        // The first round finds no burn collection and makes one; the second reuses it and
        // replaces its content.
        std::shared_ptr<QVAggregate> burn = registry->burnAggregate();
        if (!burn)
            burn = make(QVAggregate::kBurnAggregate, 2, QStringLiteral("Burn Collection"));
        burn->setItemList({ burning });
        trash->setItemList({ burning, other });

        registry->emptyTrashWithOption(c.keepBurnItems);
        EXPECT_EQ(trash->count(), c.left);
        EXPECT_FALSE(trash->isItemPresent(other));
        EXPECT_EQ(trash->isItemPresent(burning), c.keepBurnItems);
        EXPECT_EQ(
            posted.last(kQVItemsCouldNotBeDeletedDueToBurnNotification).userInfo.value(kIsTrashEmpty).toBool(), c.flag);
    }
}

// ---- dropped items ----

TEST_F(RegistryTest, DroppedItemsJoinOnceAndSlideshowsGiveThemDefaults)
{
    const auto source = make(QVAggregate::kUserAggregate, 1, QStringLiteral("Source"));
    const auto show = make(QVAggregate::kSlideShowAggregate, 1, QStringLiteral("Show"));
    const QVMediaItemPtr present = makeItem(QStringLiteral("p1"));
    const QVMediaItemPtr fileGone = makeItem(QStringLiteral("p2"));
    // The item counts as downloaded but its path leads to no file, so the drop has to leave it
    // out.
    fileGone->setFilePath(thumbnails.path() + QStringLiteral("/nothing-here.jpg"));
    // This one has no file either, but it is not downloaded yet, so a missing file is expected and
    // the item may join.
    const QVMediaItemPtr noFileYet
        = makeItem(QStringLiteral("p3"), QVMediaItem::kPhotoItem, QVMediaItem::kNotDownloaded);
    source->setItemList({ present, fileGone, noFileYet });
    registry->resetAutoSaveCount();

    // The first entry is the key of the collection the items are dragged from and the rest are
    // item keys. p1 is listed twice to show that a repeat within one drop is ignored.
    const QStringList dragged { source->aggregateKey(), QStringLiteral("p1"), QStringLiteral("p2"),
        QStringLiteral("p3"), QStringLiteral("p1") };
    registry->addItemsToAggregateWithKey(dragged, show->aggregateKey());
    // Of p1, p2, p3 and p1 again, p2 falls out for its missing file and the second p1 as a repeat,
    // leaving p1 and p3 in the order they were dragged.
    EXPECT_EQ(show->keyArray(), (QStringList { QStringLiteral("p1"), QStringLiteral("p3") }));
    EXPECT_TRUE(present->hasParentAggregateWithKey(show->aggregateKey()));
    // The requests gave no slideshow settings, so transition 1 and delay 1 are what the registry
    // fills in for a new item.
    EXPECT_EQ(show->attributesOfItemWithKey(QStringLiteral("p1")).value(kItemTransition).toInt(), 1);
    EXPECT_EQ(show->attributesOfItemWithKey(QStringLiteral("p1")).value(kItemTimeDelay).toInt(), 1);
    // The whole drop counts as one change, although two items joined.
    EXPECT_EQ(registry->autoSaveCount(), 1);

    registry->addItemsToAggregateWithKey(dragged, show->aggregateKey()); // all held already
    EXPECT_EQ(registry->autoSaveCount(), 1);
}

// ---- downloads ----

TEST_F(RegistryTest, TheThirtyFirstDownloadErrorIsReportedAndTheCountStartsAgain)
{
    Notifications posted;
    // Thirty errors are still within the limit; the report comes when the count passes 30, not
    // when it reaches it.
    for (int i = 0; i < 30; ++i)
        registry->incrementItemDownloadErrorCount();
    EXPECT_EQ(posted.countOf(kQVItemsDownloadErrorCrossedThresholdCountNotification), 0);
    registry->incrementItemDownloadErrorCount();
    EXPECT_EQ(posted.countOf(kQVItemsDownloadErrorCrossedThresholdCountNotification), 1);
    // The count is back at 0 after the report, so the next report needs another 31 errors.
    EXPECT_EQ(registry->itemDownloadErrorCount(), 0);
}

TEST_F(RegistryTest, DownloadsInProgressAnswersTrueWhenNothingIsDownloading)
{
    const auto album = make(QVAggregate::kUserAggregate);
    album->setItemList({ makeItem(QStringLiteral("done")) });
    EXPECT_TRUE(registry->areDownloadsInProgressForAggregateWithKey(album->aggregateKey()));
    album->setItemList({ makeItem(QStringLiteral("busy"), QVMediaItem::kPhotoItem, QVMediaItem::kDownloading) });
    EXPECT_FALSE(registry->areDownloadsInProgressForAggregateWithKey(album->aggregateKey()));
}

// ---- sites and view lists ----

TEST_F(RegistryTest, SiteListsFollowTheCheckedSitesAndTheirOrder)
{
    EXPECT_EQ(registry->siteTitleOfSiteWithKey(QStringLiteral("http://photos.example")), QStringLiteral("Photos Site"));
    // An unknown site gives an empty title instead of an error.
    EXPECT_TRUE(registry->siteTitleOfSiteWithKey(QStringLiteral("http://none.example")).isEmpty());

    QVariantList discovered;
    registry->getDiscoveredSiteList(discovered);
    ASSERT_EQ(discovered.size(), 2);
    // The fixture gives an order to the videos site only, and that site comes first although
    // photos sorts before videos by key. The order is also written into the site's own entry.
    EXPECT_EQ(discovered.at(0).toMap().value(C::kSiteId).toString(), QStringLiteral("http://videos.example"));
    EXPECT_EQ(discovered.at(0).toMap().value(QStringLiteral("SiteOrder")).toInt(), 1);

    // Three saved choices: a loaded site that is checked, a loaded site that is not, and a checked
    // site that the registry has not loaded. A site is shown only if it is both loaded and
    // checked, so one of the three remains.
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("SiteInformation"),
        QVariantList { QVariantMap { { C::kSiteId, QStringLiteral("http://photos.example") },
                           { QStringLiteral("checkboxstate"), true } },
            QVariantMap {
                { C::kSiteId, QStringLiteral("http://videos.example") }, { QStringLiteral("checkboxstate"), false } },
            QVariantMap {
                { C::kSiteId, QStringLiteral("http://gone.example") }, { QStringLiteral("checkboxstate"), true } } });
    QVariantList shown;
    registry->getSiteListForDisplay(shown);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).toMap().value(C::kSiteName).toString(), QStringLiteral("Photos Site"));
    // The argument is matched with the site type from the fixture's options: 1 is the type of the
    // photos site and 0 that of the videos site.
    EXPECT_TRUE(registry->shouldCreateSmartCollectionForMediaOfType(1));
    EXPECT_FALSE(registry->shouldCreateSmartCollectionForMediaOfType(0)); // its one site is not checked
    // Here one named site is asked about, so its own checked state decides, not whether some site
    // of the type is checked.
    EXPECT_TRUE(registry->shouldEditSmartCollectionForSiteOfType(QStringLiteral("http://photos.example"), 1));
    EXPECT_FALSE(registry->shouldEditSmartCollectionForSiteOfType(QStringLiteral("http://videos.example"), 0));
}

TEST_F(RegistryTest, TheViewListLeavesOutTheDownloadingCollectionAndSortsKeysWithoutCase)
{
    registry->createMissingPredefinedAggregates();
    // Creates the downloading collection, so the registry holds five collections while the list
    // for the views is expected to have four.
    registry->itemHandler()->addItemToDownloading(
        makeItem(QStringLiteral("d"), QVMediaItem::kPhotoItem, QVMediaItem::kDownloading));
    QVariantList list;
    registry->getAggregateListWithInfo(list);
    ASSERT_EQ(list.size(), 4);
    QStringList keys;
    for (const QVariant& entry : std::as_const(list)) {
        EXPECT_NE(entry.toMap().value(kAggrType).toInt(), QVAggregate::kDownloadingAggregate);
        keys.append(entry.toMap().value(kAggrKey).toString());
    }
    // The expected order is built from the same keys, so the check does not depend on which keys
    // the registry generated.
    QStringList sorted = keys;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(keys, sorted);

    QVariantMap states;
    registry->keysOfAggregates(states);
    // The downloading collection is counted here, unlike in the view list: four predefined ones
    // and it make 5, and the two sites from the fixture's options bring the total to 7.
    EXPECT_EQ(states.size(), 5 + 2); // every collection and every loaded site
    // A loaded site has its entry even though no listing was ever requested for it in this test.
    EXPECT_EQ(
        states.value(QStringLiteral("http://photos.example")).toMap().value(QStringLiteral("SelectedViewTag")).toInt(),
        2);
}
