// Site listings and searches against a router that a test answers from a worker thread, as a plug-in does:
// registration and answers, paging, item reuse and ranks, the error notifications, the account's password.

#include "sitecollections/SiteCollectionTestKit.h"
#include "support/TestUtil.h"

#include "core/QVCustomAggregate.h"
#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVRequestInfo.h"
#include "platform/Keychain.h"

#include <QCoreApplication>
#include <QDateTime>

#include <gtest/gtest.h>

using namespace sitetest;
using qvtest::waitUntil;
namespace C = QVContract;

namespace {

// Plays the plug-in's part for site listings and searches, so each stage of a request can be
// checked in isolation. Building a collection queues its request at once; a test fetches it with
// router->lastQueued(), answers or fails it through RecordingRouter, then looks at the collection,
// the registry and the notifications. What the registry and the notification recorder see arrives
// through the main thread and has to be waited for, while item and page state is read straight
// after the answer. A listing lets its request go with the last batch, a search keeps it for
// further pages until searchOperationEnded. An open request holds its collection, so tests close
// what they opened before they finish.
const QString kSite = QStringLiteral("http://site.test");

// Returns a listing whose request is already queued, because initWithInfo sends it. The request
// names the collection as its responder, which is why the object lives in a shared_ptr before
// initWithInfo runs.
std::shared_ptr<QVCustomAggregate> makeListing(const QString& key, const QVariantMap& extra = {})
{
    QVariantMap info { { kAggrKey, key }, { kAggrType, QVAggregate::kSiteListingAggregate },
        { kAggrCategory, QVAggregate::kVideoCategory }, { kAggrName, key }, { C::kSiteId, kSite },
        { C::kResultCountKey, 50 } };
    // Merged last so that a test can replace a default as well as add keys: passing kAggrCategory
    // with kPhotoCategory overrides the video category above.
    info.insert(extra);
    auto listing = std::make_shared<QVCustomAggregate>();
    listing->initWithInfo(info);
    return listing;
}

// The term is both the collection's name and its search text, and reaches the plug-in as
// kSearchCriteria. The result count differs from the listing's 50, so a mix-up between the two
// would show.
std::shared_ptr<QVCustomAggregate> makeSearch(const QString& key, const QString& term)
{
    auto search = std::make_shared<QVCustomAggregate>();
    search->initWithInfo({ { kAggrKey, key }, { kAggrType, QVAggregate::kSiteSearchAggregate },
        { kAggrCategory, QVAggregate::kVideoCategory }, { kAggrName, term }, { kSearchTerm, term },
        { C::kSiteId, kSite }, { C::kResultCountKey, 100 } });
    return search;
}

class SiteCollectionTest : public ::testing::Test {
protected:
    // Runs calls still posted to the main thread while the registry and router members exist;
    // gtest destroys the fixture only after TearDown.
    void TearDown() override { QCoreApplication::processEvents(); }

    ScopedRegistry registry;
    ScopedRouter router;
};

TEST_F(SiteCollectionTest, ListingRegistersOnItsFirstBatchAndAnswersAgainOnEveryLaterOne)
{
    const auto listing = makeListing(QStringLiteral("L"));
    // Nothing was asked for explicitly: this one request comes from initWithInfo.
    ASSERT_EQ(router->queueCount(), 1);
    const QVRequestPtr request = router->lastQueued();
    EXPECT_EQ(request->requestType(), C::kRequestSiteListing);
    EXPECT_EQ(request->requestInfo()->value(C::kSiteId).toString(), kSite);
    EXPECT_EQ(request->requestInfo()->value(C::kResultCountKey).toInt(), 50);
    EXPECT_EQ(request->requestInfo()->responder().get(), static_cast<QVDelegate*>(listing.get()));
    EXPECT_EQ(registry->answersFor(QStringLiteral("L")), 0) << "nothing registers before results arrive";

    // kPendingMoreResults says further batches of the same answer will follow. The collection must
    // therefore register now but hold on to its request.
    RecordingRouter::answer(request, siteItems(QStringLiteral("a"), 0, 3), C::kPendingMoreResults);
    ASSERT_TRUE(waitUntil([&] { return registry->answersFor(QStringLiteral("L")) == 1; }));
    EXPECT_EQ(registry->aggregateForKey(QStringLiteral("L")), listing);
    EXPECT_EQ(listing->dataRequest(), request) << "more batches of the request follow";
    EXPECT_TRUE(listing->isItemsObtained());

    // Selected again while its batches still arrive: no second request.
    listing->getMediaListFromInfo({ { C::kResultCountKey, 50 } });
    EXPECT_EQ(router->queueCount(), 1);

    // The second batch starts at index 3, so its two identifiers are new and the total becomes 3 +
    // 2 = 5. Overlapping indexes would be merged and give a lower count.
    RecordingRouter::answer(request, siteItems(QStringLiteral("a"), 3, 2), 0);
    ASSERT_TRUE(waitUntil([&] { return registry->answersFor(QStringLiteral("L")) == 2; }));
    EXPECT_EQ(listing->dataRequest(), nullptr) << "the last batch lets the request go";
    EXPECT_EQ(listing->count(), 5);
    // The registry was answered twice, yet the collection may stand in its list only once.
    EXPECT_EQ(registry->aggregateList().count(listing), 1) << "registered once";
    EXPECT_TRUE(registry->answersOnMainThread());
}

// One value of the pending flags handed over with a batch, and what the search should report for
// it.
struct BitsCase {
    int pending;
    bool nextPage;
    bool chunk;
};

// Walks a search through two pages and then tries the flag combinations. A page may be asked for
// only when a batch has announced one, and only once per batch.
TEST_F(SiteCollectionTest, SearchPagesOnThroughTheSameRequestOncePerBatch)
{
    const auto search = makeSearch(QStringLiteral("S"), QStringLiteral("cats"));
    ASSERT_EQ(router->queueCount(), 1);
    const QVRequestPtr request = router->lastQueued();
    EXPECT_EQ(request->requestType(), C::kRequestSearch);
    EXPECT_EQ(request->requestInfo()->value(C::kSearchCriteria).toString(), QStringLiteral("cats"));
    EXPECT_EQ(request->requestInfo()->value(C::kResultCountKey).toInt(), 100);
    EXPECT_FALSE(search->getNextSearchResults()) << "no batch yet";

    // There is no wait here: the answer has taken effect on the search by the time the call
    // returns.
    RecordingRouter::answer(request, siteItems(QStringLiteral("s"), 0, 2), C::kPendingNextPage);
    EXPECT_TRUE(search->isNextPageOfSearchResultsAvailable());
    EXPECT_TRUE(search->getNextSearchResults());
    EXPECT_EQ(router->queueCount(), 2);
    EXPECT_EQ(router->lastQueued(), request) << "the same request object, whose dictionary keeps the page";
    EXPECT_FALSE(search->getNextSearchResults()) << "a second call before the next batch";
    EXPECT_EQ(router->queueCount(), 2);

    // Flags of 0 mean no further page, but unlike a listing the search does not drop its request.
    // Only searchOperationEnded below releases it.
    RecordingRouter::answer(request, siteItems(QStringLiteral("s"), 2, 2), 0);
    EXPECT_FALSE(search->isNextPageOfSearchResultsAvailable());
    EXPECT_EQ(search->dataRequest(), request) << "a search keeps its request";
    EXPECT_EQ(search->count(), 4);
    search->searchOperationEnded();
    EXPECT_EQ(search->dataRequest(), nullptr);

    // With 3 both flags are set and only the chunk is reported: while batches of the current page
    // are still coming, the next page is not yet on offer.
    const std::vector<BitsCase> cases { { 0, false, false }, { 1, false, true }, { 2, true, false },
        { 3, false, true } };
    for (const BitsCase& c : cases) {
        const auto other = makeSearch(QStringLiteral("B%1").arg(c.pending), QStringLiteral("dogs"));
        RecordingRouter::answer(router->lastQueued(), {}, c.pending);
        EXPECT_EQ(other->isNextPageOfSearchResultsAvailable(), c.nextPage) << c.pending;
        EXPECT_EQ(other->isChunkPending(), c.chunk) << c.pending;
        // Clears both flags at once, whichever of them the round had set.
        other->resetChunkAndNextPageflag();
        EXPECT_FALSE(other->isNextPageOfSearchResultsAvailable() || other->isChunkPending());
        other->searchOperationEnded();
    }
}

TEST_F(SiteCollectionTest, PageAskedWhileTheWorkerStillHoldsTheRequestCanBeAskedAgain)
{
    const auto search = makeSearch(QStringLiteral("S"), QStringLiteral("cats"));
    const QVRequestPtr request = router->lastQueued();
    RecordingRouter::answer(request, siteItems(QStringLiteral("s"), 0, 2), C::kPendingNextPage);
    // Marks the request as a worker thread would while still busy with it. A page call in that
    // window has to be refused without using up the announced page, or the retry after clearQueued
    // would find nothing to fetch.
    ASSERT_TRUE(request->markQueued()); // the worker has not let go of it yet
    EXPECT_FALSE(search->getNextSearchResults());
    request->clearQueued();
    EXPECT_TRUE(search->getNextSearchResults());
    // The first request and the successful retry make two; the refused call queued nothing.
    EXPECT_EQ(router->queueCount(), 2);
    search->searchOperationEnded();
}

// An item already held by a registered collection must be shared rather than copied, so its
// download state shows up wherever it is listed.
TEST_F(SiteCollectionTest, KnownItemsAreReusedAndListBothCollectionsAsParents)
{
    const auto library
        = registry->make(QStringLiteral("Videos"), QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory);
    auto known = std::make_shared<QVVideoItem>();
    known->setItemID(QStringLiteral("v1"));
    known->setState(QVMediaItem::kDownloaded);
    // Puts v1 into a registered collection, which is how the search can find it when the site
    // reports the same identifier.
    library->setItemList({ known });

    const auto search = makeSearch(QStringLiteral("S"), QStringLiteral("cats"));
    const QVRequestPtr request = router->lastQueued();
    // The batch mixes a known item, a new one and a repeat of the new one: three results, two
    // items.
    RecordingRouter::answer(request,
        { siteItem(QStringLiteral("v1")), siteItem(QStringLiteral("v2")), siteItem(QStringLiteral("v2")) },
        C::kPendingNextPage);
    EXPECT_EQ(search->itemForKey(QStringLiteral("v1")), known) << "the library's item object itself";
    // Parents stand in the order in which the collections took the item, the library first.
    EXPECT_EQ(known->parentAggregates(), (QStringList { QStringLiteral("Videos"), QStringLiteral("S") }));
    EXPECT_EQ(known->state(), QVMediaItem::kDownloaded);
    EXPECT_EQ(search->count(), 2) << "an identifier twice in a batch is one item";
    EXPECT_EQ(search->itemForKey(QStringLiteral("v2"))->parentAggregates(), QStringList { QStringLiteral("S") });

    ASSERT_TRUE(search->getNextSearchResults());
    // A later page that brings v1 again may add neither a second entry nor a second "S" among its
    // parents.
    RecordingRouter::answer(request, { siteItem(QStringLiteral("v1")) }, 0);
    EXPECT_EQ(known->parentAggregates(), (QStringList { QStringLiteral("Videos"), QStringLiteral("S") }));
    EXPECT_EQ(search->count(), 2);
    search->searchOperationEnded();
}

TEST_F(SiteCollectionTest, ResultsBecomeItemsOfTheCollectionsMediaCategory)
{
    // Fills in most of what a site can report, partly as text, to show how each value arrives on
    // the item.
    QVariantMap photo = siteItem(QStringLiteral("p1"), QStringLiteral("Harbour"));
    photo.insert(C::kMediaType, 0); // the site's word is overruled by the collection's category
    photo.insert(C::kMediaRating, QStringLiteral("4.5"));
    photo.insert(C::kMediaAuthor, QStringLiteral("ann"));
    photo.insert(C::kMediaFileSize, QStringLiteral("5.0"));
    photo.insert(C::kMediaDateAdded, QDateTime(QDate(2008, 2, 5), QTime(9, 20), Qt::UTC));
    photo.insert(C::kPluginData, QStringLiteral("token"));
    // The photo category given here replaces the helper's video category and decides the class of
    // the items made from the batch.
    const auto listing = makeListing(QStringLiteral("P"), { { kAggrCategory, QVAggregate::kPhotoCategory } });
    RecordingRouter::answer(router->lastQueued(), { photo }, 0);

    const QVMediaItemPtr item = listing->itemForKey(QStringLiteral("p1"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isPhoto());
    EXPECT_EQ(std::dynamic_pointer_cast<QVVideoItem>(item), nullptr);
    EXPECT_EQ(item->title(), QStringLiteral("Harbour"));
    EXPECT_EQ(item->titleForDisplay(), QStringLiteral("Harbour"));
    // The text "4.5" is expected as 4.0, so the fraction does not survive, whereas the file size
    // below stays the text it was.
    EXPECT_EQ(item->rating(), 4.0);
    EXPECT_EQ(item->author(), QStringLiteral("ann"));
    EXPECT_EQ(item->size(), QStringLiteral("5.0"));
    EXPECT_EQ(item->dateAdded(), QDateTime(QDate(2008, 2, 5), QTime(9, 20), Qt::UTC));
    // The plug-in's own data comes back unchanged as the download information.
    EXPECT_EQ(item->downloadURLInfo().toString(), QStringLiteral("token"));
    EXPECT_EQ(item->siteKey(), kSite);
    EXPECT_EQ(item->parentAggregates(), QStringList { QStringLiteral("P") });
    EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(item->itemRank(), 0) << "only searches rank";

    QVariantMap video = siteItem(QStringLiteral("v1"));
    video.insert(C::kMediaType, 0);
    video.insert(C::kMediaPlaytime, QStringLiteral("00:01:05"));
    // Called directly, createItemFromInfo goes by the map's own kMediaType: 0 gives a video item
    // even from a photo listing. The category is thus imposed on results as a batch comes in, not
    // in here.
    const auto videoItem = std::dynamic_pointer_cast<QVVideoItem>(listing->createItemFromInfo(video));
    ASSERT_NE(videoItem, nullptr);
    EXPECT_EQ(videoItem->playTime(), QStringLiteral("00:01:05"));
}

// Ranks are drawn from one running sequence shared by searches: if the first item gets n, the
// three of S1 have n to n + 2 and the two of S2 have n + 3 and n + 4.
TEST_F(SiteCollectionTest, RanksGrowAcrossSearchesOneStepPerItem)
{
    const auto first = makeSearch(QStringLiteral("S1"), QStringLiteral("a"));
    RecordingRouter::answer(router->lastQueued(), siteItems(QStringLiteral("x"), 0, 3), 0);
    const auto second = makeSearch(QStringLiteral("S2"), QStringLiteral("b"));
    RecordingRouter::answer(router->lastQueued(), siteItems(QStringLiteral("y"), 0, 2), 0);

    QList<int> ranks;
    for (const auto& search : { first, second })
        for (const QVMediaItemPtr& item : search->items())
            ranks.append(item->itemRank());
    ASSERT_EQ(ranks.size(), 5);
    for (qsizetype i = 1; i < ranks.size(); ++i)
        EXPECT_EQ(ranks.at(i), ranks.at(i - 1) + 1);
    // Only a lower bound is checked, since searches in earlier tests of the same process may have
    // moved the sequence on.
    EXPECT_GE(ranks.first(), 1);
    first->searchOperationEnded();
    second->searchOperationEnded();
}

// One error text from a site and its expected effect. clearsPageBits is compared only for
// searches, as the listings here fail before any batch has set the bits.
struct ErrorCase {
    int type;
    QString text;
    QString notification; // empty: none
    bool clearsPageBits;
};

TEST_F(SiteCollectionTest, SiteErrorsBecomeTheirNotificationsOnTheMainThread)
{
    // The outcome depends on the kind of collection as well as on the text: kErrorNoResultsFound
    // is a connection error for a listing but an empty result for a search. The last two texts map
    // to no notification, yet the collection must still be reset.
    const std::vector<ErrorCase> cases {
        { QVAggregate::kSiteListingAggregate, C::kErrorNoResultsFound, kQVConnectionErrorOccuredNotification, false },
        { QVAggregate::kSiteSearchAggregate, C::kErrorNoResultsFound, kQVNoSearchResultsFoundNotification, false },
        { QVAggregate::kSiteSearchAggregate, C::kErrorCannotConnectToSite, kQVConnectionErrorOccuredNotification,
            true },
        { QVAggregate::kSiteListingAggregate, C::kErrorNoInternetConnection, kQVConnectionErrorOccuredNotification,
            true },
        { QVAggregate::kSiteSearchAggregate, C::kErrorTimedOut, kQVConnectionErrorOccuredNotification, true },
        { QVAggregate::kSiteSearchAggregate, C::kErrorCantConnectToHost, kQVConnectionErrorOccuredNotification, true },
        { QVAggregate::kSiteListingAggregate, C::kErrorInvalidUser, kQVInvalidUserNotification, false },
        { QVAggregate::kSiteSearchAggregate, C::kErrorNoItemsFound, kQVNoItemsFoundErrorNotification, false },
        { QVAggregate::kSiteSearchAggregate, QStringLiteral("bad URL"), QString(), false },
        { QVAggregate::kSiteListingAggregate, QStringLiteral("can't connect to host"), QString(), false },
    };
    // The recorder listens for all four names in every round, so a wrong or additional
    // notification fails the comparison too.
    const QStringList names { kQVConnectionErrorOccuredNotification, kQVNoSearchResultsFoundNotification,
        kQVInvalidUserNotification, kQVNoItemsFoundErrorNotification };
    int round = 0;
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " type " + std::to_string(c.type));
        NotificationRecorder recorder(names);
        // A fresh key for each round keeps collections of earlier rounds out of the way.
        const QString key = QStringLiteral("E%1").arg(++round);
        const auto collection
            = c.type == QVAggregate::kSiteListingAggregate ? makeListing(key) : makeSearch(key, QStringLiteral("cats"));
        QVRequestPtr request = router->lastQueued();
        if (c.type == QVAggregate::kSiteSearchAggregate) {
            // A page later, so the page bits are set when the error comes.
            RecordingRouter::answer(request, siteItems(key, 0, 1), C::kPendingNextPage);
            ASSERT_TRUE(collection->getNextSearchResults());
        }
        RecordingRouter::fail(request, c.text);
        // The collection is reset within the fail call, before the notification is delivered on
        // the main thread.
        EXPECT_FALSE(collection->isFetchingData());
        EXPECT_FALSE(collection->isItemsObtained());
        EXPECT_EQ(collection->dataRequest(), nullptr);
        if (c.notification.isEmpty()) {
            // An absence cannot be waited for. The second pass picks up whatever the first one may
            // have posted.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(recorder.names().isEmpty()) << recorder.names().join(QLatin1Char(',')).toStdString();
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !recorder.names().isEmpty(); }));
        EXPECT_EQ(recorder.names(), QStringList { c.notification });
        EXPECT_EQ(aggregateOf(recorder.last(c.notification)), collection);
        EXPECT_TRUE(recorder.last(c.notification).userInfo.isEmpty());
        EXPECT_TRUE(recorder.allOnMainThread());
        if (c.type == QVAggregate::kSiteSearchAggregate) {
            // Either the bits are wiped to 0 or they still hold what the batch before the error
            // left.
            EXPECT_EQ(collection->resultsAvailable(), c.clearsPageBits ? 0 : int(C::kPendingNextPage));
        }
    }
}

// The failure has to release the request: as long as one is held, getMediaListFromInfo sends no
// other, and the listing could never recover.
TEST_F(SiteCollectionTest, AFailedListingCanAskAgain)
{
    const auto listing = makeListing(QStringLiteral("L"));
    RecordingRouter::fail(router->lastQueued(), C::kErrorTimedOut);
    listing->getMediaListFromInfo({ { C::kResultCountKey, 50 } });
    EXPECT_EQ(router->queueCount(), 2);
    EXPECT_TRUE(listing->isFetchingData());
    // The site ends the second request too: until then it holds the listing, which nothing has registered.
    RecordingRouter::answer(router->lastQueued(), {}, 0);
}

// Collection and request refer to each other, as responder and as dataRequest. If a refused
// request were kept, no answer would ever break that ring and the collection would leak.
TEST_F(SiteCollectionTest, ARequestThatCannotBeQueuedDoesNotKeepItsCollection)
{
    router->refuseAll();
    for (const bool search : { false, true }) {
        SCOPED_TRACE(search);
        std::weak_ptr<QVCustomAggregate> gone;
        {
            const auto collection
                = search ? makeSearch(QStringLiteral("S"), QStringLiteral("cats")) : makeListing(QStringLiteral("L"));
            // A weak pointer watches the object without prolonging its life; the only strong one
            // in the test ends with the inner scope.
            gone = collection;
            EXPECT_EQ(collection->dataRequest(), nullptr) << "nothing will ever answer it";
            EXPECT_FALSE(collection->isFetchingData());
            EXPECT_FALSE(collection->getNextSearchResults());
        }
        EXPECT_TRUE(gone.expired());
    }
    EXPECT_EQ(router->queueCount(), 0);
}

// Cancelling must reach the plug-in's delegate exactly once and undo the tie between request and
// collection.
TEST_F(SiteCollectionTest, CancellingLetsTheRequestAndWithItTheCollectionGo)
{
    std::weak_ptr<QVCustomAggregate> gone;
    std::shared_ptr<StubDelegate> delegate;
    {
        const auto search = makeSearch(QStringLiteral("S"), QStringLiteral("cats"));
        gone = search;
        const QVRequestPtr request = router->lastQueued();
        // Kept outside the scope so that the stub's counter can be read independently of the
        // request.
        delegate = std::static_pointer_cast<StubDelegate>(request->pluginDelegate());
        // Takes the request out of its queued state first, as if the worker had already finished
        // with it.
        request->clearQueued();
        search->cancelDataRequest();
        EXPECT_EQ(delegate->cancels.load(), 1);
        EXPECT_EQ(search->dataRequest(), nullptr);
        EXPECT_FALSE(search->getNextSearchResults());
    }
    // Once the pool drops the ended request, nothing keeps the collection.
    router->forget();
    EXPECT_TRUE(gone.expired());
}

// Replaces the password store with one in memory for the length of each test, so nothing reaches
// the user's real keychain.
class AccountPasswordTest : public SiteCollectionTest {
protected:
    Keychain::ScopedInMemoryBackend keychain;
};

TEST_F(AccountPasswordTest, PasswordIsStoredUnderTheKeyReadBackAndRemoved)
{
    // The accented letter shows that the password passes through request and store as Unicode
    // text, not just as ASCII.
    const QVariantMap account { { C::kUserName, QStringLiteral("ann") },
        { C::kUserPassword, QStringLiteral(u"s3cr\u00e9t") } };
    const auto listing = makeListing(QStringLiteral("Sann"), account);
    const QVRequestPtr request = router->lastQueued();
    EXPECT_EQ(request->requestInfo()->value(C::kUserName).toString(), QStringLiteral("ann"));
    EXPECT_EQ(request->requestInfo()->value(C::kUserPassword).toString(), QStringLiteral(u"s3cr\u00e9t"));
    EXPECT_EQ(listing->userName(), QStringLiteral("ann"));

    EXPECT_EQ(listing->storePasswordInKeyChain(), KeyChainCreator::kSuccess);
    EXPECT_EQ(listing->storePasswordInKeyChain(), KeyChainCreator::kSuccess);
    EXPECT_EQ(keychain.backend().itemCount(), 1) << "saving twice leaves one item";
    // The aggregate key, not the user name, identifies the item within the service, so two
    // accounts of one site stay apart if their keys differ.
    EXPECT_TRUE(keychain.backend().contains(QStringLiteral("Quorvel"), QStringLiteral("Sann")));

    // As the loader makes it: the account name from the file, the password from the store.
    auto loaded = std::make_shared<QVCustomAggregate>();
    loaded->setAggregateKey(QStringLiteral("Sann"));
    loaded->setUserName(QStringLiteral("ann"));
    EXPECT_EQ(loaded->readPasswordFromKeyChain(), KeyChainCreator::kSuccess);
    EXPECT_EQ(loaded->userPassword(), QStringLiteral(u"s3cr\u00e9t"));

    // Removal works from the key alone, so this second object can delete what the listing stored.
    loaded->removePasswordFromKeychain();
    EXPECT_EQ(keychain.backend().itemCount(), 0);
    QString password;
    // A missing item has its own result, distinct from a store that fails, and leaves the output
    // string empty.
    EXPECT_EQ(
        KeyChainCreator::getFromKeyChainUserPassword(QStringLiteral("Sann"), password), KeyChainCreator::kItemNotFound);
    EXPECT_TRUE(password.isEmpty());
    // Ends the request that makeListing opened, so it stops holding the listing.
    RecordingRouter::answer(request, {}, 0);
}

TEST_F(AccountPasswordTest, NoAccountOrAFailingStoreLeavesNoPassword)
{
    const auto anonymous = makeListing(QStringLiteral("site"), { { C::kUserPassword, QStringLiteral("x") } });
    // Having nothing to store counts as success, so callers cannot take kSuccess as proof that an
    // item exists.
    EXPECT_EQ(anonymous->storePasswordInKeyChain(), KeyChainCreator::kSuccess);
    EXPECT_EQ(keychain.backend().itemCount(), 0) << "a password without an account name is not kept";

    // setPassword returns an error text, and an empty one means it worked. The item is stored
    // before the failure is switched on, so the later read has something to find.
    ASSERT_TRUE(Keychain::setPassword(QStringLiteral("Quorvel"), QStringLiteral("K"), QStringLiteral("pw")).isEmpty());
    keychain.backend().setFailure(QStringLiteral("no store"));
    auto loaded = std::make_shared<QVCustomAggregate>();
    loaded->setAggregateKey(QStringLiteral("K"));
    loaded->setUserName(QStringLiteral("bob"));
    EXPECT_EQ(loaded->readPasswordFromKeyChain(), KeyChainCreator::kFailure);
    EXPECT_TRUE(loaded->userPassword().isEmpty());
    // With the failure lifted the same object can read again: a failed attempt leaves neither a
    // stale password nor a lasting error behind.
    keychain.backend().setFailure(QString());
    EXPECT_EQ(loaded->readPasswordFromKeyChain(), KeyChainCreator::kSuccess);
    EXPECT_EQ(loaded->userPassword(), QStringLiteral("pw"));
    RecordingRouter::answer(router->lastQueued(), {}, 0);
}

} // namespace
