// The Albumora plug-in as the application uses it: the bundle from the build tree, loaded by the plug-in manager,
// its requests run on the manager's pools against the simulator's Albumora site.

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/UserDefaults.h"
#include "support/PluginTestHarness.h"
#include "support/TestUtil.h"
#include "tools/sitesim/sites/albumora/AlbumoraSite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using qvsim::AlbumoraSite;
using qvtest::FakeResponder;
using qvtest::queryValue;
using qvtest::waitUntil;
namespace C = QVContract;
namespace R = QVSmartFolderRules;

// The manager finds the plug-in under this address, and requests name their site by it. Traffic
// does not go there: SetUp points the plug-in's server setting at the simulator.
const QString kSiteId = QStringLiteral("http://www.albumora.example");

// A responder that also notes the request's progress at every answer.
class ProgressResponder : public FakeResponder {
public:
    // The progress is noted before the base class records the call, so a waiter that sees the call
    // count grow also finds the matching progress entry. The lock covers only the list and is
    // released before the base class runs.
    void didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType) override
    {
        if (const QVRequestPtr request = mRequest.lock()) {
            std::lock_guard<std::mutex> guard(mProgressLock);
            mProgress.push_back(request->progressOfTheRequest());
        }
        FakeResponder::didEndWithDataPendingDataRequest(data, pendingData, requestType);
    }
    void watch(const QVRequestPtr& request) { mRequest = request; }
    std::vector<double> progress() const
    {
        std::lock_guard<std::mutex> guard(mProgressLock);
        return mProgress;
    }

private:
    // Weak, so that the responder does not lengthen the request's life. Once the request is gone,
    // lock() gives null and the answer is still passed on, just without a progress entry.
    std::weak_ptr<QVRequest> mRequest;
    // Mutable because progress() is const and still has to lock; it hands back a copy, so callers
    // compare a list that no later answer can change.
    mutable std::mutex mProgressLock;
    std::vector<double> mProgress;
};

// What the plug-in must make of a photo of the site's catalogue, worked out from the catalogue's own data.
std::optional<QVariantMap> expectedItem(const AlbumoraSite::Photo& photo, const QString& base)
{
    if (!photo.hasContent)
        return std::nullopt; // no photo file, no identifier: dropped
    QVariantMap item;
    // The photo's file address serves both as identifier and as download address. The download
    // test depends on this when it sends the identifier alone.
    const QString file = AlbumoraSite::fileUrl(base, photo);
    item.insert(C::kMediaId, file);
    item.insert(C::kMediaDownloadUrl, file);
    item.insert(C::kMediaPreviewUrl, AlbumoraSite::webPageUrl(base, photo));
    if (photo.hasSummary)
        item.insert(C::kMediaDescription, photo.summary);
    // Fields the catalogue lacks are left out of the map rather than inserted empty, so a plug-in
    // item with an empty date, category or title would differ from the expected one.
    if (!photo.published.isEmpty())
        item.insert(C::kMediaDateAdded, QDateTime::fromString(photo.published, Qt::ISODateWithMs));
    // Takes everything after the first slash: "image/jpeg" gives "jpeg".
    item.insert(C::kMediaFormat, photo.mimeType.section(QLatin1Char('/'), 1));
    item.insert(C::kMediaDimension, QStringLiteral("%1x%2").arg(photo.width).arg(photo.height));
    // The first keyword alone becomes the category: " trains, harbour" gives "trains".
    if (!photo.keywords.isEmpty())
        item.insert(C::kMediaCategory, photo.keywords.section(QLatin1Char(','), 0, 0).trimmed());
    if (!photo.title.isEmpty()) {
        // QString::replace changes the string in place and the photo is const, hence the copy. A
        // title "St. Ives 1/2" is expected as "St- Ives 1-2".
        QString title = photo.title;
        item.insert(C::kMediaTitle,
            title.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-')));
    }
    // With two or more thumbnails the one of size 288 is expected; with one, or none, it is 72.
    item.insert(C::kMediaThumbnailUrl, AlbumoraSite::thumbnailUrl(base, photo, photo.thumbnails > 1 ? 288 : 72));
    return item;
}

// Keeps the catalogue's order but leaves out photos without content, so the result can be shorter
// than the input. Cut a page out of the photos before this call only where no photo is dropped.
QVariantList expectedItems(const QList<AlbumoraSite::Photo>& photos, const QString& base)
{
    QVariantList items;
    for (const AlbumoraSite::Photo& photo : photos) {
        if (const std::optional<QVariantMap> item = expectedItem(photo, base))
            items.append(*item);
    }
    return items;
}

// Both sides come as variant lists here, while the harness helper wants the expected side as a
// list of maps. The qualified call below reaches that helper and not this function.
void expectSameItems(const QVariantList& got, const QVariantList& want)
{
    QList<QVariantMap> expected;
    for (const QVariant& item : want)
        expected.append(item.toMap());
    qvtest::expectSameItems(got, expected);
}

// An error ends a run, and so does an answer whose more-results bit is clear. An answer that
// carries only the next-page flag counts as final too: that page is complete, and the next one
// comes only when the request is queued again.
bool isFinal(const FakeResponder::Call& call)
{
    return call.kind == FakeResponder::Kind::Error
        || (call.kind == FakeResponder::Kind::End && (call.pendingData & C::kPendingMoreResults) == 0);
}

class AlbumoraPluginTest : public qvtest::PluginTest {
protected:
    // The order matters: the simulator must exist before the site is installed in it, and it is
    // listening before the plug-ins load. If it does not start, ASSERT_TRUE returns from here and
    // the plug-ins are not loaded.
    static void SetUpTestSuite()
    {
        sSite = new AlbumoraSite();
        makeSimulator();
        sSite->install(*sSimulator, qvtest::fixturesDir() + QStringLiteral("/media"));
        ASSERT_TRUE(sSimulator->start());
        loadPlugins();
    }

    static void TearDownTestSuite()
    {
        // The suite is ended before the site is deleted, because the simulator had the site
        // installed and answered from it.
        endSuite(true);
        delete sSite;
        sSite = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(sManager->pluginForSite(kSiteId), nullptr) << "Albumora.plugin was not loaded";
        UserDefaults::standardUserDefaults().setValue(
            QStringLiteral("AlbumoraServer"), AlbumoraSite::feedBase(*sSimulator));
        UserDefaults::standardUserDefaults().setValue(
            QStringLiteral("AlbumoraMailDomain"), QStringLiteral("albumora.test"));
        // The simulator, the site and the loaded plug-in are shared by the whole suite. Faults,
        // request log and visits are reset here so that each test counts only its own traffic.
        sSimulator->clearFaults();
        sSimulator->clearRequests();
        sSite->clearVisits();
    }

    static QString base() { return sSimulator->baseUrl(); }

    QVRequestPtr makeRequest(int type, const QVariantMap& values, const std::shared_ptr<ProgressResponder>& responder)
    {
        // Watched from before the manager sees the request, so no answer goes unnoted.
        return PluginTest::makeRequest(
            kSiteId, type, values, responder, [&](const QVRequestPtr& request) { responder->watch(request); });
    }
    QVRequestPtr makeRequest(int type, const QVariantMap& values) { return makeRequest(type, values, mResponder); }

    // Queues the request and waits until its answers are complete (an error, or an answer without bit 1 after
    // `previousCalls`) and the request has ended (progress exactly 1.0, out of the pool).
    static bool runToEnd(
        const QVRequestPtr& request, const std::shared_ptr<ProgressResponder>& responder, std::size_t previousCalls = 0)
    {
        // Answers before previousCalls are skipped because a request queued a second time keeps
        // its responder. With previousCalls 1, the first page's final answer at index 0 no longer
        // counts, and the wait goes on until the second page has answered.
        return runUntil(request, [&] {
            const std::vector<FakeResponder::Call> calls = responder->calls();
            bool final = false;
            for (std::size_t i = previousCalls; i < calls.size(); ++i)
                final = final || isFinal(calls.at(i));
            return final;
        });
    }
    bool runToEnd(const QVRequestPtr& request, std::size_t previousCalls = 0)
    {
        return runToEnd(request, mResponder, previousCalls);
    }

    // A null argument leaves the key out, while "" inserts an empty value. The listing cases use
    // both, since a missing name and an empty name are separate inputs.
    static QVariantMap account(const char* name, const char* password)
    {
        QVariantMap values;
        if (name)
            values.insert(C::kUserName, QString::fromLatin1(name));
        if (password)
            values.insert(C::kUserPassword, QString::fromLatin1(password));
        return values;
    }

    static inline AlbumoraSite* sSite = nullptr;
    // The fixture is built anew for every test, so each starts with an empty responder. Tests that
    // loop over cases replace it per case, or old calls would be taken for new ones.
    std::shared_ptr<ProgressResponder> mResponder = std::make_shared<ProgressResponder>();
};

TEST_F(AlbumoraPluginTest, LoadsAsABundleAndDescribesItsSite)
{
    // Asserted first because value() on a missing key gives an empty map, which would turn one
    // missing site into a row of unclear failures below.
    ASSERT_TRUE(sSites.contains(kSiteId));
    const QVariantMap info = sSites.value(kSiteId).toMap();
    const QVariantMap capability = info.value(C::kSiteCapability).toMap();
    EXPECT_EQ(capability.value(C::kSiteURL).toString(), kSiteId);
    EXPECT_EQ(capability.value(C::kSiteName).toString(), QStringLiteral("Albumora"));
    EXPECT_EQ(capability.value(C::kSiteType).toInt(), int(C::kPhotoSite));
    EXPECT_TRUE(info.value(C::kSearchCapability).toMap().value(C::kTitleFilter).toBool());
    EXPECT_FALSE(info.contains(QStringLiteral("Servers")));

    qvtest::expectDelegatesFor(sManager->pluginForSite(kSiteId), { 0, 1, 2, 3, 4 }, { 5, 6, 7, -1 });
}

TEST_F(AlbumoraPluginTest, AccountListingAnswersAlbumByAlbumCappedAtTheCount)
{
    // Ann has 90 photos in three albums. Asking for 50 gives an answer of 30, one of 20 that
    // reaches the count, and an empty one for the last album, which carries the final flag.
    QVariantMap values = account("ann", "pw-ann"); // completed with the mail domain
    values.insert(C::kResultCountKey, 50);
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, values);
    ASSERT_TRUE(runToEnd(request));

    const std::vector<FakeResponder::Call> calls = mResponder->calls();
    ASSERT_EQ(calls.size(), 3u);
    std::vector<int> flags;
    std::vector<qsizetype> sizes;
    const AlbumoraSite::Account ann = sSite->account(QStringLiteral("ann@albumora.test"));
    for (const FakeResponder::Call& call : calls) {
        ASSERT_EQ(call.kind, FakeResponder::Kind::End);
        EXPECT_EQ(call.requestType, C::kRequestSiteListing);
        flags.push_back(call.pendingData);
        const QVariantList items = call.data.toList();
        sizes.push_back(items.size());
        // The album past the count answers with no photos, and first() must not be called on an
        // empty list.
        if (items.isEmpty())
            continue;
        // Albums answer in any order: find the album of the answer by its first photo.
        const QString first = items.first().toMap().value(C::kMediaId).toString();
        bool found = false;
        for (const AlbumoraSite::Album& album : ann.albums) {
            const QVariantList want = expectedItems(album.photos, base());
            if (want.first().toMap().value(C::kMediaId).toString() == first) {
                // Only the start of the album is compared, as the count may cut it short: the
                // second answer holds 20 photos, so it must match the album's first 20 in order.
                expectSameItems(items, want.mid(0, items.size()));
                found = true;
            }
        }
        EXPECT_TRUE(found) << first.toStdString();
    }
    EXPECT_EQ(flags, (std::vector<int> { 1, 1, 0 }));
    EXPECT_EQ(sizes, (std::vector<qsizetype> { 30, 20, 0 }));
    // Progress reads 1.0 from the second answer on, when the 50 photos are reached, although a
    // third answer is still to come. Progress alone therefore does not show that a listing has
    // ended, and runToEnd also looks for a final answer.
    EXPECT_EQ(mResponder->progress(), (std::vector<double> { 0.0, 1.0, 1.0 }));

    const QList<qvsim::LogEntry> log = sSimulator->requests();
    // One request for the list of albums and one for each of the three album feeds, the third
    // included although the count is already reached. The list comes first, with the @ of the
    // account escaped as %40.
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log.at(0).target.endsWith("/albumora/feeds/users/ann%40albumora.test/albums"))
        << log.at(0).target.constData();
    for (const qvsim::LogEntry& entry : log)
        EXPECT_EQ(entry.userAgent, QByteArray("AlbumoraPlugin"));
    for (const AlbumoraSite::Visit& visit : sSite->visits())
        EXPECT_EQ(visit.account, QStringLiteral("ann@albumora.test")) << visit.path.toStdString();
}

TEST_F(AlbumoraPluginTest, AnAlbumLargerThanAPageIsPagedByQueueingAgain)
{
    // Bob has one album of 80 photos, so a count of 50 splits it into a page of 50 and a page of
    // 30.
    QVariantMap values = account("bob@albumora.test", "pw-bob");
    values.insert(C::kResultCountKey, 50);
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, values);
    const QVariantList all
        = expectedItems(sSite->account(QStringLiteral("bob@albumora.test")).albums.first().photos, base());

    ASSERT_TRUE(runToEnd(request));
    ASSERT_EQ(mResponder->count(), 1u);
    FakeResponder::Call call = *mResponder->last();
    EXPECT_EQ(call.pendingData, int(C::kPendingNextPage));
    expectSameItems(call.data.toList(), all.mid(0, 50));
    // Taken after the first page, so that the check at the end can show that the second run sent
    // nothing to the site.
    const int fetches = sSimulator->requestCount();

    // The same request object is queued again. The 1 skips the first page's answer, which is
    // already final and would otherwise satisfy the wait at once.
    ASSERT_TRUE(runToEnd(request, 1));
    ASSERT_EQ(mResponder->count(), 2u);
    call = *mResponder->last();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.pendingData, 0);
    expectSameItems(call.data.toList(), all.mid(50));
    EXPECT_EQ(sSimulator->requestCount(), fetches) << "the next page comes from the photos already received";
}

// One row of the listing table. asksTheSite is false for input that must be refused before any
// traffic; its default of true lets the other rows leave it out.
struct EndCase {
    const char* name;
    QVariantMap values;
    int expectedItems; // -1: an error is expected instead
    QString expectedError;
    bool asksTheSite = true;
};

TEST_F(AlbumoraPluginTest, EveryListingEndsWithItsAnswerOrError)
{
    // Takes the map by value, so each row gets its own changed copy and the rows stay independent.
    const auto with = [](QVariantMap values, const QString& key, const QVariant& value) {
        values.insert(key, value);
        return values;
    };
    // A partial failure still counts as an answer: the flaky account gives its 20 reachable
    // photos, and an error comes only when every album fails. A missing count and a count of 0
    // differ too: the first is refused without asking the site, the second asks it and ends with
    // an empty answer.
    const std::vector<EndCase> cases {
        { "fewer photos than asked", with(account("bob", "pw-bob"), C::kResultCountKey, 100), 80, {} },
        { "an album that fails", with(account("flaky", "pw-flaky"), C::kResultCountKey, 50), 20, {} },
        { "empty albums, entries without a file, an album without a feed",
            with(account("sparse", "pw-sparse"), C::kResultCountKey, 50), 4, {} },
        { "every album fails", with(account("broken", "pw-broken"), C::kResultCountKey, 10), -1,
            C::kErrorCannotConnectToSite },
        { "no album", with(account("empty", "pw-empty"), C::kResultCountKey, 10), -1, C::kErrorNoItemsFound },
        { "bad password", with(account("ann", "wrong"), C::kResultCountKey, 10), -1, C::kErrorInvalidUser },
        { "nobody's account", with(account("eve", "secret"), C::kResultCountKey, 10), -1, C::kErrorInvalidUser },
        { "no user name", with(account(nullptr, nullptr), C::kResultCountKey, 10), -1, C::kErrorNoItemsFound, false },
        { "an empty user name", with(account("", "pw"), C::kResultCountKey, 10), -1, C::kErrorNoItemsFound, false },
        { "no count", account("ann", "pw-ann"), -1, C::kErrorResultCount, false },
        { "a count of 0", with(account("ann", "pw-ann"), C::kResultCountKey, 0), 0, {} },
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        sSimulator->clearRequests();
        mResponder = std::make_shared<ProgressResponder>();
        const QVRequestPtr request = makeRequest(C::kRequestSiteListing, c.values);
        ASSERT_TRUE(runToEnd(request));
        // Delivers what is still waiting in this thread's event loop, so that a stray extra
        // callback is in the copy taken next and fails the checks.
        QCoreApplication::processEvents();
        const std::vector<FakeResponder::Call> calls = mResponder->calls();
        ASSERT_FALSE(calls.empty());
        for (std::size_t i = 0; i + 1 < calls.size(); ++i)
            EXPECT_FALSE(isFinal(calls.at(i))) << "only the last callback ends the listing";
        const FakeResponder::Call& last = calls.back();
        if (c.expectedItems < 0) {
            ASSERT_EQ(last.kind, FakeResponder::Kind::Error);
            EXPECT_EQ(last.error.localizedDescription(), c.expectedError);
            EXPECT_EQ(last.error.code(), -1);
        } else {
            // Photos are summed over all answers because a listing arrives album by album; the
            // last answer alone may hold few or none.
            qsizetype total = 0;
            for (const FakeResponder::Call& call : calls) {
                ASSERT_EQ(call.kind, FakeResponder::Kind::End);
                total += call.data.toList().size();
            }
            EXPECT_EQ(total, c.expectedItems);
            EXPECT_EQ(last.pendingData & C::kPendingMoreResults, 0);
        }
        EXPECT_EQ(request->progressOfTheRequest(), 1.0);
        // Compared as two booleans, so the check works both ways: refused input must cause no
        // request at all, and every other case at least one.
        EXPECT_EQ(sSimulator->requestCount() > 0, c.asksTheSite);
    }
}

TEST_F(AlbumoraPluginTest, EachAccountGetsItsOwnAnswersAlsoFromTheCache)
{
    // Two accounts at once on the data pool's workers: every request carries its own account's credentials.
    auto annResponder = std::make_shared<ProgressResponder>();
    auto bobResponder = std::make_shared<ProgressResponder>();
    QVariantMap annValues = account("ann", "pw-ann");
    annValues.insert(C::kResultCountKey, 200);
    QVariantMap bobValues = account("bob", "pw-bob");
    bobValues.insert(C::kResultCountKey, 200);
    const QVRequestPtr annRequest = makeRequest(C::kRequestSiteListing, annValues, annResponder);
    const QVRequestPtr bobRequest = makeRequest(C::kRequestSiteListing, bobValues, bobResponder);
    // Queued without waiting, so that Ann's listing is under way while Bob's is queued and run to
    // its end.
    ASSERT_TRUE(sManager->addRequestToPool(annRequest));
    ASSERT_TRUE(runToEnd(bobRequest, bobResponder));
    // Both conditions are needed: the count shows that all three albums have answered, and the
    // progress that the request has ended.
    ASSERT_TRUE(waitUntil([&] { return annResponder->count() == 3 && annRequest->progressOfTheRequest() == 1.0; }));
    for (const AlbumoraSite::Visit& visit : sSite->visits()) {
        const QString owner = visit.path.section(QLatin1Char('/'), 4, 4);
        EXPECT_EQ(visit.account, owner) << visit.path.toStdString();
    }
    const auto total = [](const std::shared_ptr<ProgressResponder>& responder) {
        qsizetype items = 0;
        for (const FakeResponder::Call& call : responder->calls())
            items += call.data.toList().size();
        return items;
    };
    EXPECT_EQ(total(annResponder), 90);
    EXPECT_EQ(total(bobResponder), 80);

    // Ann without her password is anybody: the kept answers of her account are not shown, the site's public
    // albums are.
    sSimulator->clearRequests();
    auto strangerResponder = std::make_shared<ProgressResponder>();
    QVariantMap strangerValues = account("ann", nullptr);
    strangerValues.insert(C::kResultCountKey, 200);
    ASSERT_TRUE(runToEnd(makeRequest(C::kRequestSiteListing, strangerValues, strangerResponder), strangerResponder));
    EXPECT_EQ(total(strangerResponder), 60);
    // An If-Modified-Since header here would mean that Ann's kept answer was looked up for a
    // caller without her password. The total of 60 instead of 90 shows the same from the side of
    // the results.
    for (const qvsim::LogEntry& entry : sSimulator->requests()) {
        EXPECT_FALSE(entry.hasAuthorization);
        EXPECT_TRUE(entry.ifModifiedSince.isEmpty()) << entry.target.constData();
    }

    // Ann again: the site answers 304 and her own kept feeds fill the listing.
    sSimulator->clearRequests();
    auto againResponder = std::make_shared<ProgressResponder>();
    ASSERT_TRUE(runToEnd(makeRequest(C::kRequestSiteListing, annValues, againResponder), againResponder));
    EXPECT_EQ(total(againResponder), 90);
    const QList<qvsim::LogEntry> log = sSimulator->requests();
    // Four requests as in a first listing, for the album list and three feeds. A 304 carries no
    // body, so the 90 photos counted above can only come from the kept feeds.
    ASSERT_EQ(log.size(), 4);
    for (const qvsim::LogEntry& entry : log)
        EXPECT_EQ(entry.status, 304) << entry.target.constData();
}

TEST_F(AlbumoraPluginTest, SearchPagesByStartIndexWithoutCredentials)
{
    QVariantMap values = account("ann", "pw-ann"); // ignored by a search
    values.insert(C::kResultCountKey, 100);
    // The two spaces are deliberate: the words must reach the site joined by a single plus, as
    // "stock+sunset".
    values.insert(C::kSearchCriteria, QStringLiteral("stock  sunset"));
    const QVRequestPtr request = makeRequest(C::kRequestSearch, values);
    const QList<AlbumoraSite::Photo> found = sSite->search(QStringLiteral("stock+sunset"));
    ASSERT_EQ(found.size(), 1000);

    ASSERT_TRUE(runToEnd(request));
    FakeResponder::Call call = *mResponder->last();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.requestType, C::kRequestSearch);
    EXPECT_EQ(call.pendingData, int(C::kPendingNextPage));
    expectSameItems(call.data.toList(), expectedItems(found.mid(0, 100), base()));
    // The key holds the index of the first photo of the page just answered, not a page count.
    // Queueing again adds the count of 100, so the second page starts at 101.
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 1);

    ASSERT_TRUE(runToEnd(request, 1));
    call = *mResponder->last();
    expectSameItems(call.data.toList(), expectedItems(found.mid(100, 100), base()));
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 101);

    const QList<qvsim::LogEntry> log = sSimulator->requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(queryValue(log.at(0).target, QStringLiteral("q")), QStringLiteral("stock+sunset"));
    EXPECT_EQ(queryValue(log.at(0).target, QStringLiteral("start")), QStringLiteral("1"));
    EXPECT_EQ(queryValue(log.at(1).target, QStringLiteral("start")), QStringLiteral("101"));
    EXPECT_EQ(queryValue(log.at(1).target, QStringLiteral("count")), QStringLiteral("100"));
    for (const qvsim::LogEntry& entry : log)
        EXPECT_FALSE(entry.hasAuthorization);
}

TEST_F(AlbumoraPluginTest, SearchOffersNoPageBeyondTheDeepestIndex)
{
    struct Case {
        const char* text;
        int pageNumber; // the "PageNumberKey" left by the previous page
        int expectedFlags;
    };
    // "stock" finds 5000 photos: the page starting at 901 ends at 1000, the deepest the site answers.
    const std::vector<Case> cases { { "stock", 801, 0 }, { "stock", 701, int(C::kPendingNextPage) },
        { "stock sunset", 801, 0 }, { "stock snow", 1, int(C::kPendingNextPage) } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.pageNumber));
        mResponder = std::make_shared<ProgressResponder>();
        const QVRequestPtr request = makeRequest(C::kRequestSearch,
            { { C::kResultCountKey, 100 }, { C::kSearchCriteria, QString::fromLatin1(c.text) },
                { C::kPageNumberKey, c.pageNumber } });
        ASSERT_TRUE(runToEnd(request));
        const FakeResponder::Call call = *mResponder->last();
        ASSERT_EQ(call.kind, FakeResponder::Kind::End);
        EXPECT_EQ(call.pendingData, c.expectedFlags);
        EXPECT_EQ(call.data.toList().size(), 100);
    }
}

TEST_F(AlbumoraPluginTest, SearchAndSmartFolderFailures)
{
    // The two rules differ in filter key and value. The title rule must give the same photos as a
    // search for its text, while the author rule must end with no results.
    const QVariantMap authorRule { { R::kFilters,
        QVariantList {
            QVariantMap { { R::kFilterKey, 1 }, { R::kOptionKey, 2 }, { R::kValueKey, QStringLiteral("ann") } } } } };
    const QVariantMap titleRule { { R::kFilters,
        QVariantList { QVariantMap {
            { R::kFilterKey, 0 }, { R::kOptionKey, 2 }, { R::kValueKey, QStringLiteral("harbour") } } } } };
    struct Case {
        const char* name;
        int type;
        QVariantMap values;
        QString expectedError; // empty: an answer
        int expectedType;
    };
    const std::vector<Case> cases {
        { "nothing found", C::kRequestSearch, { { C::kSearchCriteria, QStringLiteral("zebra#crossing") } },
            C::kErrorNoResultsFound, C::kRequestSearch },
        { "site error", C::kRequestSearch, { { C::kSearchCriteria, QStringLiteral("sim-fail") } },
            C::kErrorCannotConnectToSite, C::kRequestSearch },
        { "title rule", C::kRequestSmartFolderQuery, { { C::kFilterRules, titleRule } }, {},
            C::kRequestSmartFolderQuery },
        { "author rule", C::kRequestSmartFolderQuery, { { C::kFilterRules, authorRule } }, C::kErrorNoResultsFound,
            C::kRequestSmartFolderQuery },
        { "no rule", C::kRequestSmartFolderQuery,
            { { C::kFilterRules, QVariantMap { { R::kFilters, QVariantList() } } } }, C::kErrorNoResultsFound,
            C::kRequestSmartFolderQuery },
        { "no count", C::kRequestSearch, { { C::kSearchCriteria, QStringLiteral("stock") } }, C::kErrorResultCount,
            C::kRequestSearch },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for every case, or the 503 set for "site error" would carry over into the cases
        // after it.
        sSimulator->clearFaults();
        // The fault and the missing count are tied to the case's name, so renaming a case in the
        // table silently changes what it tests.
        if (QString::fromLatin1(c.name) == QLatin1String("site error"))
            sSimulator->setFault(QStringLiteral("/albumora/feeds/photos"), qvsim::Fault::statusCode(503));
        mResponder = std::make_shared<ProgressResponder>();
        QVariantMap values = c.values;
        if (QString::fromLatin1(c.name) != QLatin1String("no count"))
            values.insert(C::kResultCountKey, 20);
        const QVRequestPtr request = makeRequest(c.type, values);
        ASSERT_TRUE(runToEnd(request));
        const FakeResponder::Call call = *mResponder->last();
        EXPECT_EQ(call.requestType, c.expectedType);
        if (c.expectedError.isEmpty()) {
            ASSERT_EQ(call.kind, FakeResponder::Kind::End);
            expectSameItems(
                call.data.toList(), expectedItems(sSite->search(QStringLiteral("harbour")).mid(0, 20), base()));
        } else {
            ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
            EXPECT_EQ(call.error.localizedDescription(), c.expectedError);
        }
    }
    // The user's text stays one query value.
    const QList<qvsim::LogEntry> log = sSimulator->requests();
    // The log is not cleared between cases, so its first entry belongs to "nothing found", which
    // must stay first in the table. An unescaped # would start a URL fragment and cut the query
    // value down to "zebra".
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(queryValue(log.first().target, QStringLiteral("q")), QStringLiteral("zebra#crossing"));
}

TEST_F(AlbumoraPluginTest, ACancelledListingNeverCallsBack)
{
    // The fixed seed repeats the same sequence of waits in every run. Each round handles events 0
    // to 29 times, for up to 2 ms each, so the cancel falls at different stages of the listing.
    QRandomGenerator random(7);
    for (int round = 0; round < 30; ++round) {
        auto responder = std::make_shared<ProgressResponder>();
        QVariantMap values = account("ann", "pw-ann");
        values.insert(C::kResultCountKey, 200);
        const QVRequestPtr request = makeRequest(C::kRequestSiteListing, values, responder);
        ASSERT_TRUE(sManager->addRequestToPool(request));
        const int spins = int(random.bounded(30));
        for (int i = 0; i < spins; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        request->cancelRequest();
        // Answers that arrived before the cancel are allowed, so the count is taken only now, and
        // no later answer may raise it.
        const std::size_t seen = responder->count();
        EXPECT_EQ(request->progressOfTheRequest(), 1.0);
        // The request may still be in the pool after the cancel. Only once it has left, and twenty
        // more rounds of events have been handled, is the count compared, so a late callback has
        // time to show up.
        ASSERT_TRUE(waitUntil([&] { return !request->isQueued(); }));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        ASSERT_EQ(responder->count(), seen) << "round " << round;
    }
}

TEST_F(AlbumoraPluginTest, ADownloadWithoutAddressUsesThePhotosIdentifier)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const AlbumoraSite::Photo photo = sSite->account(QStringLiteral("bob@albumora.test")).albums.first().photos.first();
    const QString file = AlbumoraSite::fileUrl(base(), photo);
    // Sends no download address, only the identifier and a target without a file extension. The
    // plug-in must take the address from the identifier and add ".jpg" to the name.
    const QVRequestPtr request = makeRequest(C::kRequestDownload,
        { { C::kMediaId, file }, { C::kDownloadLocationKey, folder.filePath(QStringLiteral("Trains 1")) } });
    ASSERT_TRUE(sManager->addRequestToPool(request));
    // Waits for an error as well as for an answer, so a failed download stops the wait at once and
    // the next check prints its description.
    ASSERT_TRUE(waitUntil([&] {
        return mResponder->countOf(FakeResponder::Kind::End) + mResponder->countOf(FakeResponder::Kind::Error) > 0;
    }));
    const FakeResponder::Call call = *mResponder->last();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End) << call.error.localizedDescription().toStdString();
    EXPECT_EQ(call.requestType, C::kRequestDownload);
    EXPECT_EQ(call.data.toString(), folder.filePath(QStringLiteral("Trains 1.jpg")));
    // QFileInfo gives size 0 for a file that does not exist, so this one check covers both a
    // missing and an empty file.
    EXPECT_GT(QFileInfo(call.data.toString()).size(), 0);
    // The address worked out from the identifier is also written back into the request's own
    // values.
    EXPECT_EQ(request->requestInfo()->value(C::kMediaUrlKey).toString(), file);
}

} // namespace
