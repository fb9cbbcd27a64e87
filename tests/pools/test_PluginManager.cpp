/*
 * Checks how the plug-in manager finds bundles, binds requests to a site's plug-in and picks the
 * pool that runs them, using real libraries built for these tests. A request takes two calls in
 * order: processRequest looks up the site id in its dictionary and sets a delegate, then
 * addRequestToPool chooses a pool by the request's type and queues it. The outcome comes back on a
 * worker thread through the responder stored in that dictionary, so the tests wait for the
 * responder's count before they read its last call. No test shares a manager or its pools with
 * another.
 */
#include "core/QVPluginManager.h"
#include "core/ThreadPool/QVThread.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVPluginInterface.h"
#include "support/FakeDelegate.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using qvtest::FakeDelegate;
using qvtest::FakeResponder;
using qvtest::waitUntil;

namespace {

const QString kPluginsDir = QStringLiteral(POOLS_TEST_PLUGINS_DIR);

// An unbound request: it has a site, a type and a dictionary, but no delegate until processRequest
// finds one. The responder goes into the dictionary, where the plug-in's delegate looks for it
// when it runs; it may be null for a request that is never queued.
QVRequestPtr siteRequest(const QString& site, int type, const std::shared_ptr<QVDelegate>& responder)
{
    auto request = std::make_shared<QVRequest>();
    request->setRequestType(type);
    auto info = std::make_shared<QVRequestInfo>();
    info->setValue(QVContract::kSiteId, site);
    info->setResponder(responder);
    request->setRequestInfo(info);
    return request;
}

class QVPluginManagerTest : public ::testing::Test {
protected:
    void SetUp() override { mSites = mManager.getSiteList(); }

    QVPluginManager mManager { kPluginsDir };
    QVariantMap mSites;
};

TEST_F(QVPluginManagerTest, LoadsBundlesWithTheExactExtensionAndKeysThemBySite)
{
    // PoolsUpper.PLUGIN (upper case) and PoolsNoEntry.plugin (no entry point) are not loaded.
    EXPECT_EQ(mSites.keys(), (QStringList { QStringLiteral("alpha.test"), QStringLiteral("twin.test") }));
    EXPECT_EQ(mManager.siteIds(), mSites.keys());
    EXPECT_EQ(mManager.pluginForSite(QStringLiteral("upper.test")), nullptr);
    EXPECT_NE(mManager.pluginForSite(QStringLiteral("alpha.test")), nullptr);

    // The test plug-in reports a URL, a name and a type but no site id, so the id found here was
    // put in by the manager, equal to the key the site is listed under.
    for (auto it = mSites.cbegin(); it != mSites.cend(); ++it) {
        const QVariantMap capability = it->toMap().value(QVContract::kSiteCapability).toMap();
        EXPECT_EQ(capability.value(QVContract::kSiteURL).toString(), it.key());
        EXPECT_EQ(capability.value(QVContract::kSiteId).toString(), it.key());
        EXPECT_TRUE(it->toMap().contains(QVContract::kSearchCapability));
    }
}

// The list and the binding must agree on the winner. The plug-in uses its tag as the site name and
// again in each answer, so the name shows whose description was kept and the answer shows whose
// delegate ran; checking one alone would miss a mix of the two bundles.
TEST_F(QVPluginManagerTest, TheLaterBundleServesASiteTwoBundlesReport)
{
    const QVariantMap capability
        = mSites.value(QStringLiteral("twin.test")).toMap().value(QVContract::kSiteCapability).toMap();
    EXPECT_EQ(capability.value(QVContract::kSiteName).toString(), QStringLiteral("PoolsTwinB"));

    auto responder = std::make_shared<FakeResponder>();
    const QVRequestPtr request = siteRequest(QStringLiteral("twin.test"), QVContract::kRequestSiteListing, responder);
    mManager.processRequest(request);
    ASSERT_TRUE(mManager.addRequestToPool(request));
    ASSERT_TRUE(waitUntil([&] { return responder->count() == 1; }));
    EXPECT_EQ(responder->last()->data.toMap().value(QStringLiteral("Plugin")).toString(), QStringLiteral("PoolsTwinB"));
}

// Types 5, 8 and numbers outside the range are asked for as listing, type 0; the others reach the
// plug-in unchanged. So type 5 gets a listing delegate, while type 6 is asked for as 6 and the
// test plug-in, which stops at the thumbnail type, returns none.
TEST(QVPluginManagerMapping, AsksPluginsForTheirOwnTypesAndListingForTheRest)
{
    const std::vector<std::pair<int, int>> cases { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 0 }, { 6, 6 },
        { 7, 7 }, { 8, 0 }, { -1, 0 }, { 42, 0 } };
    for (const auto& [type, asked] : cases)
        EXPECT_EQ(QVPluginManager::getMappedRequestToPlugin(type), asked) << "type " << type;
}

// One request type with two independent outcomes: a type can have a delegate and no pool (5 and
// 8), or a pool and no delegate (6 and 7).
struct RouteCase {
    int type;
    const char* pool; // "data", "download", "thumbnail" or nullptr (queued nowhere)
    bool served; // the test plug-in has a delegate for the type
};

class QVPluginManagerRouting : public QVPluginManagerTest, public ::testing::WithParamInterface<RouteCase> {
protected:
    // Turns a case's name into this manager's pool, to be compared by address with the pool the
    // answer came from. A null name becomes an empty string first, since building a std::string
    // from a null pointer is undefined; it then matches nothing and gives nullptr.
    QVThreadPool* pool(const char* name) const
    {
        const std::string n = name ? name : "";
        if (n == "data")
            return mManager.getDataPool().get();
        if (n == "download")
            return mManager.getDownloadPool().get();
        if (n == "thumbnail")
            return mManager.getThumbnailPool().get();
        return nullptr;
    }
};

// Binding and queueing are checked apart, because neither depends on the other: a request without
// a delegate is still queued by its type and fails on the worker, so its responder hears about it.
TEST_P(QVPluginManagerRouting, BindsAFreshDelegateAndRunsTheRequestOnItsPool)
{
    const RouteCase& tc = GetParam();
    auto responder = std::make_shared<FakeResponder>();
    const QVRequestPtr request = siteRequest(QStringLiteral("alpha.test"), tc.type, responder);
    mManager.processRequest(request);

    EXPECT_EQ(request->delegate() != nullptr, tc.served);
    EXPECT_EQ(request->pluginDelegate() != nullptr, tc.served) << "a plug-in's delegate, with pause and cancel";

    const bool queued = mManager.addRequestToPool(request);
    ASSERT_EQ(queued, tc.pool != nullptr);
    if (!queued) {
        EXPECT_FALSE(request->isQueued());
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return responder->count() == 1; }));
    const FakeResponder::Call call = *responder->last();
    EXPECT_EQ(call.pool, pool(tc.pool));
    // The test delegate answers with the type the plug-in was asked for. That equals the request's
    // own type here, because the served types that are mapped to another one, 5 and 8, have no
    // pool and returned above.
    EXPECT_EQ(call.requestType, tc.type);
    if (tc.served) {
        EXPECT_EQ(call.kind, FakeResponder::Kind::End);
        EXPECT_EQ(call.data.toMap().value(QStringLiteral("Plugin")).toString(), QStringLiteral("PoolsAlpha"));
    } else {
        // Unbound requests end on the worker as failed.
        EXPECT_EQ(call.kind, FakeResponder::Kind::Error);
        EXPECT_EQ(call.error.localizedDescription(), QVContract::kErrorURLNotFound);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, QVPluginManagerRouting,
    ::testing::Values(RouteCase { 0, "data", true }, RouteCase { 1, "data", true }, RouteCase { 2, "data", true },
        RouteCase { 3, "download", true }, RouteCase { 4, "thumbnail", true }, RouteCase { 5, nullptr, true },
        RouteCase { 6, "data", false }, RouteCase { 7, "download", false }, RouteCase { 8, nullptr, true }),
    [](const auto& param) { return "Type" + std::to_string(param.param.type); });

TEST_F(QVPluginManagerTest, RequestForAnUnknownSiteIsQueuedUnboundOnTheDataPoolAndFails)
{
    // Binding leaves a request for an unknown site as it was.
    const QVRequestPtr bound = siteRequest(QStringLiteral("nowhere.test"), QVContract::kRequestSiteListing, nullptr);
    auto previous = std::make_shared<FakeDelegate>();
    bound->setDelegate(previous);
    mManager.processRequest(bound);
    EXPECT_EQ(bound->delegate(), previous);

    auto responder = std::make_shared<FakeResponder>();
    const QVRequestPtr request
        = siteRequest(QStringLiteral("nowhere.test"), QVContract::kRequestSiteListing, responder);
    mManager.processRequest(request);
    EXPECT_EQ(request->delegate(), nullptr);

    ASSERT_TRUE(mManager.addRequestToPool(request));
    ASSERT_TRUE(waitUntil([&] { return responder->count() == 1; }));
    EXPECT_EQ(responder->last()->pool, mManager.getDataPool().get());
    EXPECT_EQ(responder->last()->error.localizedDescription(), QVContract::kErrorURLNotFound);
}

// The delegate raises the page number in the dictionary it is handed at each start, a missing
// number counting as 0. Three queueings therefore answer 1, 2 and 3 and leave 3 in the request's
// own dictionary; if each start were given a copy, the count would not carry over and the answer
// would stay at 1.
TEST_F(QVPluginManagerTest, EveryQueueingHandsTheDelegateTheSameDictionary)
{
    auto responder = std::make_shared<FakeResponder>();
    const QVRequestPtr request = siteRequest(QStringLiteral("alpha.test"), QVContract::kRequestSearch, responder);
    mManager.processRequest(request);
    const auto delegate = request->delegate();

    for (int page = 1; page <= 3; ++page) {
        ASSERT_TRUE(mManager.addRequestToPool(request)); // the next page: queued again, not bound again
        ASSERT_TRUE(waitUntil([&] { return responder->count() == static_cast<std::size_t>(page); }));
        EXPECT_EQ(responder->last()->data.toMap().value(QStringLiteral("Page")).toInt(), page);
    }
    EXPECT_EQ(request->delegate(), delegate);
    EXPECT_EQ(request->requestInfo()->value(QVContract::kPageNumberKey).toInt(), 3);
}

// The PoolsAlpha plug-in's library, in a bundle of the given name inside `folder`.
bool copyAlphaBundle(const QString& folder, const QString& bundleName)
{
    const QString bundle = folder + QLatin1Char('/') + bundleName + QStringLiteral("/Contents/Linux");
    return QDir().mkpath(bundle)
        && QFile::copy(kPluginsDir + QStringLiteral("/PoolsAlpha.plugin/Contents/Linux/libPoolsAlpha.so"),
            bundle + QStringLiteral("/libPoolsAlpha.so"));
}

// The first listing shows that the copied bundle loads from a private folder, so the empty list
// afterwards comes from the changed permission. It also shows that the manager looks at the folder
// again when asked again, and lets go of a site it already offered.
TEST(QVPluginManagerSafety, LoadsNothingFromAFolderAnyoneMayWriteTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(copyAlphaBundle(dir.path(), QStringLiteral("PoolsAlpha.plugin")));

    QVPluginManager manager(dir.path());
    EXPECT_EQ(manager.getSiteList().keys(), QStringList { QStringLiteral("alpha.test") });

    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::WriteOther);
    EXPECT_TRUE(manager.getSiteList().isEmpty());
    EXPECT_EQ(manager.pluginForSite(QStringLiteral("alpha.test")), nullptr);
}

// An update keeps the replaced plug-in aside as X.old.plugin until the program restarts; should the program end
// before it is removed, the next start must not load it (beside the new copy, or in its place).
TEST(QVPluginManagerSafety, NeverLoadsTheCopyAnUpdateKeptAside)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(copyAlphaBundle(dir.path(), QStringLiteral("PoolsAlpha.old.plugin")));

    // The same library in a folder made the same way loads under the name PoolsAlpha.plugin in the
    // test above; the bundle's name is the only difference, so it alone keeps the copy out.
    QVPluginManager manager(dir.path());
    EXPECT_TRUE(manager.getSiteList().isEmpty());
    EXPECT_EQ(manager.pluginForSite(QStringLiteral("alpha.test")), nullptr);
}

TEST(QVPluginManagerPools, StartsItsThreePoolsFromTheirStrategies)
{
    QVPluginManager manager(kPluginsDir);
    EXPECT_EQ(manager.getDataPool()->threadCount(), 2u);
    EXPECT_EQ(manager.getDownloadPool()->threadCount(), 1u);
    EXPECT_EQ(manager.getThumbnailPool()->threadCount(), 1u);
    EXPECT_GE(manager.getDataPool()->strategy().maxRequestPerThread(), 1);
    manager.onIdleEvent(); // nothing queued: no pool loses its last worker
    EXPECT_GE(manager.getDownloadPool()->threadCount(), 1u);
    EXPECT_GE(manager.getThumbnailPool()->threadCount(), 1u);
    manager.shutdown();
    EXPECT_EQ(manager.getDataPool()->threadCount(), 0u);
}

// Downloads wait on the network, not on their thread: one worker carries six at once from the first, and the
// housekeeping adds no worker for a longer queue (each more worker and its network thread would wake for smaller
// pieces of each body and spend more CPU on each megabyte).
TEST(QVPluginManagerPools, TheDownloadPoolRunsSixDownloadsAtOnceOnItsOneWorker)
{
    QVPluginManager manager(kPluginsDir);
    const std::shared_ptr<QVThreadPool> pool = manager.getDownloadPool();
    // Downloads that never finish by themselves: six fill the worker's places and the seventh must
    // wait. The 3 is the download request type.
    std::vector<std::shared_ptr<FakeDelegate>> downloads;
    for (int i = 0; i < 7; ++i) {
        downloads.push_back(std::make_shared<FakeDelegate>(FakeDelegate::Finish::Never, 3));
        ASSERT_TRUE(pool->addRequestToPool(qvtest::makeFakeRequest(downloads.back(), 3)));
    }
    const auto started = [&] {
        return std::count_if(downloads.begin(), downloads.end(), [](const auto& d) { return d->executeCount() == 1; });
    };
    ASSERT_TRUE(waitUntil([&] { return started() == 6; }));
    EXPECT_EQ(pool->queuedRequestCount(), 1u);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(downloads[std::size_t(i)]->executeWorker(), downloads[0]->executeWorker());

    manager.onIdleEvent(); // the idle timer's housekeeping, seven downloads asked for
    EXPECT_EQ(pool->threadCount(), 1u);
    EXPECT_EQ(pool->queuedRequestCount(), 1u);

    // Finishing one frees a place, and the waiting seventh takes it on the same worker with no
    // further onIdleEvent.
    downloads[0]->finish();
    ASSERT_TRUE(waitUntil([&] { return downloads[6]->executeCount() == 1; }));
    EXPECT_EQ(downloads[6]->executeWorker(), downloads[0]->executeWorker());
    for (const auto& download : downloads)
        download->finish();
    manager.shutdown();
}

} // namespace
