#include "core/QVCustomAggregate.h"

#include "core/QVAggregateFactory.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVRequestRouter.h"
#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVRequestInfo.h"
#include "platform/Keychain.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"

#include <QDateTime>

namespace C = QVContract;

namespace {

// Ranks of site-search results: one counter for every search of the run, never reset.
std::atomic<int> gItemRank { 0 };

// The plug-in's value read where it lies when the variant holds a T (the batch and its dictionaries are read
// only, and copying a dictionary per item cost more than making the item); anything else is converted into
// `converted`.
template <class T> const T& valueIn(const QVariant& value, T& converted)
{
    if (value.metaType() == QMetaType::fromType<T>())
        return *static_cast<const T*>(value.constData());
    converted = value.value<T>();
    return converted;
}

} // namespace

// ---- KeyChainCreator ----

int KeyChainCreator::addToKeyChainUserPassword(const QString& account, const QString& password)
{
    // The store replaces an item of the same service and account, so there is never a second one.
    return Keychain::setPassword(kServiceName, account, password).isEmpty() ? kSuccess : kFailure;
}

int KeyChainCreator::getFromKeyChainUserPassword(const QString& account, QString& password)
{
    QString error;
    const std::optional<QString> stored = Keychain::password(kServiceName, account, &error);
    if (!stored)
        return error.isEmpty() ? kItemNotFound : kFailure;
    password = *stored;
    return kSuccess;
}

int KeyChainCreator::removeFromKeyChainUserPassword(const QString& account)
{
    return Keychain::removePassword(kServiceName, account).isEmpty() ? kSuccess : kFailure;
}

// ---- QVCustomAggregate ----

QVCustomAggregate::QVCustomAggregate() = default;

QVCustomAggregate::~QVCustomAggregate() = default;

void QVCustomAggregate::initWithInfo(const QVariantMap& info)
{
    setInfo(info);
    setSearchTerm(info.value(kSearchTerm).toString());
    getMediaListFromInfo(info);
}

std::shared_ptr<QVCustomAggregate> QVCustomAggregate::sharedSelf()
{
    return std::static_pointer_cast<QVCustomAggregate>(weak_from_this().lock());
}

std::shared_ptr<QVRequestRouter> QVCustomAggregate::requestRouter()
{
    return QVMediaItem::requestRouter();
}

int QVCustomAggregate::nextItemRank()
{
    return gItemRank.fetch_add(1) + 1;
}

// ---- the data request ----

QVRequestPtr QVCustomAggregate::dataRequest() const
{
    std::lock_guard lock(mAccountLock);
    return mRequest;
}

QVRequestPtr QVCustomAggregate::ensureDataRequest()
{
    std::lock_guard lock(mAccountLock);
    if (!mRequest)
        mRequest = std::make_shared<QVRequest>();
    return mRequest;
}

void QVCustomAggregate::letGoOfDataRequest()
{
    QVRequestPtr request;
    {
        std::lock_guard lock(mAccountLock);
        request = std::move(mRequest);
        mRequest.reset();
    }
    // The request may hold the last reference to its delegate, and that one ours through the dictionary: let it
    // go outside the lock.
    request.reset();
}

void QVCustomAggregate::getMediaListFromInfo(const QVariantMap& given)
{
    const std::shared_ptr<QVCustomAggregate> self = sharedSelf();
    if (!self) {
        qWarning("QVCustomAggregate: a collection that no shared pointer holds cannot answer requests");
        return;
    }
    mIsItemsObtained.store(false);

    auto info = std::make_shared<QVRequestInfo>();
    if (given.contains(C::kUserName)) {
        info->setValue(C::kUserName, given.value(C::kUserName));
        setUserName(given.value(C::kUserName).toString());
    }
    if (given.contains(C::kUserPassword)) {
        info->setValue(C::kUserPassword, given.value(C::kUserPassword));
        setUserPassword(given.value(C::kUserPassword).toString());
    }
    info->setValue(C::kSiteId, siteKey());
    info->setResponder(self);

    switch (aggregateType()) {
    case kSiteListingAggregate: {
        bool idle = false;
        if (!mFetchingData.compare_exchange_strong(idle, true))
            return; // one listing request at a time
        const QVRequestPtr request = ensureDataRequest();
        request->setRequestType(C::kRequestSiteListing);
        if (given.contains(C::kResultCountKey))
            info->setValue(C::kResultCountKey, given.value(C::kResultCountKey));
        addToPoolRequestObjectWithInfo(info);
        break;
    }
    case kSiteSearchAggregate: {
        const QVRequestPtr request = ensureDataRequest();
        info->setValue(C::kSearchCriteria, searchTerm());
        info->setValue(C::kResultCountKey, numberOfResultsPerPage());
        request->setRequestType(C::kRequestSearch);
        addToPoolRequestObjectWithInfo(info);
        break;
    }
    default:
        break;
    }
}

bool QVCustomAggregate::addToPoolRequestObjectWithInfo(const QVRequestInfoPtr& info)
{
    const QVRequestPtr request = ensureDataRequest();
    request->setRequestInfo(info);
    const std::shared_ptr<QVRequestRouter> router = requestRouter();
    bool queued = false;
    if (router) {
        router->processRequest(request);
        queued = router->addRequestToPool(request);
    }
    // A request that went nowhere will never answer: a later selection must be able to ask again, and the
    // request, which holds this collection as its responder, must not keep it alive for nothing.
    if (!queued && !request->isQueued()) {
        mFetchingData.store(false);
        letGoOfDataRequest();
    }
    return queued;
}

// ---- paging ----

bool QVCustomAggregate::getNextSearchResults()
{
    if (!mIsItemsObtained.exchange(false))
        return false;
    const QVRequestPtr request = dataRequest();
    const std::shared_ptr<QVRequestRouter> router = requestRouter();
    if (request && router && router->addRequestToPool(request))
        return true;
    // Not queued (the worker has not quite finished with the last page yet, or the search ended): a later call
    // may still ask for the page.
    if (request)
        mIsItemsObtained.store(true);
    return false;
}

bool QVCustomAggregate::isNextPageOfSearchResultsAvailable() const
{
    const int bits = mResultsAvailable.load();
    return !(bits & C::kPendingMoreResults) && (bits & C::kPendingNextPage);
}

bool QVCustomAggregate::isChunkPending() const
{
    return mResultsAvailable.load() & C::kPendingMoreResults;
}

void QVCustomAggregate::resetChunkAndNextPageflag()
{
    mResultsAvailable.store(0);
}

void QVCustomAggregate::cancelDataRequest()
{
    resetChunkAndNextPageflag();
    const QVRequestPtr request = dataRequest();
    if (request)
        request->cancelRequest();
    // No callback follows a cancel, so nothing would ever let go of the request (and, through its dictionary,
    // of this collection); nor would a listing ever fetch again.
    mFetchingData.store(false);
    mIsItemsObtained.store(false);
    letGoOfDataRequest();
}

void QVCustomAggregate::searchOperationEnded()
{
    letGoOfDataRequest();
}

// ---- account and search ----

QString QVCustomAggregate::userName() const
{
    std::lock_guard lock(mAccountLock);
    return mUserName;
}

void QVCustomAggregate::setUserName(const QString& name)
{
    std::lock_guard lock(mAccountLock);
    mUserName = name;
}

QString QVCustomAggregate::userPassword() const
{
    std::lock_guard lock(mAccountLock);
    return mUserPassword;
}

void QVCustomAggregate::setUserPassword(const QString& password)
{
    std::lock_guard lock(mAccountLock);
    mUserPassword = password;
}

QString QVCustomAggregate::searchTerm() const
{
    std::lock_guard lock(mAccountLock);
    return mSearchTerm;
}

void QVCustomAggregate::setSearchTerm(const QString& term)
{
    std::lock_guard lock(mAccountLock);
    mSearchTerm = term;
}

int QVCustomAggregate::storePasswordInKeyChain() const
{
    const QString password = userPassword();
    if (userName().isEmpty() || password.isEmpty())
        return KeyChainCreator::kSuccess;
    return KeyChainCreator::addToKeyChainUserPassword(aggregateKey(), password);
}

int QVCustomAggregate::readPasswordFromKeyChain()
{
    if (userName().isEmpty())
        return KeyChainCreator::kSuccess;
    QString password;
    const int status = KeyChainCreator::getFromKeyChainUserPassword(aggregateKey(), password);
    if (!password.isEmpty())
        setUserPassword(password);
    return status;
}

void QVCustomAggregate::removePasswordFromKeychain()
{
    if (!userPassword().isEmpty())
        KeyChainCreator::removeFromKeyChainUserPassword(aggregateKey());
}

// ---- results ----

QVMediaItemPtr QVCustomAggregate::createItemFromInfo(const QVariantMap& info) const
{
    return createItemFromInfoOfType(
        info, static_cast<int>(TextValue::intValue(info.value(C::kMediaType))), aggregateKey(), siteKey());
}

QVMediaItemPtr QVCustomAggregate::createItemFromInfoOfType(
    const QVariantMap& info, int type, const QString& parentKey, const QString& site)
{
    return createItemFromInfoOfType(info, type, QStringList { parentKey }, site);
}

QVMediaItemPtr QVCustomAggregate::createItemFromInfoOfType(
    const QVariantMap& info, int type, const QStringList& parents, const QString& site)
{
    QVMediaItemPtr item;
    if (type == QVMediaItem::kPhotoItem) {
        item = std::make_shared<QVMediaItem>();
    } else {
        auto video = std::make_shared<QVVideoItem>();
        // A new item's play time is empty already: only one the dictionary gives is set.
        if (const auto playTime = info.constFind(C::kMediaPlaytime); playTime != info.constEnd())
            video->setPlayTime(playTime->toString());
        item = std::move(video);
    }
    item->setFieldsFromSiteInfo(info, type, parents, site);
    item->capSiteTexts();
    return item;
}

void QVCustomAggregate::didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType)
{
    didEndWithDataPendingDataRequestSenderWithSelector(data, pendingData, requestType, {});
}

void QVCustomAggregate::didEndWithDataPendingDataRequestSenderWithSelector(
    const QVariant& data, int pendingData, int /*requestType*/, const BatchHandler& batchHandler)
{
    if (data.typeId() != QMetaType::QVariantList)
        return;
    // A listing whose execution calls again with more batches is still under way.
    mFetchingData.store((pendingData & C::kPendingMoreResults) != 0 && aggregateType() == kSiteListingAggregate);
    mResultsAvailable.store(pendingData);
    const bool search = aggregateType() == kSiteSearchAggregate;
    if (!(pendingData & C::kPendingMoreResults) && !search)
        letGoOfDataRequest(); // the last batch of a listing or query; only a search pages on

    const QString key = aggregateKey();
    const int category = aggregateCategoryType();
    const std::shared_ptr<QVAggregateRegistryInterface> registry = QVAggregateRegistryInterface::aggregateRegistry();
    const std::shared_ptr<QVItemHandler> handler = registry ? registry->itemHandler() : nullptr;
    // This collection is looked in first, below: the finder need not look in it again.
    const QVItemHandler::ItemFinder registered = handler ? handler->itemFinder(this) : QVItemHandler::ItemFinder();

    const QString site = siteKey();
    const QStringList parents { key }; // every new item's, shared until one of them changes its own
    QList<QVMediaItemPtr> batch;
    QVariantList convertedList;
    const QVariantList& entries = valueIn(data, convertedList);
    batch.reserve(entries.size());
    for (const QVariant& entry : entries) {
        QVariantMap convertedInfo;
        const QVariantMap& info = valueIn(entry, convertedInfo);
        const auto id = info.constFind(C::kMediaId);
        const QString itemID = id == info.constEnd() ? QString() : id->toString();
        if (itemID.isEmpty())
            continue; // nothing could list it, find it again or save it

        // One identifier names one item across the program: this collection's own first (it may not be
        // registered yet, so the registry would not find it), then every registered collection's.
        QVMediaItemPtr item = itemForKey(itemID);
        if (!item)
            item = registered.find(itemID);
        if (item) {
            if (!isItemPresent(item))
                item->addParentAggregateWithKey(key);
        } else {
            // The item's type is the collection's media category (a photo site's items are photos), whatever
            // the dictionary says.
            item = createItemFromInfoOfType(info, category, parents, site);
        }
        if (search)
            item->setItemRank(nextItemRank());
        batch.append(item);
        addItem(item);
    }
    mIsItemsObtained.store(true);

    if (batchHandler)
        batchHandler(batch);
    didCreateAggregate();
}

void QVCustomAggregate::didCreateAggregate()
{
    const std::shared_ptr<QVCustomAggregate> self = sharedSelf();
    if (!self)
        return;
    MainThread::post([self] {
        if (const std::shared_ptr<QVAggregateRegistryInterface> registry
            = QVAggregateRegistryInterface::aggregateRegistry())
            registry->controllerDidReceiveAggregate(self);
    });
}

void QVCustomAggregate::didErrorOccuredRequest(const QVError& error, int /*requestType*/)
{
    mFetchingData.store(false);
    mIsItemsObtained.store(false);
    letGoOfDataRequest();
    const std::shared_ptr<QVCustomAggregate> self = sharedSelf();
    if (!self)
        return;
    // An account's listing is the person's: one the site refused or could not be reached for is kept (with its
    // password in the keychain) and shows its error, instead of being dropped at the next start. It registers
    // before its error is told, so that whoever shows it has it then.
    if (aggregateType() == kSiteListingAggregate && !userName().isEmpty())
        didCreateAggregate();
    MainThread::post([self, text = error.localizedDescription()] { self->postNotificationError(text); });
}

bool QVCustomAggregate::isConnectionErrorText(const QString& text) const
{
    return text == C::kErrorCannotConnectToSite || text == C::kErrorNoInternetConnection || text == C::kErrorTimedOut
        || text == C::kErrorCantConnectToHost;
}

QVariantMap QVCustomAggregate::siteSentWebPageInfo()
{
    return { { QString(kQVSiteSentWebPageKey), true } };
}

void QVCustomAggregate::postNotificationError(const QString& errorText)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const QVariant object = selfVariant();
    if (errorText == C::kErrorNoResultsFound) {
        // A listing that finds nothing means the site did not answer as it should.
        center.post(aggregateType() == kSiteListingAggregate ? QString(kQVConnectionErrorOccuredNotification)
                                                             : QString(kQVNoSearchResultsFoundNotification),
            object);
    } else if (isConnectionErrorText(errorText)) {
        resetChunkAndNextPageflag();
        center.post(kQVConnectionErrorOccuredNotification, object);
    } else if (errorText == C::kErrorSiteSentWebPage) {
        // Shown where the connection error is, but told as what it is: the site was reached.
        resetChunkAndNextPageflag();
        center.post(kQVConnectionErrorOccuredNotification, object, siteSentWebPageInfo());
    } else if (errorText == C::kErrorInvalidUser) {
        center.post(kQVInvalidUserNotification, object);
    } else if (errorText == C::kErrorNoItemsFound) {
        center.post(kQVNoItemsFoundErrorNotification, object);
    }
}
