// The engine as the program drives it, end to end and without a window: the real plug-in bundles loaded from the
// build tree's plug-ins folder, one simulator serving all five sites, the collection registry making every
// collection through its factory, the manager's pools, the conversion pool with the installed ffmpeg, and the
// registry's thumbnail cache.
//
// The tests run in order and build on one another as a user's session does (listings, then a search, downloads,
// thumbnails, a smart folder, and at last the library saved and loaded by a fresh registry); each still finds
// for itself what it needs, so one of them can run alone.

#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateCreationResponse.h"
#include "core/QVConversion.h"
#include "core/QVCustomAggregate.h"
#include "core/QVExternalTool.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVPluginManager.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVScheduleHelper.h"
#include "core/QVSmartAggregate.h"
#include "core/QVThumbnailImageReceiver.h"
#include "core/QVThumbnailsManager.h"
#include "core/QVUserDataFile.h"
#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/Keychain.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"
#include "tools/sitesim/sites/ClipwellSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using qvtest::waitUntil;
namespace C = QVContract;
namespace R = QVSmartFolderRules;

using qvtest::kAlbumora;
using qvtest::kClipwell;
using qvtest::kImbrook;
using qvtest::kPictarn;
using qvtest::kVomaro;
constexpr auto kNetworkWait = std::chrono::seconds(60);

struct SiteCase {
    QString siteId;
    int category;
    QString key; // the listing's key
    QString user; // an account listing when set
    QString password;
    int perPage;
};

// Every site's listing as the source list asks for it. Albumora lists an account's albums only.
const std::vector<SiteCase>& siteCases()
{
    static const std::vector<SiteCase> cases {
        { kClipwell, QVAggregate::kVideoCategory, kClipwell, {}, {}, 30 },
        { kVomaro, QVAggregate::kVideoCategory, kVomaro, {}, {}, 30 },
        { kAlbumora, QVAggregate::kPhotoCategory, QStringLiteral("Sannalbumora"), QStringLiteral("ann"),
            QStringLiteral("pw-ann"), 100 },
        { kImbrook, QVAggregate::kPhotoCategory, kImbrook, {}, {}, 50 },
        { kPictarn, QVAggregate::kPhotoCategory, kPictarn, {}, {}, 50 },
    };
    return cases;
}

// The source list's part: asks for collections and hears of each answer on the main thread.
class Requester : public QVAggregateCreationResponse {
public:
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override
    {
        answers.append(aggregate->aggregateKey());
        onMain = onMain && MainThread::isMainThread();
    }
    QStringList answers;
    bool onMain = true;
};

// A thumbnail grid: notes each item whose thumbnail reached the cache.
class ThumbnailGrid : public QVThumbnailImageReceiver {
public:
    void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>& item) override
    {
        received.insert(item->itemID());
        onMain = onMain && MainThread::isMainThread();
    }
    QSet<QString> received;
    bool onMain = true;
};

// The slideshow editor and the photo application a completed smart folder hands its items to.
class FollowUps : public QVSmartAggregate::FollowUps {
public:
    void messageFromSmartFolder(const QList<QVMediaItemPtr>& items) override
    {
        ++slideshows;
        lastCount = static_cast<int>(items.size());
    }
    void tranferMediasOfTypeFromCollection(const QList<QVMediaItemPtr>&, int, const QString&) override { }
    std::atomic<int> slideshows { 0 };
    std::atomic<int> lastCount { -1 };
};

// What the user data file keeps of an item, as text, for comparing two registries (dates as the instant: the
// file keeps the offset, not the time zone the site gave).
QString describeItem(const QVMediaItem& item)
{
    return QStringList { item.itemID(), QString::number(item.itemType()), QString::number(item.state()), item.title(),
        item.siteKey(), item.downloadURL(), item.thumbnailURL(), item.previewURL(), item.filePath(), item.author(),
        item.description(), item.format(), item.dimension(), item.dateAdded().toUTC().toString(Qt::ISODate) }
        .join(QLatin1Char('|'));
}

QStringList idsOf(const QList<qvsim::ClipwellSite::Post>& posts)
{
    QStringList ids;
    for (const qvsim::ClipwellSite::Post& post : posts) {
        if (!post.id.isEmpty())
            ids.append(post.id);
    }
    return ids;
}

class EngineEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sFolder = new QTemporaryDir();
        sKeychain = new Keychain::ScopedInMemoryBackend();
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setStoragePathForTesting(sFolder->filePath(QStringLiteral("prefs.ini")));
        defaults.setValue(QStringLiteral("DownloadLocation"), sFolder->path());

        sSimulator = new qvsim::SiteSimulator();
        ASSERT_TRUE(sSimulator->start());
        // The settings the simulator program prints, as the user defaults the plug-ins read.
        const QStringList settings
            = qvsim::installAllSites(*sSimulator, qvtest::fixturesDir() + QStringLiteral("/media"));
        ASSERT_FALSE(settings.isEmpty());
        for (const QString& line : settings) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            ASSERT_GT(eq, 0) << line.toStdString();
            defaults.setValue(line.left(eq), line.mid(eq + 1));
        }
        // The simulator's accounts live under its own mail domain.
        defaults.setValue(QStringLiteral("AlbumoraMailDomain"), QStringLiteral("albumora.test"));

        sManager = new QVPluginManager(); // the build tree's plug-ins folder, as the program finds its own
        sConversion = new QVConversion();
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(sManager, [](QVRequestRouter*) {}));
        QVMediaItem::setConversionQueue(
            [](const QVRequestPtr& request) { return sConversion->addConversionRequestToThreadPool(request); });

        QVAggregateController::Options options;
        options.siteList = sManager->getSiteList();
        options.siteOrder = QVariantMap {};
        sRegistry = QVAggregateController::create(options);
    }

    static void TearDownTestSuite()
    {
        QVSmartAggregate::setFollowUps(nullptr);
        if (sRegistry) {
            for (const std::shared_ptr<QVAggregate>& aggregate : sRegistry->aggregateList()) {
                if (auto site = std::dynamic_pointer_cast<QVCustomAggregate>(aggregate))
                    site->cancelDataRequest();
            }
            sRegistry->checkForOrCancelIncompleteDownloadedFilesWithOption(2);
        }
        sManager->shutdown();
        sConversion->shutdown();
        QCoreApplication::processEvents();
        if (sRegistry) {
            sRegistry->uninstall();
            sRegistry->waitForThumbnailPasses();
            sRegistry.reset();
        }
        QVMediaItem::setConversionQueue(nullptr);
        QVMediaItem::setRequestRouter(nullptr);
        delete sConversion;
        sConversion = nullptr;
        delete sManager;
        sManager = nullptr;
        delete sSimulator;
        sSimulator = nullptr;
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
        delete sKeychain;
        sKeychain = nullptr;
        delete sFolder;
        sFolder = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(sRegistry, nullptr);
        sRegistry->install();
        // What the loader does when there is no user data yet.
        sRegistry->createMissingPredefinedAggregates();
        for (const SiteCase& site : siteCases())
            ASSERT_NE(sManager->pluginForSite(site.siteId), nullptr) << site.siteId.toStdString() << " did not load";
    }

    void TearDown() override { QCoreApplication::processEvents(); }

    QVAggregateRequest ask(int type, int category, const QVariantMap& values)
    {
        auto request = std::make_shared<QVariantMap>(values);
        request->insert(kAggrType, type);
        request->insert(kAggrCategory, category);
        request->insert(kAggrDelegate, QVAggregateController::requestDelegate(mRequester));
        return request;
    }

    static bool settled(const std::shared_ptr<QVCustomAggregate>& collection)
    {
        const QVRequestPtr request = collection->dataRequest();
        return !collection->isFetchingData()
            && (!request || (!request->isQueued() && request->progressOfTheRequest() == 1.0));
    }

    // The site's listing: the registered one, or one asked for now and waited for until every batch is in.
    std::shared_ptr<QVCustomAggregate> listing(const SiteCase& site)
    {
        if (auto known = std::dynamic_pointer_cast<QVCustomAggregate>(sRegistry->aggregateForKey(site.key));
            known && settled(known))
            return known;
        QVariantMap values { { kAggrKey, site.key }, { kAggrName, site.key }, { C::kSiteId, site.siteId },
            { C::kResultCountKey, site.perPage } };
        if (!site.user.isEmpty()) {
            values.insert(C::kUserName, site.user);
            values.insert(C::kUserPassword, site.password);
        }
        const qsizetype before = mRequester->answers.count(site.key);
        EXPECT_EQ(sRegistry->requestForAggregateOfType(ask(QVAggregate::kSiteListingAggregate, site.category, values)),
            nullptr);
        std::shared_ptr<QVCustomAggregate> collection;
        const bool arrived = waitUntil(
            [&] {
                collection = std::dynamic_pointer_cast<QVCustomAggregate>(sRegistry->aggregateForKey(site.key));
                return mRequester->answers.count(site.key) > before && collection && settled(collection);
            },
            kNetworkWait);
        EXPECT_TRUE(arrived) << site.siteId.toStdString() << ": no listing";
        return arrived ? collection : nullptr;
    }

    static QString downloadsFolder(const QString& kind)
    {
        return sFolder->path() + QLatin1Char('/') + Localization::string(QStringLiteral("Downloads_Folder"))
            + QLatin1Char('/') + kind;
    }

    static inline QTemporaryDir* sFolder = nullptr;
    static inline Keychain::ScopedInMemoryBackend* sKeychain = nullptr;
    static inline qvsim::SiteSimulator* sSimulator = nullptr;
    static inline QVPluginManager* sManager = nullptr;
    static inline QVConversion* sConversion = nullptr;
    static inline std::shared_ptr<QVAggregateController> sRegistry;
    std::shared_ptr<Requester> mRequester = std::make_shared<Requester>();
};

TEST_F(EngineEndToEnd, EverySiteListsThroughTheRegistry)
{
    const QString base = sSimulator->baseUrl();
    for (const SiteCase& site : siteCases()) {
        SCOPED_TRACE(site.siteId.toStdString());
        const std::shared_ptr<QVCustomAggregate> collection = listing(site);
        ASSERT_NE(collection, nullptr);
        EXPECT_EQ(collection->aggregateType(), QVAggregate::kSiteListingAggregate);
        EXPECT_EQ(collection->siteKey(), site.siteId);
        EXPECT_TRUE(collection->isItemsObtained());
        const QList<QVMediaItemPtr> items = collection->items();
        ASSERT_FALSE(items.isEmpty());
        EXPECT_LE(items.size(), site.perPage);
        QSet<QString> ids;
        for (const QVMediaItemPtr& item : items) {
            const std::string id = item->itemID().toStdString();
            EXPECT_FALSE(item->itemID().isEmpty());
            ids.insert(item->itemID());
            EXPECT_EQ(item->siteKey(), site.siteId) << id;
            EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded) << id;
            EXPECT_EQ(item->parentAggregates(), QStringList { site.key }) << id;
            EXPECT_EQ(item->itemType() == QVMediaItem::kPhotoItem, site.category == QVAggregate::kPhotoCategory) << id;
            // Everything a listing names is served by the simulator, nothing by the sites' real addresses.
            if (!item->downloadURL().isEmpty()) {
                EXPECT_TRUE(item->downloadURL().startsWith(base)) << id << " " << item->downloadURL().toStdString();
            }
            if (!item->thumbnailURL().isEmpty()) {
                EXPECT_TRUE(item->thumbnailURL().startsWith(base)) << id << " " << item->thumbnailURL().toStdString();
            }
        }
        EXPECT_EQ(ids.size(), items.size()) << "identifiers are unique";
        // Asked again, the registry answers with the collection it holds and fetches nothing.
        const int requests = sSimulator->requestCount();
        QVariantMap again { { kAggrKey, site.key }, { C::kSiteId, site.siteId }, { C::kResultCountKey, site.perPage } };
        EXPECT_EQ(sRegistry->requestForAggregateOfType(ask(QVAggregate::kSiteListingAggregate, site.category, again)),
            collection);
        EXPECT_EQ(sSimulator->requestCount(), requests);
    }
    // The one site whose catalogue is cheap to rebuild here: the exact posts, in the site's order.
    const auto clipwell = std::dynamic_pointer_cast<QVCustomAggregate>(sRegistry->aggregateForKey(kClipwell));
    ASSERT_NE(clipwell, nullptr);
    EXPECT_EQ(clipwell->keyArray(), idsOf(qvsim::ClipwellSite().catalogue().mid(0, 30)));
    EXPECT_TRUE(mRequester->onMain);

    QVariantList views;
    sRegistry->getAggregateListWithInfo(views);
    QStringList keys;
    for (const QVariant& view : views)
        keys.append(view.toMap().value(kAggrKey).toString());
    for (const SiteCase& site : siteCases())
        EXPECT_TRUE(keys.contains(site.key)) << site.key.toStdString();
}

TEST_F(EngineEndToEnd, ASearchTurnsItsPagesThroughItsOwnRequest)
{
    const QString text = QStringLiteral("clip of the day");
    const QStringList found = idsOf(qvsim::ClipwellSite().search(text));
    ASSERT_GT(found.size(), 40);
    sRegistry->requestForAggregateOfType(ask(QVAggregate::kSiteSearchAggregate, QVAggregate::kVideoCategory,
        { { kSearchTerm, text }, { kAggrName, text }, { C::kSiteId, kClipwell }, { C::kResultCountKey, 20 } }));
    ASSERT_TRUE(waitUntil([&] { return !mRequester->answers.isEmpty(); }, kNetworkWait));
    const QString key = mRequester->answers.first();
    EXPECT_TRUE(key.startsWith(QStringLiteral("Aggregate")));
    const auto search = std::dynamic_pointer_cast<QVCustomAggregate>(sRegistry->aggregateForKey(key));
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(waitUntil([&] { return settled(search); }, kNetworkWait));
    EXPECT_TRUE(search->isNextPageOfSearchResultsAvailable());
    const QVRequestPtr request = search->dataRequest();
    ASSERT_NE(request, nullptr);

    // The results page's "next": the same request, the site's second page. The worker may still be ending the
    // first page's request, which refuses the ask; asking again later is what the pane does.
    ASSERT_TRUE(waitUntil([&] { return search->getNextSearchResults(); }, kNetworkWait));
    ASSERT_TRUE(waitUntil([&] { return mRequester->answers.count(key) >= 2 && settled(search); }, kNetworkWait));
    EXPECT_EQ(search->dataRequest(), request);
    const QStringList pages = search->keyArray();
    // Posts without an identifier are dropped, so two pages of 20 posts give at most 40 items.
    QStringList expected;
    const QList<qvsim::ClipwellSite::Post> posts = qvsim::ClipwellSite().search(text).mid(0, 40);
    expected = idsOf(posts);
    EXPECT_EQ(pages, expected);
    // Items the listing holds already are the same objects in the search.
    const auto clipwell = listing(siteCases().front());
    ASSERT_NE(clipwell, nullptr);
    int shared = 0;
    for (const QVMediaItemPtr& item : search->items()) {
        if (const QVMediaItemPtr listed = clipwell->itemForKey(item->itemID())) {
            EXPECT_EQ(listed, item);
            ++shared;
        }
    }
    EXPECT_GT(shared, 0);
    search->searchOperationEnded();
    sRegistry->deleteAggregateForKey(key);
    EXPECT_EQ(sRegistry->aggregateForKey(key), nullptr);
}

TEST_F(EngineEndToEnd, ItemsDownloadAndAnFlvVideoIsConverted)
{
    if (QVExternalTool::ffmpegPath().isEmpty() || QVExternalTool::ffprobePath().isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // A video that arrives as FLV, one that arrives as MP4, and a photo of each photo site.
    std::vector<QVMediaItemPtr> items;
    QVMediaItemPtr flv;
    const auto clipwell = listing(siteCases().at(0));
    ASSERT_NE(clipwell, nullptr);
    for (const QVMediaItemPtr& item : clipwell->items()) {
        if (!flv && item->downloadURL().endsWith(QLatin1String(".flv")))
            flv = item;
    }
    ASSERT_NE(flv, nullptr) << "the Clipwell listing holds an FLV post";
    items.push_back(flv);
    QVMediaItemPtr mp4;
    for (const QVMediaItemPtr& item : clipwell->items()) {
        if (!mp4 && item->downloadURL().endsWith(QLatin1String(".mp4")))
            mp4 = item;
    }
    ASSERT_NE(mp4, nullptr);
    items.push_back(mp4);
    for (std::size_t s = 2; s < siteCases().size(); ++s) {
        const auto photos = listing(siteCases().at(s));
        ASSERT_NE(photos, nullptr);
        for (const QVMediaItemPtr& item : photos->items()) {
            if (!item->downloadURL().isEmpty()) {
                items.push_back(item);
                break;
            }
        }
    }
    ASSERT_EQ(items.size(), 5u);

    for (const QVMediaItemPtr& item : items)
        item->download();
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QVMediaItemPtr& item : items) {
                if (item->state() != QVMediaItem::kDownloaded)
                    return false;
            }
            return true;
        },
        std::chrono::seconds(120)));

    const std::shared_ptr<QVItemHandler> handler = sRegistry->itemHandler();
    for (const QVMediaItemPtr& item : items) {
        const std::string id = item->itemID().toStdString();
        const QString path = item->filePath();
        ASSERT_TRUE(QFileInfo(path).isFile()) << id << " " << path.toStdString();
        const bool photo = item->itemType() == QVMediaItem::kPhotoItem;
        EXPECT_EQ(QFileInfo(path).absolutePath(),
            downloadsFolder(photo ? QStringLiteral("Photos") : QStringLiteral("Videos")))
            << id;
        if (photo) {
            EXPECT_FALSE(QImage(path).isNull()) << id;
        }
        // Downloaded items join their media type's library.
        const std::shared_ptr<QVAggregate> library = handler->defaultAggregateOfTheItemOfType(item->itemType());
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(library->itemForKey(item->itemID()), item) << id;
    }
    // The FLV became an MP4 that ffprobe reads as video; the FLV itself is gone from the videos folder.
    EXPECT_EQ(QFileInfo(flv->filePath()).suffix(), QStringLiteral("mp4"));
    const std::optional<QVExternalTool::MediaInfo> info = QVExternalTool::probe(flv->filePath());
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->hasVideo);
    EXPECT_TRUE(
        QDir(downloadsFolder(QStringLiteral("Videos"))).entryList({ QStringLiteral("*.flv") }, QDir::Files).isEmpty());
    EXPECT_EQ(sRegistry->itemDownloadErrorCount(), 0);
}

TEST_F(EngineEndToEnd, ThumbnailsArriveFromEverySite)
{
    auto grid = std::make_shared<ThumbnailGrid>();
    QList<QVMediaItemPtr> asked;
    for (const SiteCase& site : siteCases()) {
        const auto collection = listing(site);
        ASSERT_NE(collection, nullptr) << site.siteId.toStdString();
        int taken = 0;
        for (const QVMediaItemPtr& item : collection->items()) {
            if (item->thumbnailURL().isEmpty() || item->state() != QVMediaItem::kNotDownloaded)
                continue;
            item->getThumbnailImageForDelegate(grid);
            asked.append(item);
            if (++taken == 4)
                break;
        }
        EXPECT_EQ(taken, 4) << site.siteId.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return grid->received.size() == asked.size(); }, kNetworkWait))
        << grid->received.size() << " of " << asked.size();
    EXPECT_TRUE(grid->onMain);
    for (const QVMediaItemPtr& item : asked) {
        EXPECT_TRUE(item->isActualThumbnailImage()) << item->itemID().toStdString();
        EXPECT_FALSE(item->thumbnailImage().isNull()) << item->itemID().toStdString();
        EXPECT_FALSE(item->getthumbnailFetchingSate()) << item->itemID().toStdString();
    }
}

TEST_F(EngineEndToEnd, ASmartFolderDownloadsWhatItFinds)
{
    if (QVExternalTool::ffmpegPath().isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    auto followUps = std::make_shared<FollowUps>();
    QVSmartAggregate::setFollowUps(followUps);
    const QString text = QStringLiteral("clip of the day");
    sRegistry->requestForAggregateOfType(ask(QVAggregate::kSmartAggregate, QVAggregate::kVideoCategory,
        { { kAggrName, QStringLiteral("Days") }, { C::kSiteId, kClipwell }, { C::kResultCountKey, 4 },
            { R::kFilters,
                QVariantList { QVariantMap {
                    { R::kFilterKey, R::kFilterTitle }, { R::kOptionKey, R::kTextOption }, { R::kValueKey, text } } } },
            { R::kFilterSelectionKey, 0 }, { R::kTransferOptionKey, 0 },
            { R::kActions, QVariantList { QVariantMap { { R::kActionKey, R::kActionCreateSlideshow } } } } }));
    ASSERT_EQ(mRequester->answers.size(), 1) << "a smart folder is answered before the request returns";
    const auto smart
        = std::dynamic_pointer_cast<QVSmartAggregate>(sRegistry->aggregateForKey(mRequester->answers.first()));
    ASSERT_NE(smart, nullptr);
    ASSERT_EQ(smart->scheduledDownloadState(), QVScheduleHelper::kScheduled);

    smart->startDownload();
    ASSERT_TRUE(waitUntil([&] { return smart->scheduledDownloadState() == QVScheduleHelper::kDownloadComplete; },
        std::chrono::seconds(120)));
    QCoreApplication::processEvents();
    const QStringList expected = idsOf(qvsim::ClipwellSite().search(text).mid(0, 4));
    ASSERT_GE(expected.size(), 3);
    EXPECT_EQ(smart->keyArray(), expected);
    const std::shared_ptr<QVAggregate> videos
        = sRegistry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kVideoItem);
    for (const QVMediaItemPtr& item : smart->items()) {
        const std::string id = item->itemID().toStdString();
        EXPECT_EQ(item->state(), QVMediaItem::kDownloaded) << id;
        EXPECT_TRUE(QFileInfo(item->filePath()).isFile()) << id;
        // Posts offered as FLV and another format come as the other; an FLV alone is converted.
        EXPECT_NE(QFileInfo(item->filePath()).suffix(), QStringLiteral("flv")) << id;
        EXPECT_EQ(videos->itemForKey(item->itemID()), item) << id;
    }
    EXPECT_EQ(followUps->slideshows.load(), 1);
    EXPECT_EQ(followUps->lastCount.load(), expected.size());
    QVSmartAggregate::setFollowUps(nullptr);
}

TEST_F(EngineEndToEnd, TheLibrarySavedLoadsIntoAFreshRegistryAsItWas)
{
    // At least an account listing (kept with its account) and a downloaded photo (kept in its library).
    const SiteCase& albumora = siteCases().at(2);
    const auto account = listing(albumora);
    ASSERT_NE(account, nullptr);
    ASSERT_EQ(account->storePasswordInKeyChain(), KeyChainCreator::kSuccess);
    const std::shared_ptr<QVAggregate> photos
        = sRegistry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem);
    ASSERT_NE(photos, nullptr);
    if (photos->count() == 0) {
        const QVMediaItemPtr photo = account->objectAtIndex(0);
        ASSERT_NE(photo, nullptr);
        photo->download();
        ASSERT_TRUE(waitUntil([&] { return photo->state() == QVMediaItem::kDownloaded; }, kNetworkWait));
    }

    const QString folder = sFolder->filePath(QStringLiteral("User Data"));
    sRegistry->setUserDataStore(std::make_shared<QVUserDataFile>(folder));
    {
        QVSaveDataConversion adapter;
        ASSERT_EQ(sRegistry->serializeWithObjectToTemp(adapter, false), 0);
    }
    QFile saved(folder + QLatin1Char('/') + kSaveFileName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_FALSE(bytes.contains(albumora.password.toUtf8())) << "a password reached the file";

    // What must come back: every kept collection with its kept items, in order.
    QMap<QString, QString> expected;
    for (const std::shared_ptr<QVAggregate>& aggregate : sRegistry->aggregateList()) {
        if (!QVUserDataFile::isAggregateSaved(*aggregate))
            continue;
        QStringList lines { QString::number(aggregate->aggregateType()),
            QString::number(aggregate->aggregateCategoryType()), aggregate->aggregateName(), aggregate->siteKey() };
        for (const QVMediaItemPtr& item : aggregate->items()) {
            if (QVUserDataFile::isItemSavedInAggregateOfType(*item, aggregate->aggregateType()))
                lines.append(describeItem(*item));
        }
        expected.insert(aggregate->aggregateKey(), lines.join(QLatin1Char('\n')));
    }
    ASSERT_TRUE(expected.contains(albumora.key));
    ASSERT_TRUE(expected.contains(photos->aggregateKey()));

    // A fresh registry, as the program makes at its next start, loads the file.
    QVAggregateController::Options options;
    options.siteList = sManager->getSiteList();
    options.siteOrder = QVariantMap {};
    options.userDataStore = std::make_shared<QVUserDataFile>(folder);
    const std::shared_ptr<QVAggregateController> fresh = QVAggregateController::create(options);
    fresh->install();
    {
        QVSaveDataConversion adapter;
        fresh->deserializeWithObject(adapter);
    }
    QMap<QString, QString> loaded;
    for (const std::shared_ptr<QVAggregate>& aggregate : fresh->aggregateList()) {
        QStringList lines { QString::number(aggregate->aggregateType()),
            QString::number(aggregate->aggregateCategoryType()), aggregate->aggregateName(), aggregate->siteKey() };
        for (const QVMediaItemPtr& item : aggregate->items())
            lines.append(describeItem(*item));
        loaded.insert(aggregate->aggregateKey(), lines.join(QLatin1Char('\n')));
    }
    EXPECT_EQ(loaded.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(loaded.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(fresh->aggregateFactory().aggregateKeyCount(), sRegistry->aggregateFactory().aggregateKeyCount());

    // The account's password comes from the keychain, and the downloaded files are where the items say.
    const auto reloaded = std::dynamic_pointer_cast<QVCustomAggregate>(fresh->aggregateForKey(albumora.key));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->userName(), albumora.user);
    EXPECT_EQ(reloaded->readPasswordFromKeyChain(), KeyChainCreator::kSuccess);
    EXPECT_EQ(reloaded->userPassword(), albumora.password);
    for (const QVMediaItemPtr& item :
        fresh->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem)->items())
        EXPECT_TRUE(QFileInfo(item->filePath()).isFile()) << item->itemID().toStdString();

    fresh->uninstall();
    fresh->waitForThumbnailPasses();
    sRegistry->install();
    sRegistry->setUserDataStore(nullptr);
}

} // namespace
