/*
 * Builds the fakes, recorders and fixture that the registry tests run on. A test sends a request
 * through the fixture, the registry makes the collection with the makers installed in SetUp(), and
 * the recorders keep what came back. Fake site collections register when a test delivers a batch,
 * smart ones during initialisation.
 */
#include "registry/RegistryTestKit.h"

#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"
#include "platform/MainThread.h"

#include <thread>

namespace qvtest {

void RecordingDelegate::aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate)
{
    // The two lists grow together, so onMainThread.at(i) tells how answers.at(i) arrived.
    answers.push_back(aggregate);
    onMainThread.push_back(MainThread::isMainThread());
}

void FakeSiteAggregate::initWithInfo(const QVariantMap& info)
{
    setInfo(info);
    // Only this path fills the credentials: a collection given its info by setInfo() alone keeps
    // both empty.
    user = info.value(QVContract::kUserName).toString();
    password = info.value(QVContract::kUserPassword).toString();
}

void FakeSiteAggregate::deliverBatchFromWorker(const QList<QVMediaItemPtr>& items)
{
    std::thread worker([this, items] {
        const QString key = aggregateKey();
        for (const QVMediaItemPtr& item : items) {
            addItem(item);
            item->addParentAggregateWithKey(key);
        }
        // Set before registering, so whoever looks at the collection because of the registration
        // finds isItemsObtained() already true.
        obtained.store(true);
        registerWithRegistry();
    });
    // The caller is blocked until the batch is in, so nothing queued to its thread can run before
    // this returns; tests wait for the answer afterwards.
    worker.join();
}

void FakeSmartAggregate::initWithInfo(const QVariantMap& info)
{
    FakeSiteAggregate::initWithInfo(info);
    // The schedule is set first, so the collection is already scheduled when the registry receives
    // it.
    state = kScheduleScheduled;
    registerWithRegistry();
}

int FakeUserDataStore::serializeWithObjectToTemp(QVAggregateController&, QVSaveDataConversion&, bool alternate)
{
    // Runs before the write is recorded: a test that holds a save here still sees the old count in
    // saves.
    if (onWrite)
        onWrite();
    writtenFiles.append(QVAggregateController::saveFilePath(alternate).section(QLatin1Char('/'), -1));
    ++saves;
    return result;
}

void FakeUserDataStore::deserializeWithObject(QVAggregateController& registry, QVSaveDataConversion&)
{
    ++loads;
    // With no option bit set, no predefined collection counts as present, so the registry makes
    // all four.
    registry.createPredefinedAggregatesWithOption(0);
}

Notifications::Notifications()
{
    mToken = NotificationCenter::defaultCenter().addObserver({}, {}, [this](const QVNotification& notification) {
        std::lock_guard lock(mLock);
        mPosted.push_back(notification);
    });
}

Notifications::~Notifications()
{
    // The observer captures this, so it must not outlive the object.
    NotificationCenter::defaultCenter().removeObserver(mToken);
}

int Notifications::countOf(const QString& name) const
{
    std::lock_guard lock(mLock);
    int count = 0;
    for (const QVNotification& notification : mPosted)
        count += notification.name == name ? 1 : 0;
    return count;
}

QVNotification Notifications::last(const QString& name) const
{
    std::lock_guard lock(mLock);
    for (auto it = mPosted.crbegin(); it != mPosted.crend(); ++it) {
        if (it->name == name)
            return *it;
    }
    return {};
}

QVMediaItemPtr makeItem(const QString& itemID, int type, int state)
{
    QVMediaItemPtr item = type == QVMediaItem::kPhotoItem
        ? std::make_shared<QVMediaItem>()
        : std::static_pointer_cast<QVMediaItem>(std::make_shared<QVVideoItem>());
    item->setItemID(itemID);
    item->setTitle(itemID);
    item->setItemType(type);
    item->setState(state);
    return item;
}

void RegistryTest::SetUp()
{
    ASSERT_TRUE(thumbnails.isValid());
    registry = QVAggregateController::create(options());
    registry->install();
    QVAggregateFactory& factory = registry->aggregateFactory();
    factory.setMakerForType(QVAggregate::kSiteListingAggregate, [] { return std::make_shared<FakeSiteAggregate>(); });
    factory.setMakerForType(QVAggregate::kSiteSearchAggregate, [] { return std::make_shared<FakeSiteAggregate>(); });
    factory.setMakerForType(QVAggregate::kSmartAggregate, [] { return std::make_shared<FakeSmartAggregate>(); });
}

QVAggregateController::Options RegistryTest::options()
{
    QVAggregateController::Options result;
    const auto site = [](const char* id, const char* name, int type, bool titleFilter) {
        const QString siteId = QString::fromLatin1(id);
        return QVariantMap { { QVContract::kSiteCapability,
                                 QVariantMap { { QVContract::kSiteId, siteId },
                                     { QVContract::kSiteName, QString::fromLatin1(name) },
                                     { QVContract::kSiteType, type } } },
            { QVContract::kSearchCapability, QVariantMap { { QVContract::kTitleFilter, titleFilter } } },
            { QVContract::kUserInputRequired, true } };
    };
    result.siteList = QVariantMap { { QStringLiteral("http://photos.example"),
                                        site("http://photos.example", "Photos Site", 1, true) },
        { QStringLiteral("http://videos.example"), site("http://videos.example", "Videos Site", 0, false) } };
    result.siteOrder = QVariantMap { { QStringLiteral("http://videos.example"), 1 } };
    result.clock = [this] { return now; };
    result.userDataStore = store;
    const QString folder = thumbnails.path();
    // The path is copied as a string. The call is counted before the hook, so a test holding a
    // pass there sees it counted already.
    result.thumbnailsStoragePath = [this, folder] {
        ++storageCalls;
        if (onStorageCall)
            onStorageCall();
        return folder;
    };
    return result;
}

void RegistryTest::TearDown()
{
    // The storage callback uses the fixture's members, so running passes have to end while those
    // still exist.
    registry->waitForThumbnailPasses();
    registry->uninstall();
}

QVAggregateRequest RegistryTest::request(int type, int category, const QString& name)
{
    // A new dictionary each time, because the registry writes the generated key into it.
    auto info = std::make_shared<QVariantMap>();
    info->insert(kAggrType, type);
    info->insert(kAggrCategory, category);
    info->insert(kAggrName, name.isEmpty() ? QStringLiteral("Collection") : name);
    info->insert(kAggrDelegate, QVAggregateController::requestDelegate(delegate));
    return info;
}

std::shared_ptr<QVAggregate> RegistryTest::make(int type, int category, const QString& name)
{
    const QVAggregateRequest info = request(type, category, name);
    registry->requestForAggregateOfType(info);
    // Looked up after the request, which fills in the key. The result is null for a site type,
    // which registers only with its first batch.
    return registry->aggregateForKey(info->value(kAggrKey).toString());
}

} // namespace qvtest
