/*
 * Gives the collection tests an in-memory registry, an item builder and a log of notifications. A
 * ScopedRegistry installs the fake for one test; collections then register themselves while they
 * are initialised, and lookups search the list in registration order. A request for a downloading
 * collection is answered to the item handler during that same registration, so the flag
 * mDownloadingRequested links the two methods.
 */
#include "collections/CollectionTestKit.h"

namespace qvtest {

FakeAggregateRegistry::FakeAggregateRegistry()
    : mHandler(std::make_shared<QVItemHandler>(this))
{
}

void FakeAggregateRegistry::controllerDidReceiveAggregate(const std::shared_ptr<QVAggregate>& aggregate)
{
    // Null and an already registered key are ignored, so the first collection under a key stays
    // the one that lookups return.
    if (!aggregate || aggregateForKey(aggregate->aggregateKey()))
        return;
    mAggregates.append(aggregate);
    const QString key = aggregate->aggregateKey();
    if (const QString role = QVItemHandler::roleKeyForAggregate(*aggregate); !role.isEmpty())
        mHandler->addAggregateKeyForKey(key, role);
    // The request is cleared before the handler is told, so a registration made from within that
    // call is not taken for the answer too.
    if (mDownloadingRequested && aggregate->aggregateType() == QVAggregate::kDownloadingAggregate) {
        mDownloadingRequested = false;
        mHandler->aggregateDidCreate(aggregate);
    }
}

std::shared_ptr<QVAggregate> FakeAggregateRegistry::aggregateForKey(const QString& key) const
{
    for (const std::shared_ptr<QVAggregate>& aggregate : mAggregates) {
        if (aggregate->aggregateKey() == key)
            return aggregate;
    }
    return nullptr;
}

QList<std::shared_ptr<QVAggregate>> FakeAggregateRegistry::aggregateList() const
{
    return mAggregates;
}

void FakeAggregateRegistry::createDownloadingAggregateWithItem(const QList<std::shared_ptr<QVMediaItem>>& items)
{
    ++downloadingCreations;
    // Must be set before initWithInfo, which registers the collection and so reaches the check in
    // controllerDidReceiveAggregate. The list there keeps the collection alive once the local
    // pointer goes.
    mDownloadingRequested = true;
    auto downloading = std::make_shared<QVAggregate>();
    downloading->initWithInfo({ { kAggrKey, QStringLiteral("Downloading%1").arg(downloadingCreations) },
        { kAggrType, QVAggregate::kDownloadingAggregate }, { kAggrCategory, QVAggregate::kMixedCategory },
        { kAggrName, QStringLiteral("Downloding") }, { kAggrItemList, QVAggregate::variantFromItems(items) } });
}

ScopedRegistry::ScopedRegistry()
    : mRegistry(std::make_shared<FakeAggregateRegistry>())
{
    QVAggregateRegistryInterface::setAggregateRegistry(mRegistry);
}

ScopedRegistry::~ScopedRegistry()
{
    QVAggregateRegistryInterface::setAggregateRegistry(nullptr);
}

QStringList strings(const std::vector<const char*>& texts)
{
    QStringList result;
    for (const char* text : texts)
        result.append(QString::fromUtf8(text));
    return result;
}

QVMediaItemPtr makeItem(const QString& itemID, int type, int state)
{
    auto item = std::make_shared<QVMediaItem>();
    item->setItemID(itemID);
    item->setTitleForDisplay(itemID);
    item->setItemType(type);
    item->setState(state);
    return item;
}

NotificationRecorder::NotificationRecorder()
{
    // The empty name and invalid object act as wildcards. The callback holds this object's
    // address, so the destructor has to remove it.
    mToken = NotificationCenter::defaultCenter().addObserver(
        QString(), QVariant(), [this](const QVNotification& notification) { mPosted.push_back(notification); });
}

NotificationRecorder::~NotificationRecorder()
{
    NotificationCenter::defaultCenter().removeObserver(mToken);
}

QStringList NotificationRecorder::names() const
{
    QStringList result;
    for (const QVNotification& notification : mPosted)
        result.append(notification.name);
    return result;
}

int NotificationRecorder::countOf(const QString& name) const
{
    return static_cast<int>(names().count(name));
}

QVNotification NotificationRecorder::last(const QString& name) const
{
    // Walks from the newest entry back, so the first match is the latest post.
    for (auto it = mPosted.crbegin(); it != mPosted.crend(); ++it) {
        if (it->name == name)
            return *it;
    }
    return {};
}

} // namespace qvtest
