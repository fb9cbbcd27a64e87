// Site collections, smart folders and the favourites folder made and registered by the real collection registry,
// with their classes registered in its factory; requests go to a router the tests answer.

#include "sitecollections/SiteCollectionTestKit.h"
#include "support/TestUtil.h"

#include "core/QVAggregateController.h"
#include "core/QVAggregateCreationResponse.h"
#include "core/QVCustomAggregate.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVScheduleHelper.h"
#include "core/QVSmartAggregate.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVRequestInfo.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/Keychain.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sitetest;
using qvtest::waitUntil;
namespace C = QVContract;
namespace R = QVSmartFolderRules;

namespace {

// Goes into each request as its site id, and the first test also uses it as the listing's key.
const QString kSite = QStringLiteral("http://site.test");

// Receives what the registry hands back to a requester. Each answer is held by a strong pointer,
// so a test that checks whether an aggregate was released has to clear the list first.
class RecordingRequester : public QVAggregateCreationResponse {
public:
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override
    {
        answers.push_back(aggregate);
        // Once a call arrives off the main thread this stays false, so one check at the end of a
        // test covers all earlier answers.
        onMain = onMain && MainThread::isMainThread();
    }
    std::vector<std::shared_ptr<QVAggregate>> answers;
    bool onMain = true;
};

class RegistrySiteCollectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Preferences move into the temporary folder before the registry is created, so whatever
        // it reads or stores through them while starting up stays inside the test.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(folder.path() + QStringLiteral("/prefs.ini"));
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("DownloadLocation"), folder.path());
        QVAggregateController::Options options;
        options.siteList = QVariantMap {};
        options.siteOrder = QVariantMap {};
        const QString thumbnails = folder.path();
        // The lambda owns a copy of the path, so it does not depend on the fixture when the
        // registry calls it.
        options.thumbnailsStoragePath = [thumbnails] { return thumbnails; };
        registry = QVAggregateController::create(options);
        registry->install();
    }
    void TearDown() override
    {
        // Calls already queued on the main thread run here, while the registry is still installed,
        // rather than during a later test.
        QCoreApplication::processEvents();
        registry->uninstall();
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

    // Builds the map that the registry takes as a request. The given values are copied first, so
    // the type, category, site and delegate set below win over equal keys. The result is a shared,
    // mutable map: the registry can write to it, and the search tests read the generated key back
    // from it.
    QVAggregateRequest request(int type, const QVariantMap& values)
    {
        auto info = std::make_shared<QVariantMap>(values);
        info->insert(kAggrType, type);
        info->insert(kAggrCategory, QVAggregate::kVideoCategory);
        info->insert(C::kSiteId, kSite);
        info->insert(kAggrDelegate, QVAggregateController::requestDelegate(requester));
        return info;
    }

    // Members are destroyed in reverse order, so the requester, the registry and the router go
    // before the folder that holds their files is removed.
    QTemporaryDir folder;
    ScopedRouter router;
    std::shared_ptr<QVAggregateController> registry;
    std::shared_ptr<RecordingRequester> requester = std::make_shared<RecordingRequester>();
};

// Follows one listing from an unknown key to a complete item list, then asks again with the same
// map to show that the registry answers from what it holds.
TEST_F(RegistrySiteCollectionTest, ListingIsAnsweredWithEveryBatchAndNotFetchedAgain)
{
    const QVAggregateRequest ask = request(QVAggregate::kSiteListingAggregate,
        { { kAggrKey, kSite }, { kAggrName, QStringLiteral("Site") }, { C::kResultCountKey, 50 } });
    // A null return means there is no aggregate to give yet. The answer comes later through the
    // requester, once items arrive, and until then the key is not registered either.
    EXPECT_EQ(registry->requestForAggregateOfType(ask), nullptr);
    ASSERT_EQ(router->queueCount(), 1);
    const QVRequestPtr listingRequest = router->lastQueued();
    EXPECT_EQ(registry->aggregateForKey(kSite), nullptr);

    // The pending flag says more results follow, so the same request can be answered a second
    // time. The items start at index 0 here and at index 2 below: 2 + 2 gives the count of 4.
    RecordingRouter::answer(listingRequest, siteItems(QStringLiteral("a"), 0, 2), C::kPendingMoreResults);
    ASSERT_TRUE(waitUntil([&] { return requester->answers.size() == 1; }));
    const auto listing = std::dynamic_pointer_cast<QVCustomAggregate>(registry->aggregateForKey(kSite));
    ASSERT_NE(listing, nullptr) << "the factory makes site listings of their own class";
    EXPECT_EQ(requester->answers.front(), listing);
    RecordingRouter::answer(listingRequest, siteItems(QStringLiteral("a"), 2, 2), 0);
    ASSERT_TRUE(waitUntil([&] { return requester->answers.size() == 2; }));
    EXPECT_EQ(listing->count(), 4);
    EXPECT_TRUE(requester->onMain);

    // This time the existing aggregate is the return value itself, and the router's count staying
    // at 1 proves that no second request was queued.
    EXPECT_EQ(registry->requestForAggregateOfType(ask), listing);
    EXPECT_EQ(router->queueCount(), 1) << "a listing that has its items is not fetched again";
}

TEST_F(RegistrySiteCollectionTest, SearchWithoutAKeyGetsOneAndIsAnsweredUnderIt)
{
    const QVAggregateRequest ask = request(QVAggregate::kSiteSearchAggregate,
        { { kSearchTerm, QStringLiteral("cats") }, { kAggrName, QStringLiteral("cats") },
            { C::kResultCountKey, 100 } });
    registry->requestForAggregateOfType(ask);
    // The request went in without a key. The registry wrote a generated one into the shared map,
    // which is how the caller learns under which key the search will be found.
    const QString key = ask->value(kAggrKey).toString();
    ASSERT_TRUE(key.startsWith(QStringLiteral("Aggregate")));
    RecordingRouter::answer(router->lastQueued(), siteItems(QStringLiteral("s"), 0, 3), C::kPendingNextPage);
    ASSERT_TRUE(waitUntil([&] { return requester->answers.size() == 1; }));
    const auto search = std::dynamic_pointer_cast<QVCustomAggregate>(requester->answers.front());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->aggregateKey(), key);
    EXPECT_EQ(search->searchTerm(), QStringLiteral("cats"));
    EXPECT_TRUE(search->isNextPageOfSearchResultsAvailable());
    // With a next page available the search still holds its request, so this test ends it by hand
    // before deleting. The next test leaves that to the registry.
    search->cancelDataRequest();
    registry->deleteAggregateForKey(key);
    EXPECT_EQ(registry->aggregateForKey(key), nullptr);
}

// Covers both halves of a deletion: the plug-in's request is cancelled, and the aggregate is freed
// once the test's own references are gone.
TEST_F(RegistrySiteCollectionTest, DeletingASavedSearchEndsItsRequestAndLetsItGo)
{
    const QVAggregateRequest ask = request(QVAggregate::kSiteSearchAggregate,
        { { kSearchTerm, QStringLiteral("cats") }, { kAggrName, QStringLiteral("cats") },
            { C::kResultCountKey, 100 } });
    registry->requestForAggregateOfType(ask);
    const QString key = ask->value(kAggrKey).toString();
    QVRequestPtr searchRequest = router->lastQueued();
    RecordingRouter::answer(searchRequest, siteItems(QStringLiteral("s"), 0, 3), C::kPendingNextPage);
    ASSERT_TRUE(waitUntil([&] { return requester->answers.size() == 1; }));
    // A weak pointer watches the search without keeping it alive, so its expiry at the end shows
    // whether some other owner is left.
    const std::weak_ptr<QVAggregate> gone = requester->answers.front();
    auto search = std::dynamic_pointer_cast<QVCustomAggregate>(requester->answers.front());
    ASSERT_NE(search, nullptr);
    search->setSearchAggregateIsSaved(true);
    ASSERT_EQ(search->dataRequest(), searchRequest) << "a search keeps its request for the next page";

    // As the source list deletes a saved search: straight through the registry.
    registry->deleteAggregateForKey(key);
    // The cast is unchecked and relies on the test router's requests carrying a StubDelegate.
    // Exactly one cancel is expected, so a deletion that cancelled twice would fail here too.
    EXPECT_EQ(std::static_pointer_cast<StubDelegate>(searchRequest->pluginDelegate())->cancels.load(), 1);
    EXPECT_EQ(search->dataRequest(), nullptr);
    EXPECT_FALSE(search->getNextSearchResults());
    EXPECT_EQ(registry->aggregateForKey(key), nullptr);

    // The expiry check is about owners outside the test, so the test first drops what it holds
    // itself: the local pointer, the recorded answer, the router's record and the request handle.
    search.reset();
    requester->answers.clear();
    router->forget();
    searchRequest.reset(); // held here only as the test's handle on the plug-in's side
    EXPECT_TRUE(gone.expired()) << "nothing keeps a deleted search";
}

// Deletes a smart folder in the middle of a download run. The run has to end as cancelled, without
// the completion notification or the slideshow that a normal end would bring.
TEST_F(RegistrySiteCollectionTest, SmartFolderIsAnsweredAtOnceAndItsDeletionEndsItsRunQuietly)
{
    // Passwords go to a backend in memory for the length of this test, which also lets the test
    // count the stored items.
    Keychain::ScopedInMemoryBackend keychain;
    NotificationRecorder recorder(
        { kQVSmartFolderDownloadCompletedNotification, QStringLiteral("QVScheduleDidRemoveNotification") });
    // The slideshow action gives the folder something to do on completion. Without it, a count of
    // zero slideshows after the deletion would prove nothing.
    const QVAggregateRequest ask = request(QVAggregate::kSmartAggregate,
        { { kAggrName, QStringLiteral("Cats") }, { C::kResultCountKey, 100 }, { C::kUserName, QStringLiteral("ann") },
            { C::kUserPassword, QStringLiteral("pw") },
            { R::kActions, QVariantList { QVariantMap { { R::kActionKey, R::kActionCreateSlideshow } } } } });
    registry->requestForAggregateOfType(ask);
    // There is no wait here, unlike in the listing and search tests: the folder needs no items
    // before it can be handed out.
    ASSERT_EQ(requester->answers.size(), 1u) << "answered before the request returns";
    const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(requester->answers.front());
    ASSERT_NE(smart, nullptr);
    EXPECT_EQ(smart->scheduledDownloadState(), QVScheduleHelper::kScheduled);
    ASSERT_EQ(smart->storePasswordInKeyChain(), KeyChainCreator::kSuccess);

    auto follow = std::make_shared<RecordingFollowUps>();
    // The follow-ups are set through a static call and so outlive this folder. The last line of
    // the test takes them out again for the tests that come after.
    QVSmartAggregate::setFollowUps(follow);
    smart->startDownload();
    RecordingRouter::answer(router->lastQueued(), siteItems(QStringLiteral("n"), 0, 2), 0);
    ASSERT_TRUE(waitUntil([&] { return smart->totalItemCount() == 2; }));
    // Waits until the second item, n1, is really downloading, so that the deletion meets a run in
    // progress and not one that is still idle.
    ASSERT_TRUE(
        waitUntil([&] { return smart->itemForKey(QStringLiteral("n1"))->state() == QVMediaItem::kDownloading; }));

    registry->deleteAggregateForKey(smart->aggregateKey());
    // Queued notifications are delivered before they are counted. Otherwise the zero below could
    // pass just because a completion had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(smart->scheduledDownloadState(), QVScheduleHelper::kDownloadCancelled);
    EXPECT_EQ(recorder.countOf(kQVSmartFolderDownloadCompletedNotification), 0) << "a deleted folder completes nothing";
    EXPECT_EQ(follow->slideshows.load(), 0);
    EXPECT_EQ(recorder.countOf(QStringLiteral("QVScheduleDidRemoveNotification")), 1);
    EXPECT_EQ(keychain.backend().itemCount(), 0) << "its password leaves the keychain with it";
    EXPECT_EQ(smart->dataRequest(), nullptr);
    QVSmartAggregate::setFollowUps(nullptr);
}

TEST_F(RegistrySiteCollectionTest, DeletingAnAccountListingRemovesItsPassword)
{
    Keychain::ScopedInMemoryBackend keychain;
    // The listing is registered under an account key of its own and not under the site address,
    // and the deletion below uses that same key.
    const QString key = QStringLiteral("Sannprivate");
    const QVAggregateRequest ask = request(QVAggregate::kSiteListingAggregate,
        { { kAggrKey, key }, { kAggrName, QStringLiteral("ann") }, { C::kResultCountKey, 50 },
            { C::kUserName, QStringLiteral("ann") }, { C::kUserPassword, QStringLiteral("pw") } });
    registry->requestForAggregateOfType(ask);
    RecordingRouter::answer(router->lastQueued(), siteItems(QStringLiteral("a"), 0, 1), 0);
    ASSERT_TRUE(waitUntil([&] { return registry->aggregateForKey(key) != nullptr; }));
    const auto listing = std::dynamic_pointer_cast<QVCustomAggregate>(registry->aggregateForKey(key));
    ASSERT_EQ(listing->storePasswordInKeyChain(), KeyChainCreator::kSuccess);
    // Checking for one stored item first makes the zero after the deletion meaningful: the
    // password was there and was removed.
    ASSERT_EQ(keychain.backend().itemCount(), 1);
    registry->deleteAggregateForKey(key);
    EXPECT_EQ(keychain.backend().itemCount(), 0);
}

TEST_F(RegistrySiteCollectionTest, FavouritesFolderIsMadeOfItsOwnClass)
{
    registry->initiateCreationOfFavoriteAggregate();
    std::shared_ptr<QVFavoriteAggregate> favorites;
    // The creation call is not used for a result, so the folder is looked up by its type. If its
    // class were another one, the cast would give null and the assertion below would fail.
    for (const auto& aggregate : registry->aggregateList()) {
        if (aggregate->aggregateType() == QVAggregate::kFavoriteAggregate)
            favorites = std::dynamic_pointer_cast<QVFavoriteAggregate>(aggregate);
    }
    ASSERT_NE(favorites, nullptr);
    EXPECT_EQ(favorites->scheduledDownloadState(), QVScheduleHelper::kIdle);
}

} // namespace
