/*
 * Implements a registry that files aggregates by key, a router that holds requests, and recorders
 * for notifications and follow-ups. A test installs registry and router through the scoped
 * objects, starts a collection, takes its request from the router and calls answer or fail. These
 * reply on a worker thread and return when it has ended, while work the reply posted to the main
 * thread still needs the event loop. Fields that several threads touch are atomics or sit behind a
 * mutex, and lists are handed out as copies.
 */
#include "sitecollections/SiteCollectionTestKit.h"

#include "core/QVItemHandlerInterface.h"
#include "core/contract/QVError.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVRequestInfo.h"
#include "platform/MainThread.h"

#include <thread>

namespace C = QVContract;

namespace sitetest {

// ---- FakeRegistry ----

FakeRegistry::FakeRegistry()
    : mHandler(std::make_shared<QVItemHandler>(this))
{
}

void FakeRegistry::controllerDidReceiveAggregate(const std::shared_ptr<QVAggregate>& aggregate)
{
    if (!aggregate)
        return;
    // This flag goes from true to false and is not set back, so one call from another thread is
    // remembered.
    if (!MainThread::isMainThread())
        mAnswersOnMain.store(false);
    const QString key = aggregate->aggregateKey();
    bool answerHandler = false;
    {
        std::lock_guard lock(mLock);
        // Counted before the duplicate check: three registrations of one key give a count of 3 and
        // one list entry.
        ++mAnswers[key];
        bool known = false;
        // Duplicates are matched by key, not by pointer. A second aggregate with a known key is
        // dropped and lookups go on returning the first.
        for (const auto& registered : std::as_const(mAggregates))
            known = known || registered->aggregateKey() == key;
        if (known)
            return;
        mAggregates.append(aggregate);
        // The flag is no counter: two requests made before one registration get a single answer.
        if (mDownloadingRequested && aggregate->aggregateType() == QVAggregate::kDownloadingAggregate) {
            mDownloadingRequested = false;
            answerHandler = true;
        }
    }
    // The handler was built with a pointer to this registry, and a std::mutex cannot be locked
    // twice by one thread, so handler calls wait until the lock is released.
    if (const QString role = QVItemHandler::roleKeyForAggregate(*aggregate); !role.isEmpty())
        mHandler->addAggregateKeyForKey(key, role);
    if (answerHandler)
        mHandler->aggregateDidCreate(aggregate);
}

std::shared_ptr<QVAggregate> FakeRegistry::aggregateForKey(const QString& key) const
{
    std::lock_guard lock(mLock);
    for (const auto& aggregate : mAggregates) {
        if (aggregate->aggregateKey() == key)
            return aggregate;
    }
    return nullptr;
}

QList<std::shared_ptr<QVAggregate>> FakeRegistry::aggregateList() const
{
    std::lock_guard lock(mLock);
    return mAggregates;
}

void FakeRegistry::createDownloadingAggregateWithItem(const QList<std::shared_ptr<QVMediaItem>>& items)
{
    int number = 0;
    {
        std::lock_guard lock(mLock);
        mDownloadingRequested = true;
        number = ++mDownloadingCount;
    }
    // The request flag must be set by now, because initWithInfo leads to
    // controllerDidReceiveAggregate, which reads it. That call takes the lock too, hence the
    // closed block above. The registry's list is what keeps the aggregate alive after this
    // function.
    auto downloading = std::make_shared<QVAggregate>();
    downloading->initWithInfo({ { kAggrKey, QStringLiteral("Downloading%1").arg(number) },
        { kAggrType, QVAggregate::kDownloadingAggregate }, { kAggrCategory, QVAggregate::kMixedCategory },
        { kAggrName, QStringLiteral("Downloding") }, { kAggrItemList, QVAggregate::variantFromItems(items) } });
}

int FakeRegistry::aggregateTypeForKey(const QString& key) const
{
    const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(key);
    // An unknown key gives -1 instead of a type.
    return aggregate ? aggregate->aggregateType() : -1;
}

void FakeRegistry::decrementTotalItemCountOfAggregateWithKey(const QString& key)
{
    // The lookup has released the lock, so the aggregate may call back into the registry while it
    // counts down.
    if (const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(key))
        aggregate->decrementTotalItemCount();
}

void FakeRegistry::setStateOfAggregateWithKey(const QString& key)
{
    if (const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(key))
        aggregate->setState();
}

int FakeRegistry::answersFor(const QString& key) const
{
    std::lock_guard lock(mLock);
    return mAnswers.value(key);
}

ScopedRegistry::ScopedRegistry()
{
    QVAggregateRegistryInterface::setAggregateRegistry(mRegistry);
    QVRegistryLookupInterface::setRegistry(mRegistry);
    QVItemHandlerInterface::setItemHandler(mRegistry->itemHandler());
}

ScopedRegistry::~ScopedRegistry()
{
    // The handler goes first, as it holds a plain pointer to the registry. The registry itself is
    // released after this body, when the seams are already empty.
    QVItemHandlerInterface::setItemHandler(nullptr);
    QVRegistryLookupInterface::setRegistry(nullptr);
    QVAggregateRegistryInterface::setAggregateRegistry(nullptr);
}

// ---- RecordingRouter ----

void RecordingRouter::processRequest(const QVRequestPtr& request)
{
    // Each request gets its own delegate, so a cancel count belongs to one request.
    request->setDelegate(std::make_shared<StubDelegate>());
}

bool RecordingRouter::addRequestToPool(const QVRequestPtr& request)
{
    // Refusal is tested first, so a refused request is not left marked as queued.
    if (mRefusing.load() || !request->markQueued())
        return false;
    std::lock_guard lock(mLock);
    mQueued.push_back(request);
    return true;
}

int RecordingRouter::queueCount() const
{
    std::lock_guard lock(mLock);
    return static_cast<int>(mQueued.size());
}

QVRequestPtr RecordingRouter::lastQueued() const
{
    std::lock_guard lock(mLock);
    return mQueued.empty() ? nullptr : mQueued.back();
}

std::vector<QVRequestPtr> RecordingRouter::queued() const
{
    std::lock_guard lock(mLock);
    return mQueued;
}

void RecordingRouter::forget()
{
    std::lock_guard lock(mLock);
    mQueued.clear();
}

void RecordingRouter::answer(const QVRequestPtr& request, const QVariantList& items, int pendingData)
{
    const std::shared_ptr<QVDelegate> responder = request->requestInfo()->responder();
    const int type = request->requestType();
    std::thread worker([&] {
        // A listing that calls again by itself stays under way; any other answer ends this queueing.
        if (!(pendingData & C::kPendingMoreResults))
            request->clearQueued();
        // Called after the mark is cleared, because a responder that queues the same request again
        // would otherwise be turned down by markQueued.
        responder->didEndWithDataPendingDataRequest(items, pendingData, type);
    });
    // Joining keeps the variables captured by reference alive and completes the reply before the
    // test goes on. A responder that waited for the calling thread would hang here.
    worker.join();
}

void RecordingRouter::fail(const QVRequestPtr& request, const QString& errorText)
{
    const std::shared_ptr<QVDelegate> responder = request->requestInfo()->responder();
    const int type = request->requestType();
    std::thread worker([&] {
        request->clearQueued();
        responder->didErrorOccuredRequest(QVError::pluginError(errorText), type);
    });
    worker.join();
}

ScopedRouter::ScopedRouter()
{
    QVMediaItem::setRequestRouter(mRouter);
}

ScopedRouter::~ScopedRouter()
{
    QVMediaItem::setRequestRouter(nullptr);
}

// ---- items ----

QVariantMap siteItem(const QString& itemID, const QString& title)
{
    return { { C::kMediaId, itemID }, { C::kMediaTitle, title.isEmpty() ? itemID : title },
        { C::kMediaDownloadUrl, QStringLiteral("http://127.0.0.1:9/files/") + itemID } };
}

QVariantList siteItems(const QString& prefix, int first, int count)
{
    QVariantList items;
    // For example, prefix "n", first 3 and count 2 give n3 and n4; a count of 0 gives an empty
    // list.
    for (int i = first; i < first + count; ++i)
        items.append(siteItem(prefix + QString::number(i)));
    return items;
}

// ---- NotificationRecorder ----

NotificationRecorder::NotificationRecorder(const QStringList& names)
    : mFilter(names)
{
    // The observer names no notification and filters in the callback; an empty filter keeps them
    // all. The callback holds this, so the destructor must remove it before the members go.
    mToken = NotificationCenter::defaultCenter().addObserver(QString(), QVariant(), [this](const QVNotification& n) {
        if (!mFilter.isEmpty() && !mFilter.contains(n.name))
            return;
        std::lock_guard lock(mLock);
        mAllOnMain = mAllOnMain && MainThread::isMainThread();
        mPosted.push_back(n);
    });
}

NotificationRecorder::~NotificationRecorder()
{
    NotificationCenter::defaultCenter().removeObserver(mToken);
}

QStringList NotificationRecorder::names() const
{
    std::lock_guard lock(mLock);
    QStringList result;
    for (const QVNotification& n : mPosted)
        result.append(n.name);
    return result;
}

int NotificationRecorder::countOf(const QString& name) const
{
    // names() takes the lock itself, so it must not be held here.
    return static_cast<int>(names().count(name));
}

QVNotification NotificationRecorder::last(const QString& name) const
{
    std::lock_guard lock(mLock);
    // Searched from the back to find the newest. With no match the caller gets a default
    // notification, not an error.
    for (auto it = mPosted.crbegin(); it != mPosted.crend(); ++it) {
        if (it->name == name)
            return *it;
    }
    return {};
}

bool NotificationRecorder::allOnMainThread() const
{
    std::lock_guard lock(mLock);
    return mAllOnMain;
}

void NotificationRecorder::clear()
{
    std::lock_guard lock(mLock);
    // Only the list is emptied; an earlier finding about the thread stays in mAllOnMain.
    mPosted.clear();
}

// ---- RecordingFollowUps ----

void RecordingFollowUps::messageFromSmartFolder(const QList<QVMediaItemPtr>& items)
{
    ++slideshows;
    lastItemCount.store(static_cast<int>(items.size()));
}

void RecordingFollowUps::tranferMediasOfTypeFromCollection(const QList<QVMediaItemPtr>& items, int, const QString&)
{
    ++transfers;
    // Overwrites the count from a slideshow, so after both follow-ups the value is that of the
    // later call.
    lastItemCount.store(static_cast<int>(items.size()));
}

std::shared_ptr<QVAggregate> aggregateOf(const QVNotification& notification)
{
    return notification.object.value<std::shared_ptr<QVAggregate>>();
}

} // namespace sitetest
