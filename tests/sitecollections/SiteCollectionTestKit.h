#pragma once

// Stand-ins for what site collections talk to: a registry (collections by key, the membership rules, the item
// bookkeeping of smart folders and favourites) that records every registration call, and a router that keeps the
// requests it is given so that a test answers them from a worker thread as a plug-in would.

#include "core/QVAggregate.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVRegistryLookupInterface.h"
#include "core/QVRequestRouter.h"
#include "core/QVSmartAggregate.h"
#include "core/contract/QVPluginDelegate.h"
#include "platform/NotificationCenter.h"
#include "support/QtPrinters.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sitetest {

// Thread-safe: site collections look items up from data workers.
class FakeRegistry : public QVAggregateRegistryInterface, public QVRegistryLookupInterface {
public:
    FakeRegistry();

    // QVAggregateRegistryInterface
    void controllerDidReceiveAggregate(const std::shared_ptr<QVAggregate>& aggregate) override;
    std::shared_ptr<QVAggregate> aggregateForKey(const QString& key) const override;
    QList<std::shared_ptr<QVAggregate>> aggregateList() const override;
    std::shared_ptr<QVItemHandler> itemHandler() const override { return mHandler; }
    void createDownloadingAggregateWithItem(const QList<std::shared_ptr<QVMediaItem>>& items) override;
    void incrementAutoSaveCount() override { ++autoSaveCount; }
    QString siteTitleOfSiteWithKey(const QString&) const override { return {}; }
    QString versionOfXMLFileUsedForReading() const override { return {}; }

    // QVRegistryLookupInterface
    int aggregateTypeForKey(const QString& key) const override;
    void decrementTotalItemCountOfAggregateWithKey(const QString& key) override;
    void setStateOfAggregateWithKey(const QString& key) override;
    void incrementItemDownloadErrorCount() override { }
    std::shared_ptr<QVThumbnailsManager> thumbnailsManager() const override { return nullptr; }

    // How often controllerDidReceiveAggregate ran for the key (every batch answers again), and whether every call
    // came on the main thread.
    int answersFor(const QString& key) const;
    bool answersOnMainThread() const { return mAnswersOnMain.load(); }
    // Registers a collection made by the test (a library, the favourites folder...).
    template <class T = QVAggregate> std::shared_ptr<T> make(const QString& key, int type, int category)
    {
        auto aggregate = std::make_shared<T>();
        aggregate->initWithInfo(
            { { kAggrKey, key }, { kAggrType, type }, { kAggrCategory, category }, { kAggrName, key } });
        return aggregate;
    }

    std::atomic<int> autoSaveCount { 0 };

private:
    std::shared_ptr<QVItemHandler> mHandler;
    mutable std::mutex mLock; // guards the fields below
    QList<std::shared_ptr<QVAggregate>> mAggregates;
    QHash<QString, int> mAnswers;
    bool mDownloadingRequested = false;
    int mDownloadingCount = 0;
    std::atomic<bool> mAnswersOnMain { true };
};

// Installs a fresh registry as the program's (both seams) and its item handler, for the object's life.
class ScopedRegistry {
public:
    ScopedRegistry();
    ~ScopedRegistry();
    FakeRegistry* operator->() const { return mRegistry.get(); }
    const std::shared_ptr<FakeRegistry>& get() const { return mRegistry; }

private:
    std::shared_ptr<FakeRegistry> mRegistry = std::make_shared<FakeRegistry>();
};

// A delegate that does nothing by itself; cancel is counted.
class StubDelegate : public QVPluginDelegate {
public:
    void setRequestInfo(const QVRequestInfoPtr&) override { }
    void pauseRequest() override { }
    void resumeRequest() override { }
    void cancelRequest() override { ++cancels; }
    void executeRequest() override { }
    void unexecuteRequest() override { }
    double progressOfTheRequest() override { return 0.0; }
    std::atomic<int> cancels { 0 };
};

// Binds every request to a StubDelegate and keeps what it is asked to queue (refusing a request that waits
// already, as the pools do). answer()/fail() play the plug-in: on a thread of their own, through the responder
// of the request's dictionary, after the request left the queue.
class RecordingRouter : public QVRequestRouter {
public:
    void processRequest(const QVRequestPtr& request) override;
    bool addRequestToPool(const QVRequestPtr& request) override;

    int queueCount() const;
    QVRequestPtr lastQueued() const;
    std::vector<QVRequestPtr> queued() const;
    // Drops the requests it keeps, as the pools do with ended ones.
    void forget();
    // Refuses every request from now on, as a pool that was shut down does.
    void refuseAll() { mRefusing.store(true); }

    static void answer(const QVRequestPtr& request, const QVariantList& items, int pendingData);
    static void fail(const QVRequestPtr& request, const QString& errorText);

private:
    mutable std::mutex mLock;
    std::vector<QVRequestPtr> mQueued; // every queueing, in order
    std::atomic<bool> mRefusing { false };
};

// Installs the router as the engine's for the object's life.
class ScopedRouter {
public:
    ScopedRouter();
    ~ScopedRouter();
    RecordingRouter* operator->() const { return mRouter.get(); }

private:
    std::shared_ptr<RecordingRouter> mRouter = std::make_shared<RecordingRouter>();
};

// Item dictionaries as a site sends them.
QVariantMap siteItem(const QString& itemID, const QString& title = QString());
QVariantList siteItems(const QString& prefix, int first, int count);

// Records the notifications of the given names posted on the default centre, with the thread they came on.
class NotificationRecorder {
public:
    explicit NotificationRecorder(const QStringList& names = {});
    ~NotificationRecorder();
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    QStringList names() const;
    int countOf(const QString& name) const;
    QVNotification last(const QString& name) const;
    bool allOnMainThread() const;
    void clear();

private:
    QStringList mFilter;
    NotificationCenter::Token mToken = 0;
    mutable std::mutex mLock;
    std::vector<QVNotification> mPosted;
    bool mAllOnMain = true;
};

// The follow-ups a completed smart-folder run hands its items to.
class RecordingFollowUps : public QVSmartAggregate::FollowUps {
public:
    void messageFromSmartFolder(const QList<QVMediaItemPtr>& items) override;
    void tranferMediasOfTypeFromCollection(const QList<QVMediaItemPtr>& items, int type, const QString& name) override;
    std::atomic<int> slideshows { 0 };
    std::atomic<int> transfers { 0 };
    std::atomic<int> lastItemCount { -1 };
};

// The collection carried as a notification object.
std::shared_ptr<QVAggregate> aggregateOf(const QVNotification& notification);

} // namespace sitetest
