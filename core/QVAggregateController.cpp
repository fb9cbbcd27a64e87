/*
 * Keeps the program's collections by key, answers requests to make them, and sees that changes
 * reach the user's data file. A request either finds a registered collection, or goes to the
 * factory; the new collection then comes back through controllerDidReceiveAggregate, is added on
 * the main thread and is announced to the request's delegate. Changes are counted, and a timer or
 * a direct check on the main thread turns the count into a background write. Rules about items and
 * their parents are passed to the item handler. The list, the pending request, the names and other
 * fields have separate locks, and worker threads are joined before the registry ends.
 */
#include "core/QVAggregateController.h"

#include "core/QVAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVItemHandlerInterface.h"
#include "core/QVMediaItem.h"
#include "core/QVPluginManager.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVScheduledAggregateInterface.h"
#include "core/QVSiteAggregateInterface.h"
#include "core/QVThumbnailsManager.h"
#include "core/QVUserDataFile.h"
#include "core/QVUserDataStore.h"
#include "core/contract/QVPluginContract.h"
#include "platform/AppPaths.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/Teardown.h"
#include "platform/TextValue.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace C = QVContract;

namespace {

const QString kSiteInformationPref = QStringLiteral("SiteInformation");
const QString kDownloadLocationPref = QStringLiteral("DownloadLocation");
// Marks a site in the stored preferences as switched on. A site without it, or with a false value,
// is left out of the lists built from the preferences.
const QString kCheckboxState = QStringLiteral("checkboxstate");
// Added to a site's dictionary just before sorting, and read back by sortArray. A site missing
// from mSiteOrder gets no such entry, which is how sortArray knows to put it last.
const QString kSiteOrderKey = QStringLiteral("SiteOrder");
const QString kSelectedViewTag = QStringLiteral("SelectedViewTag");
const QString kListVerticalValue = QStringLiteral("ListVerticalValue");
const QString kThumbnailVerticalValue = QStringLiteral("ThumbnailVerticalValue");

bool isDefaultLibrary(const std::shared_ptr<QVAggregate>& aggregate)
{
    return aggregate && aggregate->aggregateType() == QVAggregate::kDefaultAggregate;
}

// Null when the collection is null or does not offer the site interface, so callers must test the
// result. The pointer owns nothing and is good just as long as the caller holds the collection.
QVSiteAggregateInterface* siteInterface(const std::shared_ptr<QVAggregate>& aggregate)
{
    return dynamic_cast<QVSiteAggregateInterface*>(aggregate.get());
}

QVScheduledAggregateInterface* scheduleInterface(const std::shared_ptr<QVAggregate>& aggregate)
{
    return dynamic_cast<QVScheduledAggregateInterface*>(aggregate.get());
}

// A folder that exists (made when missing).
bool ensureFolder(const QString& path)
{
    return !path.isEmpty() && (QFileInfo(path).isDir() || QDir().mkpath(path));
}

} // namespace

// ---- making and installing ----

std::shared_ptr<QVAggregateController> QVAggregateController::sharedAggregateController()
{
    // Made once under the compiler's own lock, whatever thread asks first. The holder is never freed: the
    // registry ends in the program's teardown, before the plug-in manager it was made after.
    static auto* const shared = new SharedSlot<QVAggregateController>();
    // The flag is spent after the first call, so a call made after the teardown does not build a
    // second registry. It gets the null that the teardown put in the slot.
    static std::once_flag made;
    std::call_once(made, [] {
        std::shared_ptr<QVAggregateController> registry = create();
        // The program's registry saves to and loads from the user's data file.
        QVUserDataFile::installIn(*registry);
        // Installed before the slot is filled, so whoever gets the registry from here finds the
        // lookup interfaces already pointing at it.
        registry->install();
        shared->set(std::move(registry));
        Teardown::add([] {
            if (const std::shared_ptr<QVAggregateController> ending = shared->get()) {
                ending->uninstall();
                shared->set(nullptr);
            }
        });
    });
    return shared->get();
}

// Construction takes two steps because weak_from_this() gives nothing until a shared_ptr holds the
// object. start() needs that weak pointer for the rename observer, so it cannot run inside the
// constructor.
std::shared_ptr<QVAggregateController> QVAggregateController::create(Options options)
{
    std::shared_ptr<QVAggregateController> registry(new QVAggregateController(std::move(options)));
    registry->start();
    return registry;
}

// Each option that is given replaces a program-wide source: the plug-in manager's site list, the
// site order file, the steady clock, the settle delay. A registry can thus be made with its own
// sites and its own time.
QVAggregateController::QVAggregateController(Options options)
    : mThumbnailsManager(std::make_shared<QVThumbnailsManager>())
    , mSitesCapability(options.siteList ? *options.siteList : QVPluginManager::sharedPluginManager().getSiteList())
    , mSiteOrder(options.siteOrder
              ? *options.siteOrder
              : PropertyList::readFile(AppPaths::pluginsDir() + QStringLiteral("/PluginSupport/QVSiteOrder.plist"))
                    .value.toMap())
    , mClock(options.clock ? std::move(options.clock) : Clock([] { return std::chrono::steady_clock::now(); }))
    , mThumbnailsStoragePath(std::move(options.thumbnailsStoragePath))
    , mAutoSaveSettleDelay(options.autoSaveSettleDelay ? *options.autoSaveSettleDelay : kAutoSaveSettleDelay)
{
    mUserDataStore = std::move(options.userDataStore);
    // Needs mClock to be set already. Starting from the present gives the retry delay in
    // autoSaveIfDue a sensible base before the first write.
    mTimeOfSaving = mClock();
    const QVariant sites = UserDefaults::standardUserDefaults().value(kSiteInformationPref);
    // A preference of another type is ignored here and the cached list stays empty.
    // getSiteListForDisplay reads the preference again and replaces the cache.
    if (sites.typeId() == QMetaType::QVariantList)
        mSiteListFromPreferences = sites.toList();
}

void QVAggregateController::start()
{
    // The membership rules reach collections through this registry; they live as long as it does.
    mItemHandler = std::make_shared<QVItemHandler>(this);
    // The observer holds the registry weakly. A strong pointer would keep the registry alive
    // through its own observer, and the destructor that removes the observer would never run.
    const std::weak_ptr<QVAggregateController> weak = weak_from_this();
    mRenameObserver = NotificationCenter::defaultCenter().addObserver(
        kQVAggregateTitleDidChangeNotification, {}, [weak](const QVNotification& notification) {
            if (const std::shared_ptr<QVAggregateController> self = weak.lock())
                self->renameAggregateTitle(notification);
        });
}

QVAggregateController::~QVAggregateController()
{
    // The observer goes first so that no rename starts during the teardown. Both kinds of worker
    // threads use this object through a plain pointer, so they must be joined before any member is
    // destroyed.
    NotificationCenter::defaultCenter().removeObserver(mRenameObserver);
    waitForAutoSaves();
    waitForThumbnailPasses();
    // The collections end first, while everything their items may touch is whole.
    QMap<QString, std::shared_ptr<QVAggregate>> collections;
    {
        // The map is swapped out under the lock and emptied after it. Ending a collection can end
        // its items, and whatever they call then may look up a collection, which takes this same
        // lock.
        std::unique_lock lock(mAggregateListLock);
        collections.swap(mAggregateList);
    }
    collections.clear();
}

void QVAggregateController::install()
{
    const std::shared_ptr<QVAggregateController> self = shared_from_this();
    QVAggregateRegistryInterface::setAggregateRegistry(self);
    QVRegistryLookupInterface::setRegistry(self);
    QVItemHandlerInterface::setItemHandler(mItemHandler);
}

// Each slot is cleared just when it still holds this registry or its handler. If another registry
// was installed in the meantime, ending this one leaves the newer one in place.
void QVAggregateController::uninstall()
{
    if (QVAggregateRegistryInterface::aggregateRegistry().get() == this)
        QVAggregateRegistryInterface::setAggregateRegistry(nullptr);
    if (QVRegistryLookupInterface::registry().get() == this)
        QVRegistryLookupInterface::setRegistry(nullptr);
    if (QVItemHandlerInterface::itemHandler() == mItemHandler)
        QVItemHandlerInterface::setItemHandler(nullptr);
}

// The value carries a plain pointer to the registry and does not keep it alive. It serves as the
// sender of the notifications posted here.
QVariant QVAggregateController::registryObject()
{
    return QVariant::fromValue(this);
}

void QVAggregateController::post(const QString& name, const QVariantMap& userInfo)
{
    NotificationCenter::defaultCenter().post(name, registryObject(), userInfo);
}

// ---- request dictionaries ----

QVariant QVAggregateController::requestDelegate(const std::shared_ptr<QVAggregateCreationResponse>& delegate)
{
    // The request stays in mRequestDict after it is answered, so a strong pointer would keep the
    // requester alive for as long as the request is pending. When the requester is gone, the lock
    // fails and nobody is called.
    return QVariant::fromValue(std::weak_ptr<QVAggregateCreationResponse>(delegate));
}

QVariant QVAggregateController::requestDelegate(QObject* delegate)
{
    return QVariant::fromValue(QPointer<QObject>(delegate));
}

// Accepts three forms of delegate: a weak pointer, a shared pointer and a guarded QObject. Gives
// null when the entry is missing, has another type, or names an object that has ended.
std::shared_ptr<QVAggregateCreationResponse> QVAggregateController::delegateOfRequest(const QVariantMap& request)
{
    const QVariant value = request.value(kAggrDelegate);
    if (value.canConvert<std::weak_ptr<QVAggregateCreationResponse>>())
        return value.value<std::weak_ptr<QVAggregateCreationResponse>>().lock();
    if (value.canConvert<std::shared_ptr<QVAggregateCreationResponse>>())
        return value.value<std::shared_ptr<QVAggregateCreationResponse>>();
    if (value.canConvert<QPointer<QObject>>()) {
        // The view lives on the main thread, where the answer goes; the pointer owns nothing.
        const QPointer<QObject> object = value.value<QPointer<QObject>>();
        // Built on an empty owner, this shared_ptr points at the view but has no control over its
        // life and deletes nothing. It must be used at once on the main thread and not be stored.
        if (auto* response = dynamic_cast<QVAggregateCreationResponse*>(object.data()))
            return std::shared_ptr<QVAggregateCreationResponse>(std::shared_ptr<void>(), response);
    }
    return nullptr;
}

// ---- creation and lookup ----

std::shared_ptr<QVAggregate> QVAggregateController::requestForAggregateOfType(const QVAggregateRequest& request)
{
    if (!request)
        return nullptr;
    {
        // The shared dictionary itself is kept, not a copy. That is why a key the factory writes
        // into it later is visible to receiveAggregate.
        std::lock_guard lock(mRequestLock);
        mRequestDict = request;
    }
    // A request with a known key gets its collection as the return value, and its delegate is not
    // called from here. With an unknown key or none, the return value is null even if the
    // collection is made at once, and the requester hears through the delegate.
    const QString key = request->value(kAggrKey).toString();
    if (!key.isEmpty()) {
        if (std::shared_ptr<QVAggregate> existing = aggregateForKey(key)) {
            if (existing->aggregateType() == QVAggregate::kSiteListingAggregate) {
                QVSiteAggregateInterface* const site = siteInterface(existing);
                // Asking again for an account listing that has not yet got its items starts the
                // fetch with the new request. Once the items are there, the collection is returned
                // as it stands.
                if (site && !site->isItemsObtained())
                    site->getMediaListFromInfo(*request);
            }
            return existing;
        }
    }
    // The factory writes a generated key into the requester's own dictionary before the collection registers,
    // so the answer below finds the request by that key.
    mAggregateFactory.createAggregateOfType(*request);
    return nullptr;
}

// On the main thread the collection is registered by the time this returns. From a worker thread
// it is registered later, so the caller must not expect aggregateForKey to find it yet.
void QVAggregateController::controllerDidReceiveAggregate(const std::shared_ptr<QVAggregate>& aggregate)
{
    if (!aggregate)
        return;
    if (MainThread::isMainThread()) {
        receiveAggregate(aggregate);
        return;
    }
    didCreateAggregate(aggregate);
}

void QVAggregateController::didCreateAggregate(const std::shared_ptr<QVAggregate>& aggregate)
{
    if (!aggregate)
        return;
    const std::weak_ptr<QVAggregateController> weak = weak_from_this();
    // The closure holds the collection strongly, so it lives until the main thread gets to it, and
    // the registry weakly, so a registry that has ended in the meantime is skipped.
    MainThread::post([weak, aggregate] {
        if (const std::shared_ptr<QVAggregateController> self = weak.lock())
            self->receiveAggregate(aggregate);
    });
}

void QVAggregateController::receiveAggregate(const std::shared_ptr<QVAggregate>& aggregate)
{
    const QString key = aggregate->aggregateKey();
    // Site collections arrive here again with each batch. This test keeps the repeats from being
    // added, counted as a name or counted as a change a second time; they go straight on to the
    // answer below.
    if (!aggregateForKey(key)) {
        addAggregate(aggregate);
        const int type = aggregate->aggregateType();
        // Search results do not count as a change to the user's data, and a site listing counts
        // just when it carries a user name. Other types always count.
        bool counts = type != QVAggregate::kSiteSearchAggregate;
        if (type == QVAggregate::kSiteListingAggregate) {
            // Only an account listing is kept in the user's data.
            const QVSiteAggregateInterface* const site = siteInterface(aggregate);
            counts = site && !site->userName().isEmpty();
        }
        if (counts) {
            incrementAutoSaveCount();
            // What the person made is saved at once; the program's own collections (the libraries, the Trash,
            // the favourites, made at load; the downloading collection, whose download's end saves) wait.
            if (type == QVAggregate::kSiteListingAggregate || type == QVAggregate::kSmartAggregate
                || type == QVAggregate::kSlideShowAggregate || type == QVAggregate::kUserAggregate
                || type == QVAggregate::kBurnAggregate)
                saveSoon();
        }
    }

    // The pointer is copied under the lock and the delegate is called without it, because the
    // delegate may make a new request from its answer and that takes the same lock.
    QVAggregateRequest pending;
    {
        std::lock_guard lock(mRequestLock);
        pending = mRequestDict;
    }
    // The request stays pending: a site collection registers again with each batch, and its requester hears of
    // every one.
    if (!pending || key.isEmpty() || pending->value(kAggrKey).toString() != key)
        return;
    const std::shared_ptr<QVAggregateCreationResponse> delegate = delegateOfRequest(*pending);
    if (delegate)
        delegate->aggregateDidCreate(aggregate);
    // The item handler can be told apart by address because delegateOfRequest returns the very
    // object stored in the request. The check comes after the answer, so the handler has its
    // collection before the older request is put back.
    if (delegate && delegate.get() == static_cast<QVAggregateCreationResponse*>(mItemHandler.get())) {
        // The downloading collection was made in the middle of someone else's request: that one is pending again.
        std::lock_guard lock(mRequestLock);
        // Example: request A is pending when the downloading collection is asked for with request
        // B. A is kept in mHelpPrev, B takes its place, and once B is answered A is pending again,
        // so later batches for A still find their requester.
        if (mHelpPrev != mRequestDict)
            mRequestDict = mHelpPrev;
        mHelpPrev.reset();
    }
}

// Ignores a collection without a key. Besides entering the map, it records the key under the
// collection's role, if it has one, so that the item handler can find it by role, and counts its
// name for the naming of later collections.
void QVAggregateController::addAggregate(const std::shared_ptr<QVAggregate>& aggregate)
{
    if (!aggregate)
        return;
    const QString key = aggregate->aggregateKey();
    if (key.isEmpty())
        return;
    {
        std::unique_lock lock(mAggregateListLock);
        mAggregateList.insert(key, aggregate);
    }
    if (const QString role = QVItemHandler::roleKeyForAggregate(*aggregate); !role.isEmpty())
        mItemHandler->addAggregateKeyForKey(key, role);
    updateNamesDictionaryForAggregateWithOption(aggregate, kAddName);
}

void QVAggregateController::resetTheRequestDict()
{
    std::lock_guard lock(mRequestLock);
    mRequestDict.reset();
}

QVAggregateRequest QVAggregateController::pendingRequest() const
{
    std::lock_guard lock(mRequestLock);
    return mRequestDict;
}

// Makes the downloading collection with these items, through the same path as a request from a
// view. The request has no key yet; the factory supplies it. The item handler is named as
// delegate, which is the sign for receiveAggregate to bring the interrupted request back.
void QVAggregateController::createDownloadingAggregateWithItem(const QList<std::shared_ptr<QVMediaItem>>& items)
{
    {
        std::lock_guard lock(mRequestLock);
        // Saves the interrupted request before requestForAggregateOfType overwrites it. When both
        // are already the same there is nothing to save.
        if (mHelpPrev != mRequestDict)
            mHelpPrev = mRequestDict;
    }
    auto request = std::make_shared<QVariantMap>();
    request->insert(kAggrItemList, QVAggregate::variantFromItems(items));
    request->insert(kAggrType, QVAggregate::kDownloadingAggregate);
    request->insert(kAggrCategory, QVAggregate::kMixedCategory);
    request->insert(kAggrName, Localization::string(QStringLiteral("Downloding")));
    request->insert(
        kAggrDelegate, requestDelegate(std::static_pointer_cast<QVAggregateCreationResponse>(mItemHandler)));
    requestForAggregateOfType(request);
}

std::shared_ptr<QVAggregate> QVAggregateController::aggregateForKey(const QString& key) const
{
    std::shared_lock lock(mAggregateListLock);
    return mAggregateList.value(key);
}

// An unknown key does nothing. This just takes the collection out of the map; the items, the names
// and the save count are the work of deleteAggregateForKey.
void QVAggregateController::removeAggregateForKey(const QString& key)
{
    std::shared_ptr<QVAggregate> removed; // released after the lock
    // Locals are destroyed in reverse order, so the lock, declared after the pointer, is let go
    // before a last reference can end the collection. Swapping the two declarations would end it
    // inside the lock.
    std::unique_lock lock(mAggregateListLock);
    removed = mAggregateList.take(key);
}

// A snapshot that holds the collections strongly. Callers can walk it without the lock, even while
// another thread adds or removes collections.
QList<std::shared_ptr<QVAggregate>> QVAggregateController::aggregateList() const
{
    std::shared_lock lock(mAggregateListLock);
    return mAggregateList.values();
}

QStringList QVAggregateController::getListOfAggregateKeys() const
{
    std::shared_lock lock(mAggregateListLock);
    return mAggregateList.keys();
}

// The registry names itself as delegate, and a caller can put another in its place. The weak form
// matters here: the registry may hold this request as the pending one, and a strong pointer back
// would keep it alive for good.
QVAggregateRequest QVAggregateController::createRequestDictionaryForAggregateTypeCategoryTypeAggregateName(
    int type, int category, const QString& name)
{
    auto request = std::make_shared<QVariantMap>();
    request->insert(kAggrName, name);
    request->insert(kAggrType, type);
    request->insert(kAggrCategory, category);
    request->insert(
        kAggrDelegate, requestDelegate(std::static_pointer_cast<QVAggregateCreationResponse>(shared_from_this())));
    return request;
}

// Goes straight to the factory and leaves mRequestDict alone, so a request that is pending while
// the program's own collections are made is not replaced. The name is looked up in the user's
// language.
std::shared_ptr<QVAggregate> QVAggregateController::createPredefined(int type, int category, const QString& nameKey)
{
    const QVAggregateRequest request = createRequestDictionaryForAggregateTypeCategoryTypeAggregateName(
        type, category, Localization::string(nameKey));
    return mAggregateFactory.createAggregateOfType(*request);
}

void QVAggregateController::initiateCreationOfTrashAggregate()
{
    createPredefined(QVAggregate::kTrashAggregate, QVAggregate::kMixedCategory, QStringLiteral("Trash"));
}

void QVAggregateController::initiateCreationOfDefaultPhotoAggregate()
{
    createPredefined(QVAggregate::kDefaultAggregate, QVAggregate::kPhotoCategory, QStringLiteral("All_Photos"));
}

void QVAggregateController::initiateCreationOfDefaultVideoAggregate()
{
    createPredefined(QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, QStringLiteral("All_Videos"));
}

void QVAggregateController::initiateCreationOfFavoriteAggregate()
{
    createPredefined(QVAggregate::kFavoriteAggregate, QVAggregate::kMixedCategory, QStringLiteral("Favorite"));
}

// Nothing is left to do when the registry is its own delegate, since receiveAggregate has already
// added the collection before it calls this.
void QVAggregateController::aggregateDidCreate(const std::shared_ptr<QVAggregate>&) { }

// ---- site information ----

QVariantMap QVAggregateController::siteCapability(const QString& siteId) const
{
    // An unknown site, or one without this entry, gives an empty map, because a missing value
    // converts to one at each step. The other lookups by site below rest on the same behaviour.
    return mSitesCapability.value(siteId).toMap().value(C::kSiteCapability).toMap();
}

QVariantMap QVAggregateController::searchCapabilitiesForSiteWithKey(const QString& siteId) const
{
    return mSitesCapability.value(siteId).toMap().value(C::kSearchCapability).toMap();
}

QVariant QVAggregateController::mediaListingRequirementsForSiteWithKey(const QString& siteId) const
{
    return mSitesCapability.value(siteId).toMap().value(C::kUserInputRequired);
}

QVariant QVAggregateController::infoSupportedBySiteWithKey(const QString& siteId) const
{
    return mSitesCapability.value(siteId).toMap().value(C::kMediaInfoSupported);
}

QString QVAggregateController::siteTitleOfSiteWithKey(const QString& siteId) const
{
    return siteCapability(siteId).value(C::kSiteName).toString();
}

// Appends to the caller's list and then sorts the whole of it, including entries that were there
// before. The sites come from the plug-ins, whether or not the person has switched them on.
void QVAggregateController::getDiscoveredSiteList(QVariantList& sites) const
{
    for (auto it = mSitesCapability.cbegin(); it != mSitesCapability.cend(); ++it) {
        QVariantMap capability = it.value().toMap().value(C::kSiteCapability).toMap();
        if (mSiteOrder.contains(it.key()))
            capability.insert(kSiteOrderKey, mSiteOrder.value(it.key()));
        sites.append(capability);
    }
    sortArray(sites);
}

// Lists the switched-on sites that still have a plug-in, in the order of the preferences. It also
// refreshes mSiteListFromPreferences, the copy that getInfoOfSitesForType works from, so a change
// of the preferences reaches that method after this call.
void QVAggregateController::getSiteListForDisplay(QVariantList& sites)
{
    const QVariantList preferences = UserDefaults::standardUserDefaults().value(kSiteInformationPref).toList();
    {
        std::lock_guard lock(mFieldsLock);
        mSiteListFromPreferences = preferences;
    }
    for (const QVariant& entry : preferences) {
        const QVariantMap site = entry.toMap();
        const QString siteId = site.value(C::kSiteId).toString();
        if (site.value(kCheckboxState).toBool() && mSitesCapability.contains(siteId))
            sites.append(siteCapability(siteId));
    }
}

void QVAggregateController::getInfoOfSitesForType(QVariantList& sites, int siteType) const
{
    QVariantList preferences;
    {
        std::lock_guard lock(mFieldsLock);
        // Copied under the lock so that the walk below is not disturbed when getSiteListForDisplay
        // replaces the list.
        preferences = mSiteListFromPreferences;
    }
    for (const QVariant& entry : std::as_const(preferences)) {
        const QVariantMap site = entry.toMap();
        const QString siteId = site.value(C::kSiteId).toString();
        if (!site.value(kCheckboxState).toBool() || !mSitesCapability.contains(siteId))
            continue;
        const QVariantMap capability = siteCapability(siteId);
        if (TextValue::intValue(capability.value(C::kSiteType)) != siteType)
            continue;
        QVariantMap info { { C::kSiteName, capability.value(C::kSiteName) },
            { C::kSiteId, capability.value(C::kSiteId) }, { C::kSiteType, capability.value(C::kSiteType) },
            { C::kSearchCapability, searchCapabilitiesForSiteWithKey(siteId) } };
        if (mSiteOrder.contains(siteId))
            info.insert(kSiteOrderKey, mSiteOrder.value(siteId));
        sites.append(info);
    }
    sortArray(sites);
}

// Sites with an order come first, by number, and those without follow in the order they had. For
// example orders 2, none, 1 become 1, 2, none.
void QVAggregateController::sortArray(QVariantList& sites)
{
    std::stable_sort(sites.begin(), sites.end(), [](const QVariant& a, const QVariant& b) {
        const QVariant orderA = a.toMap().value(kSiteOrderKey);
        const QVariant orderB = b.toMap().value(kSiteOrderKey);
        // Two sites without an order must compare as equal, with false both ways round. Answering
        // true for both would break the strict ordering that std::stable_sort requires.
        if (!orderA.isValid() || !orderB.isValid())
            return orderA.isValid() && !orderB.isValid();
        return orderA.toDouble() < orderB.toDouble();
    });
}

// True when at least one switched-on site of this type can filter by title. With no such site the
// answer is false.
bool QVAggregateController::shouldCreateSmartCollectionForMediaOfType(int siteType) const
{
    QVariantList sites;
    getInfoOfSitesForType(sites, siteType);
    return std::any_of(sites.cbegin(), sites.cend(), [](const QVariant& site) {
        return site.toMap().value(C::kSearchCapability).toMap().value(C::kTitleFilter).toBool();
    });
}

// True when the given site is itself switched on, has a plug-in and is of this type. Sites that
// have been switched off therefore answer false.
bool QVAggregateController::shouldEditSmartCollectionForSiteOfType(const QString& siteId, int siteType) const
{
    QVariantList sites;
    getInfoOfSitesForType(sites, siteType);
    return std::any_of(sites.cbegin(), sites.cend(),
        [&siteId](const QVariant& site) { return site.toMap().value(C::kSiteId).toString() == siteId; });
}

// ---- collections for views ----

void QVAggregateController::getAggregateListWithInfo(QVariantList& list) const
{
    QStringList keys = getListOfAggregateKeys();
    std::stable_sort(keys.begin(), keys.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& key : std::as_const(keys)) {
        const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(key);
        // The keys are a snapshot, so a collection may be removed before its turn comes, and the
        // lookup then gives null. The downloading collection is left out of the list on purpose of
        // its type, not its key.
        if (aggregate && aggregate->aggregateType() != QVAggregate::kDownloadingAggregate)
            list.append(createInfoDictionaryForAggregateWithKey(key));
    }
}

QVariantMap QVAggregateController::createInfoDictionaryForAggregateWithKey(const QString& key) const
{
    const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(key);
    if (!aggregate)
        return {};
    return { { kAggrName, aggregate->aggregateName() }, { kAggrType, aggregate->aggregateType() },
        { kAggrKey, aggregate->aggregateKey() }, { kAggrCategory, aggregate->aggregateCategoryType() },
        { kUnviewedItemCount, aggregate->unviewedItemsCount() } };
}

// Gives each collection and each known site the same starting view state. A state already in the
// map under one of these keys is overwritten, so this is for a first filling and not for an
// update.
void QVAggregateController::keysOfAggregates(QVariantMap& states) const
{
    // A fresh dictionary for each key: each view state changes on its own.
    const auto freshState = [] {
        return QVariantMap { { kSelectedViewTag, 2 }, { kListVerticalValue, 0 }, { kThumbnailVerticalValue, 0 } };
    };
    const QStringList keys = getListOfAggregateKeys();
    for (const QString& key : keys)
        states.insert(key, freshState());
    for (auto it = mSitesCapability.cbegin(); it != mSitesCapability.cend(); ++it)
        states.insert(it.key(), freshState());
}

void QVAggregateController::aggregateKeyListForChannelMode(QStringList& keys) const
{
    const QList<std::shared_ptr<QVAggregate>> aggregates = aggregateList();
    for (const std::shared_ptr<QVAggregate>& aggregate : aggregates) {
        const int type = aggregate->aggregateType();
        if (type == QVAggregate::kSmartAggregate || type == QVAggregate::kUserAggregate
            || type == QVAggregate::kDefaultAggregate)
            keys.append(aggregate->aggregateKey());
    }
}

// Goes through a snapshot of the items and answers true when none of them is in the downloading
// state. Paused items do not count as downloading, and an unknown key also gives true.
bool QVAggregateController::areDownloadsInProgressForAggregateWithKey(const QString& key) const
{
    const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(key);
    if (!aggregate)
        return true;
    const QList<QVMediaItemPtr> items = aggregate->items();
    return std::none_of(items.cbegin(), items.cend(),
        [](const QVMediaItemPtr& item) { return item && item->state() == QVMediaItem::kDownloading; });
}

// ---- names ----

QHash<QString, int>* QVAggregateController::namesListFor(int type, int category)
{
    switch (type) {
    case QVAggregate::kSlideShowAggregate:
        return &mSlideShowNamesDictionary;
    case QVAggregate::kUserAggregate:
        return category == QVAggregate::kPhotoCategory ? &mNewFolderPhotoNamesDictionary
                                                       : &mNewFolderVideoNamesDictionary;
    case QVAggregate::kSmartAggregate:
        return category == QVAggregate::kPhotoCategory ? &mSmartFolderPhotoNamesDictionary
                                                       : &mSmartFolderVideoNamesDictionary;
    default:
        return nullptr;
    }
}

// Suggests a name and does not reserve it. The name is counted when a collection carrying it is
// added, so two calls in a row with nothing added between them give the same answer. Types without
// numbered names give an empty string.
QString QVAggregateController::uniqueNameForAggregateOfTypeCategoryType(int type, int category) const
{
    QString base;
    const QHash<QString, int>* names = nullptr;
    std::lock_guard lock(mNamesLock);
    switch (type) {
    case QVAggregate::kSlideShowAggregate:
        base = Localization::string(QStringLiteral("Slide_Show_Name"));
        names = &mSlideShowNamesDictionary;
        break;
    case QVAggregate::kUserAggregate:
        if (category != QVAggregate::kVideoCategory) {
            base = Localization::string(QStringLiteral("New_Photo_Collection"));
            names = &mNewFolderPhotoNamesDictionary;
        } else {
            base = Localization::string(QStringLiteral("New_Video_Collection"));
            names = &mNewFolderVideoNamesDictionary;
        }
        break;
    case QVAggregate::kSmartAggregate:
        base = Localization::string(QStringLiteral("Smart_Folder_Name"));
        names = category != QVAggregate::kVideoCategory ? &mSmartFolderPhotoNamesDictionary
                                                        : &mSmartFolderVideoNamesDictionary;
        break;
    default:
        return {};
    }
    return generateNameByComparingWithEntriesInDictionary(base, *names);
}

// Tries the bare name first and then adds 1, 2 and so on, taking the first that is free. With
// "Album", "Album1" and "Album3" taken it gives "Album2", so gaps left by deleted collections are
// filled.
QString QVAggregateController::generateNameByComparingWithEntriesInDictionary(
    const QString& base, const QHash<QString, int>& names)
{
    if (!names.contains(base))
        return base;
    for (int suffix = 1;; ++suffix) {
        QString candidate = base + QString::number(suffix);
        if (!names.contains(candidate))
            return candidate;
    }
}

// Counts how many collections carry a name, since two may share one. If two are called "Trip",
// deleting one takes the count from 2 to 1 and the name stays taken; deleting the other brings it
// to 0 and frees the name.
void QVAggregateController::updateNamesDictionaryForAggregateWithOption(
    const std::shared_ptr<QVAggregate>& aggregate, int option)
{
    if (!aggregate)
        return;
    const QString name = aggregate->aggregateName();
    std::lock_guard lock(mNamesLock);
    QHash<QString, int>* const names = namesListFor(aggregate->aggregateType(), aggregate->aggregateCategoryType());
    if (!names)
        return;
    if (option == kAddName) {
        ++(*names)[name];
        return;
    }
    const auto found = names->find(name);
    // The decrement happens inside the test, and the entry is erased at 0. Leaving a zero behind
    // would keep the name taken, because the naming looks for the entry and not for its number.
    if (found != names->end() && --found.value() <= 0)
        names->erase(found);
}

void QVAggregateController::renameAggregateTitle(const QVNotification& notification)
{
    const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(notification.userInfo.value(kAggrKey).toString());
    if (!aggregate)
        return;
    // The count is taken from the collection's present name, so the old name must be removed
    // before the new one is set. The other way round the old name would stay counted for good.
    updateNamesDictionaryForAggregateWithOption(aggregate, kRemoveName);
    aggregate->setAggregateName(notification.userInfo.value(kAggrName).toString());
    updateNamesDictionaryForAggregateWithOption(aggregate, kAddName);
    incrementAutoSaveCount();
    saveSoon();
}

// ---- editing, adding, deleting ----

void QVAggregateController::aggregateIsEditedWithInfo(const QVariantMap& info)
{
    const QString key = info.value(kAggrKey).toString();
    const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(key);
    if (!aggregate)
        return;
    const QString name = info.value(kAggrName).toString();
    aggregate->setAggregateName(name);
    aggregate->setSiteKey(info.value(C::kSiteId).toString());
    // Built afresh from the four rule keys and then put in place of all the attributes, so a rule
    // missing from the dictionary is dropped from the collection. The site is replaced in the same
    // way, and becomes empty when the dictionary has none.
    QVariantMap attributes;
    for (const QString& ruleKey : { QStringLiteral("FILTERS"), QStringLiteral("FILTER_SELECTION_KEY"),
             QStringLiteral("TRANSFER_OPTION_KEY"), QStringLiteral("ACTIONS") }) {
        if (info.contains(ruleKey))
            attributes.insert(ruleKey, info.value(ruleKey));
    }
    aggregate->setAggregateAttributes(attributes);
    // An edited folder goes back to the scheduled state, whatever state it was in. Collections
    // without a download schedule have no such interface and are skipped.
    if (QVScheduledAggregateInterface* const schedule = scheduleInterface(aggregate))
        schedule->setScheduledDownloadState(QVScheduledAggregateInterface::kScheduleScheduled);
    post(kQVSmartFolderIsEditedNotification, { { kAggrName, name }, { kAggrKey, key } });
    incrementAutoSaveCount();
}

// The first entry of the list is the key of the source collection and the rest are item
// identifiers: {"S", "a", "b"} adds items a and b of collection S. An unknown source adds nothing.
void QVAggregateController::addItemsToAggregateWithKey(const QStringList& dragged, const QString& key)
{
    const std::shared_ptr<QVAggregate> target = aggregateForKey(key);
    if (!target || dragged.isEmpty())
        return;
    const std::shared_ptr<QVAggregate> source = aggregateForKey(dragged.first());
    const int type = target->aggregateType();
    // Slideshows, user folders and the burn collection refuse an item whose recorded file is gone
    // from the disk. An item with no recorded path at all is let through.
    const bool needsFile = type == QVAggregate::kSlideShowAggregate || type == QVAggregate::kUserAggregate
        || type == QVAggregate::kBurnAggregate;
    bool added = false;
    for (qsizetype i = 1; source && i < dragged.size(); ++i) {
        const QVMediaItemPtr item = source->itemForKey(dragged.at(i));
        // Items the target already holds are skipped before anything is changed. For a slideshow
        // this also keeps the transition and delay the person has set from being overwritten with
        // the starting values below.
        if (!item || target->isItemPresent(item))
            continue;
        const QString path = item->filePath();
        if (needsFile && !path.isEmpty() && !QFileInfo::exists(path))
            continue;
        // addItem leaves the item's parents alone, so the collection's key has to be added to the
        // item separately. Both sides must agree, as restoring from the Trash goes by the item's
        // list of parents.
        target->addItem(item);
        item->addParentAggregateWithKey(target->aggregateKey());
        if (type == QVAggregate::kSlideShowAggregate)
            target->setAttributesOfItemWithKey({ { kItemTransition, 1 }, { kItemTimeDelay, 1 } }, item->itemID());
        added = true;
    }
    if (type == QVAggregate::kFavoriteAggregate)
        target->setState();
    if (added)
        incrementAutoSaveCount();
}

void QVAggregateController::deleteAggregateForKey(const QString& key)
{
    const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(key);
    if (!aggregate)
        return;
    const int type = aggregate->aggregateType();
    // The libraries, the Trash, the downloading collection and the favourites folder belong to the program:
    // emptying the Trash here would delete the user's files, and the membership rules rely on all of them.
    if (type == QVAggregate::kDefaultAggregate || type == QVAggregate::kTrashAggregate
        || type == QVAggregate::kDownloadingAggregate || type == QVAggregate::kFavoriteAggregate)
        return;
    // Null for collections that have no site side. The later uses of this pointer all test it, so
    // plain folders pass through the same steps.
    QVSiteAggregateInterface* const site = siteInterface(aggregate);
    // Every site collection ends its request, not only a smart folder: a search keeps its request for the next
    // page and a listing may still be receiving batches, and the request holds the collection as its responder.
    // Left running, a deleted collection would never be freed, and its next batch would register it again.
    if (site)
        site->cancelDataRequest();
    if (type == QVAggregate::kSmartAggregate) {
        const QList<QVMediaItemPtr> items = aggregate->items();
        for (const QVMediaItemPtr& item : items) {
            if (!item)
                continue;
            // Work still running for the items is stopped while the collection still lists them;
            // removeAllItems further down empties that list.
            item->cancelThumbnailDownload();
            const int state = item->state();
            if (state == QVMediaItem::kDownloading || state == QVMediaItem::kDownloadPaused)
                item->cancelDownload();
        }
        if (QVScheduledAggregateInterface* const schedule = scheduleInterface(aggregate))
            schedule->setScheduledDownloadState(QVScheduledAggregateInterface::kScheduleCancelled);
    }
    // The name is copied now because the notification for a slideshow needs it at the end, after
    // the collection has left the registry.
    const QString name = aggregate->aggregateName();
    // Any collection that kept a password leaves nothing behind in the keychain (smart folders carry accounts too).
    if (site && !site->userPassword().isEmpty())
        site->removePasswordFromKeychain();
    aggregate->removeAllItems();
    aggregate->resetItemsDownloadingCount();
    updateNamesDictionaryForAggregateWithOption(aggregate, kRemoveName);
    // A search the person never saved is not part of the user's data, so deleting it needs no
    // write. A saved search, like the other types that get this far, is counted and saved at once.
    const bool unsavedSearch = type == QVAggregate::kSiteSearchAggregate && !(site && site->isSearchAggregateSaved());
    removeAggregateForKey(key);
    if (!unsavedSearch) {
        incrementAutoSaveCount();
        saveSoon();
    }

    // Posted after the removal, so an observer that looks the key up finds nothing and must work
    // from this dictionary. A smart folder sends the schedule notification first and the general
    // one after it.
    QVariantMap userInfo { { kAggrKey, key }, { kAggrType, type } };
    if (type == QVAggregate::kSlideShowAggregate)
        userInfo.insert(kAggrName, name);
    if (type == QVAggregate::kSmartAggregate)
        post(kQVScheduleDidRemoveNotification, userInfo);
    post(kQVAggregateIsDeletedNotification, userInfo);
}

// The handler applies the membership rules first. The count sent to observers of the burn
// collection is read afterwards, so it is the number of items left.
void QVAggregateController::deleteMediaItemFromAggregateWithKey(const QVMediaItemPtr& item, const QString& key)
{
    mItemHandler->deleteMediaItemFromAggregateWithKey(item, key);
    const std::shared_ptr<QVAggregate> burn = burnAggregate();
    if (item && burn && burn->aggregateKey() == key) {
        NotificationCenter::defaultCenter().post(kQVItemsAreDeletedFromBurnCollectionNotification,
            QVariant::fromValue(item), { { kBurnItems, burn->count() } });
    }
}

void QVAggregateController::deleteItemsFromAggregateWithKey(const QList<QVMediaItemPtr>& items, const QString& key)
{
    mItemHandler->deleteItemsFromAggregateWithKey(items, key);
}

void QVAggregateController::downloadedItemIsViewed(const QVMediaItemPtr& item)
{
    mItemHandler->downloadedItemIsViewed(item);
}

void QVAggregateController::itemIsMarkedAsUnviewed(const QVMediaItemPtr& item)
{
    mItemHandler->itemIsMarkedAsUnviewed(item);
}

void QVAggregateController::incrementInitialDownloadingCountofAllTheParentAggregatesOfItem(const QVMediaItemPtr& item)
{
    mItemHandler->incrementInitialDownloadingCountofAllTheParentAggregatesOfItem(item);
}

// ---- Trash ----

void QVAggregateController::restoreFromTrash()
{
    const std::shared_ptr<QVAggregate> trash = mItemHandler->aggregateForRole(kTrashAggregateRole);
    if (!trash)
        return;
    // The unviewed counts are noted before the move so that the libraries can be announced once
    // each at the end, and just when their count has changed, instead of once for each item.
    const std::shared_ptr<QVAggregate> photos = mItemHandler->aggregateForRole(kPhotoAggregateRole);
    const std::shared_ptr<QVAggregate> videos = mItemHandler->aggregateForRole(kVideoAggregateRole);
    const int photosUnviewed = photos ? photos->unviewedItemsCount() : 0;
    const int videosUnviewed = videos ? videos->unviewedItemsCount() : 0;
    const QString trashKey = trash->aggregateKey();

    // A snapshot, because the loop takes items out of the Trash as it goes. It also keeps each
    // item alive between leaving the Trash and the end of its turn.
    const QList<QVMediaItemPtr> items = trash->items();
    for (const QVMediaItemPtr& item : items) {
        if (!item)
            continue;
        // An item in the Trash still names the collections it came from, and this list is the way
        // back. Parents that no longer exist are passed over, and so are site listings.
        const QStringList parents = item->parentAggregates();
        for (const QString& parentKey : parents) {
            const std::shared_ptr<QVAggregate> parent = aggregateForKey(parentKey);
            if (!parent || parent->aggregateType() == QVAggregate::kSiteListingAggregate)
                continue;
            // Asked before addItem, which silently ignores an item already held. Without it, an
            // item that never left its library would raise the unviewed count again.
            const bool wasHeld = parent->isItemPresent(item);
            parent->addItem(item);
            if (!wasHeld && isDefaultLibrary(parent) && item->state() == QVMediaItem::kDownloaded)
                parent->incrementUnviewedItemsCount();
        }
        item->removeParentAggregateWithKey(trashKey);
        trash->removeItemForKey(item->itemID());
    }

    if (photos && photos->unviewedItemsCount() != photosUnviewed)
        postNotificationWithObject(photos);
    if (videos && videos->unviewedItemsCount() != videosUnviewed)
        postNotificationWithObject(videos);
    incrementAutoSaveCount();
}

// With keepBurnItems set, items that the burn collection also holds stay in the Trash and the rest
// are removed for good. Otherwise everything goes. For example, with a, b and c in the Trash and b
// in the burn collection, b stays.
void QVAggregateController::emptyTrashWithOption(bool keepBurnItems)
{
    const std::shared_ptr<QVAggregate> trash = mItemHandler->aggregateForRole(kTrashAggregateRole);
    bool itemsStayed = false;
    if (trash) {
        if (!keepBurnItems) {
            trash->removeAllItems();
        } else {
            const std::shared_ptr<QVAggregate> burn = burnAggregate();
            QList<QVMediaItemPtr> doomed;
            const QList<QVMediaItemPtr> items = trash->items();
            for (const QVMediaItemPtr& item : items) {
                if (burn && burn->isItemPresent(item))
                    itemsStayed = true;
                else
                    doomed.append(item);
            }
            trash->removeItems(doomed);
        }
    }
    // Sent on each call, also when the whole Trash was emptied. The value is true when at least
    // one item stayed behind because of the burn collection, and false in the other cases.
    NotificationCenter::defaultCenter().post(
        kQVItemsCouldNotBeDeletedDueToBurnNotification, {}, { { kIsTrashEmpty, itemsStayed } });
    incrementAutoSaveCount();
}

bool QVAggregateController::isTrashEmpty() const
{
    return mItemHandler->isTrashEmpty();
}

bool QVAggregateController::isItemPresentInTrash(const QVMediaItemPtr& item) const
{
    const std::shared_ptr<QVAggregate> trash = mItemHandler->aggregateForRole(kTrashAggregateRole);
    return trash && trash->isItemPresent(item);
}

// ---- downloads ----

bool QVAggregateController::checkForOrCancelIncompleteDownloadedFilesWithOption(int option)
{
    const std::shared_ptr<QVAggregate> downloading = mItemHandler->getDownloadingAggregate();
    if (!mItemHandler->isDownloadAggShown() || !downloading)
        return false;
    if (option == kCheckOnly)
        return true;
    const QList<QVMediaItemPtr> items = downloading->items();
    // Works on a snapshot from the last item to the first, so a download that takes its item out
    // of the collection as it ends does not disturb the walk.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if (*it)
            (*it)->terminateDownload();
    }
    if (option == kCancelAndAnnounce)
        post(kQVItemIsRemovedNotification, { { kAggrKey, downloading->aggregateKey() } });
    return false;
}

void QVAggregateController::incrementItemDownloadErrorCount()
{
    // The notification comes with the first error past the threshold, and the count then starts
    // again. With a threshold of 5, say, the sixth error posts it and the next one counts as 1. It
    // is sent on the main thread, since errors may be counted on other threads.
    if (++mItemDownloadErrorCount > kDownloadErrorThreshold) {
        mItemDownloadErrorCount.store(0);
        NotificationCenter::defaultCenter().postOnMainThread(
            kQVItemsDownloadErrorCrossedThresholdCountNotification, registryObject());
    }
}

void QVAggregateController::postNotificationWithObject(const std::shared_ptr<QVAggregate>& aggregate)
{
    if (!aggregate)
        return;
    NotificationCenter::defaultCenter().post(kQVNewItemIsDownloadedNotification, {},
        { { kAggrKey, aggregate->aggregateKey() }, { kUnviewedItemCount, aggregate->unviewedItemsCount() } });
}

// ---- idle work and saving ----

void QVAggregateController::onIdleEvent()
{
    // Idle events come often, so just one in kIdleCallsPerWork starts a pass. If that number were
    // 10, nine calls would return here and the tenth would go on and reset the count.
    if (++mIdleCallCount % kIdleCallsPerWork != 0)
        return;
    mIdleCallCount = 0;
    startThumbnailPass();
}

namespace {

// Turns a time into a plain integer so that it can be kept in an atomic and written from any
// thread. timeOf is the exact reverse.
std::int64_t ticksOf(std::chrono::steady_clock::time_point time)
{
    return time.time_since_epoch().count();
}

std::chrono::steady_clock::time_point timeOf(std::int64_t ticks)
{
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}

} // namespace

// Every change to the user's data that should be saved must come through here. It can be called on
// any thread, and the write itself follows once changes have been quiet for the settle delay.
void QVAggregateController::incrementAutoSaveCount()
{
    const std::int64_t now = ticksOf(mClock());
    mLastChangeTime.store(now);
    // The time of the first unsaved change is set just when the count leaves 0. It is the base for
    // the longest wait, so a steady stream of changes cannot put the save off without end.
    if (mAutoSaveCount.fetch_add(1) == 0)
        mFirstUnsavedTime.store(now);
    scheduleSaveCheck(mAutoSaveSettleDelay);
}

// Asks for a save without the settle delay. It does not count a change itself, so call
// incrementAutoSaveCount first: with a count of 0 the check drops the wish. The check is posted,
// so it runs on the main thread whichever thread asks.
void QVAggregateController::saveSoon()
{
    mSaveAtOnce.store(true);
    const std::weak_ptr<QVAggregateController> weak = weak_from_this();
    MainThread::post([weak] {
        if (const std::shared_ptr<QVAggregateController> self = weak.lock())
            self->autoSaveIfDue();
    });
}

// Forgets both the changes waiting and those handed to a running write, so that nothing counts as
// unsaved. If that write then fails, it has no count to give back.
void QVAggregateController::resetAutoSaveCount()
{
    mAutoSaveCount.store(0);
    mSavingCount.store(0);
}

void QVAggregateController::setAutoSaveEnabled(bool enabled)
{
    // Changes made before (the load's own) wait for the next change or the quit.
    mAutoSaveEnabled.store(enabled);
}

// Keeps at most one timer waiting, however many changes come in. The flag is let go just before
// the check runs, so the check can arm the next timer itself when it finds that it is too early.
void QVAggregateController::scheduleSaveCheck(std::chrono::milliseconds delay)
{
    if (mSaveCheckPending.exchange(true))
        return; // the pending check looks at the latest change itself
    const std::weak_ptr<QVAggregateController> weak = weak_from_this();
    const auto arm = [weak, delay] {
        QCoreApplication* const app = QCoreApplication::instance();
        if (!app)
            return;
        QTimer::singleShot(delay, app, [weak] {
            if (const std::shared_ptr<QVAggregateController> self = weak.lock()) {
                self->mSaveCheckPending.store(false);
                self->autoSaveIfDue();
            }
        });
    };
    // The timer has to be started on the main thread, where the application's event loop delivers
    // it. Changes counted on a worker thread are therefore sent over first.
    if (MainThread::isMainThread())
        arm();
    else
        MainThread::post(arm);
}

// Decides on the main thread whether to write now, to wait longer or to do nothing. The timer,
// saveSoon and the end of a write all come here, and each call judges afresh from the counts and
// times, so an extra call does no harm.
void QVAggregateController::autoSaveIfDue()
{
    if (!mAutoSaveEnabled.load())
        return;
    if (mAutoSaveCount.load() == 0) {
        mSaveAtOnce.store(false);
        return;
    }
    if (mSaveWriting.load())
        return; // the write's end looks again
    // Taken after the checks above, so that a wish to save at once that arrives during a write is
    // still there when the end of that write looks again.
    const bool atOnce = mSaveAtOnce.exchange(false);
    const auto now = mClock();
    using std::chrono::steady_clock;
    steady_clock::duration wait = steady_clock::duration::zero();
    if (!atOnce) {
        const steady_clock::duration sinceChange = now - timeOf(mLastChangeTime.load());
        const steady_clock::duration sinceFirst = now - timeOf(mFirstUnsavedTime.load());
        // The shorter of the two waits counts. With a settle delay of 5 s and a longest wait of 60
        // s, say, a last change 2 s ago and a first one 30 s ago give 3 s; a first one 59 s ago
        // gives 1 s. Zero or less means write now.
        wait = std::min<steady_clock::duration>(mAutoSaveSettleDelay - sinceChange, kAutoSaveLongestWait - sinceFirst);
    }
    // A disk that refused the last write is not asked again at every change.
    if (mLastSaveFailed.load())
        wait = std::max<steady_clock::duration>(wait, kAutoSaveRetryDelay - (now - mTimeOfSaving));
    if (wait > steady_clock::duration::zero()) {
        // After a failed write even an urgent save has to wait out the retry delay. The wish is
        // put back so that the later check does not add a settle delay on top.
        if (atOnce)
            mSaveAtOnce.store(true);
        // Rounded up to whole milliseconds: 0.4 ms becomes 1 ms. Rounded down, the timer could
        // fire a little early, find time still left and arm itself again with 0.
        scheduleSaveCheck(std::chrono::ceil<std::chrono::milliseconds>(wait));
        return;
    }
    // The main file and the alternate in turn, so that a save cut short always leaves one whole file.
    bool alternate = false;
    // A turn of 1 writes the main file; a turn of 2 writes the alternate and starts over. Waiting
    // checks return before this point, so they do not use up a turn.
    if (++mAutoSaveTurn == 2) {
        mAutoSaveTurn = 0;
        alternate = true;
    }
    autoSaveToTemp(alternate);
}

// Hands one save to a background thread. The store prepares the job here, on the calling thread,
// and just the job itself runs on the new thread, with an adapter of its own.
void QVAggregateController::autoSaveToTemp(bool alternate)
{
    std::shared_ptr<QVUserDataStore> store;
    {
        std::lock_guard lock(mFieldsLock);
        store = mUserDataStore;
    }
    // The exchange both tests and claims the right to write, so two saves cannot overlap. Without
    // a store the flag is not touched, and the changes stay counted.
    if (!store || mSaveWriting.exchange(true))
        return;
    // Moved to the second count before the job is prepared. A change made from here on counts from
    // 0 again and brings on its own save, whether or not this one happens to include it.
    mSavingCount.fetch_add(mAutoSaveCount.exchange(0));
    mTimeOfSaving = mClock();
    QVUserDataStore::SaveJob job = store->prepareSave(*this, alternate);
    std::vector<std::thread> finished;
    std::lock_guard lock(mSaveThreadsLock);
    // Only one writes at a time: the earlier threads have ended, or are ending.
    finished.swap(mSaveThreads);
    for (std::thread& thread : finished)
        thread.join();
    // The destructor joins the thread before anything it uses goes.
    mSaveThreads.emplace_back([this, store, job = std::move(job)] {
        QVSaveDataConversion adapter;
        autoSaveDidWrite(job(adapter));
    });
}

// Runs on the writing thread, with 0 meaning success. For example, 3 changes were handed to the
// write and 2 more came meanwhile: success leaves 2 unsaved, failure leaves 5.
void QVAggregateController::autoSaveDidWrite(int result)
{
    // A write that failed keeps its changes counted, so that the next save, or the quit's, writes them.
    if (result == 0)
        mSavingCount.store(0);
    else
        mAutoSaveCount.fetch_add(mSavingCount.exchange(0));
    mLastSaveFailed.store(result != 0);
    // Let go after the counts and the failure mark are settled, so the next check, which may run
    // at once on the main thread, sees the true outcome. During the destructor the weak pointer is
    // already empty and the posted check does nothing.
    mSaveWriting.store(false);
    const std::weak_ptr<QVAggregateController> weak = weak_from_this();
    MainThread::post([weak] {
        if (const std::shared_ptr<QVAggregateController> self = weak.lock())
            self->autoSaveIfDue();
    });
}

// The threads are moved out under the lock and joined without it, so the wait for the disk does
// not hold up others that need the lock. With no threads it returns at once.
void QVAggregateController::waitForAutoSaves()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mSaveThreadsLock);
        threads.swap(mSaveThreads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

// Returns smart folders marked as downloading to idle, leaving those in other states as they are.
// Other kinds of collection are not touched.
void QVAggregateController::resetSmartFoldersState()
{
    const QList<std::shared_ptr<QVAggregate>> aggregates = aggregateList();
    for (const std::shared_ptr<QVAggregate>& aggregate : aggregates) {
        if (aggregate->aggregateType() != QVAggregate::kSmartAggregate)
            continue;
        QVScheduledAggregateInterface* const schedule = scheduleInterface(aggregate);
        if (schedule && schedule->scheduledDownloadState() == QVScheduledAggregateInterface::kScheduleDownloading)
            schedule->setScheduledDownloadState(QVScheduledAggregateInterface::kScheduleIdle);
    }
}

// Writes in the caller's own thread. Background saves are waited for first, so that two writers
// are never at the files together. Gives -1 when there is no store, and otherwise the store's
// result.
int QVAggregateController::serializeWithObjectToTemp(QVSaveDataConversion& adapter, bool alternate)
{
    waitForAutoSaves();
    std::shared_ptr<QVUserDataStore> store;
    {
        std::lock_guard lock(mFieldsLock);
        store = mUserDataStore;
    }
    return store ? store->serializeWithObjectToTemp(*this, adapter, alternate) : -1;
}

// Without a store there is nothing to read, and the program's own collections are made straight
// away, since other code finds the Trash and the libraries by their roles.
void QVAggregateController::deserializeWithObject(QVSaveDataConversion& adapter)
{
    std::shared_ptr<QVUserDataStore> store;
    {
        std::lock_guard lock(mFieldsLock);
        store = mUserDataStore;
    }
    if (store)
        store->deserializeWithObject(*this, adapter);
    else
        createPredefinedAggregatesWithOption(0); // none exists yet
}

// Gives the path whether or not the file exists, and an empty string when there is no user-data
// folder. fileNameForReading adds the test that the file is there.
QString QVAggregateController::saveFilePath(bool alternate)
{
    const QString folder = AppPaths::userDataDir();
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + (alternate ? kAlternateSaveFileName : kSaveFileName);
}

QString QVAggregateController::fileNameForReading(bool alternate)
{
    const QString path = saveFilePath(alternate);
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

// Sets the bit of each predefined collection that is met and leaves the other bits alone, so one
// option value can be passed along a whole list. Other types, and a library of mixed category, set
// nothing.
void QVAggregateController::createOptionForAggregateTypeCategoryType(int& option, int type, int category)
{
    if (type == QVAggregate::kTrashAggregate)
        option |= kTrashBit;
    else if (type == QVAggregate::kFavoriteAggregate)
        option |= kFavouritesBit;
    else if (type == QVAggregate::kDefaultAggregate && category == QVAggregate::kPhotoCategory)
        option |= kPhotoLibraryBit;
    else if (type == QVAggregate::kDefaultAggregate && category == QVAggregate::kVideoCategory)
        option |= kVideoLibraryBit;
}

// A set bit means the collection exists already. With the bits for the Trash and the photo library
// set, it makes the video library and the favourites; with 0 it makes all four.
void QVAggregateController::createPredefinedAggregatesWithOption(int option)
{
    if (!(option & kTrashBit))
        initiateCreationOfTrashAggregate();
    if (!(option & kPhotoLibraryBit))
        initiateCreationOfDefaultPhotoAggregate();
    if (!(option & kVideoLibraryBit))
        initiateCreationOfDefaultVideoAggregate();
    if (!(option & kFavouritesBit))
        initiateCreationOfFavoriteAggregate();
}

void QVAggregateController::createMissingPredefinedAggregates()
{
    int option = 0;
    const QList<std::shared_ptr<QVAggregate>> aggregates = aggregateList();
    for (const std::shared_ptr<QVAggregate>& aggregate : aggregates)
        createOptionForAggregateTypeCategoryType(
            option, aggregate->aggregateType(), aggregate->aggregateCategoryType());
    createPredefinedAggregatesWithOption(option);
}

// A save already under way holds the earlier store through its own pointer and finishes with it.
// Later saves and loads use the new one.
void QVAggregateController::setUserDataStore(std::shared_ptr<QVUserDataStore> store)
{
    std::lock_guard lock(mFieldsLock);
    mUserDataStore = std::move(store);
}

// ---- thumbnail files ----

void QVAggregateController::startThumbnailPass()
{
    // Passes that have ended are collected here and joined after the lock is let go. An ended
    // thread still has to be joined, since destroying a joinable std::thread ends the program.
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mThumbnailThreadsLock);
        for (auto it = mThumbnailThreads.begin(); it != mThumbnailThreads.end();) {
            if (it->done->load()) {
                finished.push_back(std::move(it->thread));
                it = mThumbnailThreads.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The registry joins every pass before it goes away, so the pass may use it freely.
        mThumbnailThreads.push_back({ std::thread([this, done] {
                                         writeThumbnails();
                                         // The last thing the thread does, so a join made after
                                         // seeing it true has next to nothing to wait for. The
                                         // flag is shared with the list entry, which can be moved
                                         // or erased freely.
                                         done->store(true);
                                     }),
            done });
    }
    for (std::thread& thread : finished)
        thread.join();
}

void QVAggregateController::waitForThumbnailPasses()
{
    std::vector<ThumbnailPass> passes;
    {
        std::lock_guard lock(mThumbnailThreadsLock);
        passes.swap(mThumbnailThreads);
    }
    for (ThumbnailPass& pass : passes) {
        if (pass.thread.joinable())
            pass.thread.join();
    }
}

void QVAggregateController::writeThumbnails()
{
    // A pass that finds another still at work leaves at once instead of queueing, because the
    // running pass does the same job. mKnownThumbnailFiles is touched inside this region and needs
    // no lock of its own.
    std::unique_lock region(mThumbnailWritingRegion, std::try_to_lock);
    if (!region.owns_lock())
        return;
    saveThumbnailsToFolderOfType(QVMediaItem::kPhotoItem);
    saveThumbnailsToFolderOfType(QVMediaItem::kVideoItem);
}

QString QVAggregateController::defaultThumbnailsStoragePath() const
{
    // The user-data folder first, then "<downloads>/Thumbnails", as the application keeps them.
    if (AppPaths::userDataDir().isEmpty())
        return {};
    // With a download location of "/d" and a folder name that reads "Downloads" in the user's
    // language, the result is "/d/Downloads/Thumbnails". An empty result means a folder could not
    // be made, and the pass then writes nothing.
    QString location = UserDefaults::standardUserDefaults().stringValue(kDownloadLocationPref);
    if (location.isEmpty())
        location = AppPaths::userDataDir();
    const QString downloads
        = location + QLatin1Char('/') + Localization::string(QStringLiteral("Downloads_Folder")) + QLatin1Char('/');
    if (!ensureFolder(downloads))
        return {};
    const QString thumbnails = downloads + QStringLiteral("Thumbnails");
    return ensureFolder(thumbnails) ? thumbnails : QString();
}

// Writes a JPEG file for each downloaded or viewed item of one library that has a real thumbnail
// and no file yet. The number written in one pass is limited, and the rest are left for later
// passes.
void QVAggregateController::saveThumbnailsToFolderOfType(int itemType)
{
    const std::shared_ptr<QVAggregate> library = mItemHandler->defaultAggregateOfTheItemOfType(itemType);
    const QList<QVMediaItemPtr> items = library ? library->items() : QList<QVMediaItemPtr>();
    const QString storage = mThumbnailsStoragePath ? mThumbnailsStoragePath() : defaultThumbnailsStoragePath();
    if (storage.isEmpty())
        return;
    const QString folder = storage + QLatin1Char('/')
        + (itemType == QVMediaItem::kPhotoItem ? QStringLiteral("Photo") : QStringLiteral("Video"));
    if (!ensureFolder(folder))
        return;

    // Only items not yet known to have their file are looked for on disk; one look at the folder tells whether
    // any file went away since the last pass (then every item is looked for again).
    KnownThumbnailFiles& known = mKnownThumbnailFiles[itemType == QVMediaItem::kPhotoItem ? 1 : 0];
    // Read before anything is written. Adding or removing a file changes the folder's time, so an
    // unchanged time means that the files found by the last pass are still there.
    const QDateTime folderModified = QFileInfo(folder).lastModified();
    if (known.folder != folder || !known.folderModified.isValid() || folderModified != known.folderModified) {
        known.items.clear();
        known.folder = folder;
    }

    int written = 0;
    for (const QVMediaItemPtr& item : items) {
        if (written >= kMaxThumbnailsPerPass)
            break;
        if (!item)
            continue;
        const int state = item->state();
        if ((state != QVMediaItem::kDownloaded && state != QVMediaItem::kViewed) || !item->isActualThumbnailImage())
            continue;
        // The table is keyed by the item's address, and a new item can be given the address of one
        // that has ended. The weak pointer stored beside it has then expired, so the entry is not
        // believed and the item is looked for on disk.
        if (const auto it = known.items.find(item.get()); it != known.items.end() && !it->second.expired())
            continue;
        QString name = item->itemID();
        // A slash in an identifier would be read as a folder in the path. The identifier "a/b"
        // gives the file "ab.jpeg", and one made of slashes alone is skipped.
        name.remove(QLatin1Char('/'));
        if (name.isEmpty())
            continue;
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".jpeg");
        if (!QFileInfo::exists(path)) {
            const QImage image = item->thumbnailImage();
            if (image.isNull())
                continue;
            // Written whole or not at all; a file that cannot be written is skipped.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                continue;
            QImageWriter writer(&file, "jpeg");
            if (!writer.write(image) || !file.commit())
                continue;
            ++written;
        }
        // Reached both when the file was already there and when it has just been written. Items
        // whose image or file failed do not get here, so the next pass tries them again.
        known.items.insert_or_assign(item.get(), item);
    }
    // The folder's time is trusted only when this pass changed nothing there and it is old enough that a change
    // made in the same clock tick would have moved it.
    const bool settled = written == 0 && folderModified.isValid()
        && folderModified.secsTo(QDateTime::currentDateTimeUtc()) >= kThumbnailFolderSettleSeconds;
    // An invalid time makes the next pass forget its table and look for every file again. So after
    // a pass that wrote files, a later one has to find nothing to write in a settled folder before
    // the looks at the disk can be skipped.
    known.folderModified = settled ? folderModified : QDateTime();
}

// ---- other ----

QString QVAggregateController::versionOfXMLFileUsedForReading() const
{
    std::lock_guard lock(mFieldsLock);
    return mVersionOfXMLFileUsedForReading;
}

void QVAggregateController::setVersionOfXMLFileUsedForReading(const QString& version)
{
    std::lock_guard lock(mFieldsLock);
    mVersionOfXMLFileUsedForReading = version;
}

// Gives -1 for an unknown key, a value that no collection type uses, since the types start at 0.
int QVAggregateController::aggregateTypeForKey(const QString& key) const
{
    const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(key);
    return aggregate ? aggregate->aggregateType() : -1;
}

// Does nothing for an unknown key. The call is virtual and the plain collection ignores it, so it
// has an effect just on collections that keep a download schedule; the same goes for
// setStateOfAggregateWithKey.
void QVAggregateController::decrementTotalItemCountOfAggregateWithKey(const QString& key)
{
    if (const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(key))
        aggregate->decrementTotalItemCount();
}

void QVAggregateController::setStateOfAggregateWithKey(const QString& key)
{
    if (const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(key))
        aggregate->setState();
}
