#pragma once

// Stand-ins for what a media item talks to: the membership rules (counting downloads per parent as the real
// handler must, through the item's claim and release), the registry, the single-video lookup, a view, and a
// router that records requests so a test can answer them from a worker thread. Plus the preferences and the
// download folder of one test.

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVDynamicItemLookupInterface.h"
#include "core/QVItemHandlerInterface.h"
#include "core/QVMediaItem.h"
#include "core/QVPreviewURLReceiver.h"
#include "core/QVRegistryLookupInterface.h"
#include "core/QVRequestRouter.h"
#include "core/QVThumbnailImageReceiver.h"
#include "core/QVThumbnailsManager.h"
#include "core/contract/QVPluginDelegate.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace itemtest {

// A registry of one user collection ("Aggregate1"), installed as the one collections and items reach while it
// lives: what tells a download which files the library knows.
struct InstalledLibrary {
    InstalledLibrary()
    {
        QVAggregateController::Options options;
        options.siteList = QVariantMap();
        options.siteOrder = QVariantMap();
        registry = QVAggregateController::create(options);
        QVAggregateRegistryInterface::setAggregateRegistry(registry);
        collection = registry->aggregateFactory().newAggregateOfType(QVAggregate::kUserAggregate);
        collection->setAggregateKey(QStringLiteral("Aggregate1"));
        registry->addAggregate(collection);
    }
    ~InstalledLibrary() { QVAggregateRegistryInterface::setAggregateRegistry(nullptr); }
    InstalledLibrary(const InstalledLibrary&) = delete;
    InstalledLibrary& operator=(const InstalledLibrary&) = delete;

    std::shared_ptr<QVAggregateController> registry;
    std::shared_ptr<QVAggregate> collection;
};

// Counts per parent collection exactly as the membership rules do: up with the keys the item claims, down with
// the keys it releases. Records every call (main thread only) and notices a count going below zero.
class CountingItemHandler : public QVItemHandlerInterface {
public:
    void addItemToDownloading(const std::shared_ptr<QVMediaItem>& item) override
    {
        record(QStringLiteral("add"), item);
        if (!downloadingKey.isEmpty())
            item->addParentAggregateWithKey(downloadingKey);
        raise(item->claimDownloadingCount());
    }
    void itemDidFinishDownload(const std::shared_ptr<QVMediaItem>& item) override
    {
        record(QStringLiteral("finish"), item);
        leaveDownloading(item);
    }
    void removeItemFromDefaults(const std::shared_ptr<QVMediaItem>& item) override
    {
        record(QStringLiteral("remove"), item);
        leaveDownloading(item);
    }
    void downloadOfTheItemIsPaused(const std::shared_ptr<QVMediaItem>& item) override
    {
        record(QStringLiteral("pause"), item);
        lower(item->releaseDownloadingCount());
    }
    void downloadOfTheItemIsResumed(const std::shared_ptr<QVMediaItem>& item) override
    {
        record(QStringLiteral("resume"), item);
        raise(item->claimDownloadingCount());
    }
    void downloadedItemIsViewed(const std::shared_ptr<QVMediaItem>& item) override
    {
        record(QStringLiteral("viewed"), item);
    }
    void itemIsMarkedAsUnviewed(const std::shared_ptr<QVMediaItem>& item) override
    {
        record(QStringLiteral("unviewed"), item);
    }

    int count(const QString& key) const { return counts.value(key); }
    QStringList eventsFor(const QString& itemID) const
    {
        QStringList out;
        for (const auto& e : events)
            if (e.second == itemID)
                out << e.first;
        return out;
    }

    QString downloadingKey = QStringLiteral("downloading-key"); // empty: no downloading collection
    QHash<QString, int> counts;
    std::vector<std::pair<QString, QString>> events; // (event, item id)
    bool wentNegative = false;
    bool offMainThread = false;

private:
    void record(const QString& what, const std::shared_ptr<QVMediaItem>& item)
    {
        offMainThread = offMainThread || QThread::currentThread() != qApp->thread();
        events.emplace_back(what, item->itemID());
    }
    void raise(const QStringList& keys)
    {
        for (const QString& k : keys)
            ++counts[k];
    }
    void lower(const QStringList& keys)
    {
        for (const QString& k : keys)
            if (--counts[k] < 0)
                wentNegative = true;
    }
    void leaveDownloading(const std::shared_ptr<QVMediaItem>& item)
    {
        lower(item->releaseDownloadingCount());
        if (!downloadingKey.isEmpty())
            item->removeParentAggregateWithKey(downloadingKey);
    }
};

class FakeRegistry : public QVRegistryLookupInterface {
public:
    int aggregateTypeForKey(const QString& key) const override { return types.value(key, -1); }
    void decrementTotalItemCountOfAggregateWithKey(const QString& key) override
    {
        calls << QStringLiteral("decrement ") + key;
    }
    void setStateOfAggregateWithKey(const QString& key) override { calls << QStringLiteral("setState ") + key; }
    void incrementItemDownloadErrorCount() override { ++downloadErrors; }
    std::shared_ptr<QVThumbnailsManager> thumbnailsManager() const override { return cache; }
    QString versionOfXMLFileUsedForReading() const override { return version; }

    QHash<QString, int> types;
    QStringList calls;
    int downloadErrors = 0;
    std::shared_ptr<QVThumbnailsManager> cache = std::make_shared<QVThumbnailsManager>();
    QString version;
};

class FakeLookup : public QVDynamicItemLookupInterface {
public:
    void errorOccuredInDynamicItem(const std::shared_ptr<QVMediaItem>& item) override { errors << item->itemID(); }
    void setDisplayItem(bool display) override { displays << display; }
    QStringList errors;
    QList<bool> displays;
};

class RecordingView : public QVThumbnailImageReceiver, public QVPreviewURLReceiver {
public:
    void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>& item) override
    {
        std::lock_guard lock(mLock);
        thumbnails << item->itemID();
        onMain = onMain && QThread::currentThread() == qApp->thread();
    }
    void didReceivePreviewURL(const QString& address) override
    {
        std::lock_guard lock(mLock);
        previews << address;
        onMain = onMain && QThread::currentThread() == qApp->thread();
    }
    QStringList thumbnailCalls() const
    {
        std::lock_guard lock(mLock);
        return thumbnails;
    }
    QStringList previewCalls() const
    {
        std::lock_guard lock(mLock);
        return previews;
    }
    bool onMain = true;

private:
    mutable std::mutex mLock;
    QStringList thumbnails;
    QStringList previews;
};

// A delegate that does nothing by itself: the test sets its progress and reads what it was asked.
class StubDelegate : public QVPluginDelegate {
public:
    void setRequestInfo(const QVRequestInfoPtr&) override { }
    void pauseRequest() override { ++pauses; }
    void resumeRequest() override { ++resumes; }
    void cancelRequest() override { ++cancels; }
    void executeRequest() override { }
    void unexecuteRequest() override { }
    double progressOfTheRequest() override { return progress.load(); }
    std::atomic<double> progress { 0.0 };
    std::atomic<int> pauses { 0 }, resumes { 0 }, cancels { 0 };
};

// Binds every request to a StubDelegate and queues nothing: it keeps the requests so that the test answers them,
// as a delegate would, through the responder in their dictionary.
class RecordingRouter : public QVRequestRouter {
public:
    void processRequest(const QVRequestPtr& request) override
    {
        request->setDelegate(std::make_shared<StubDelegate>());
    }
    static StubDelegate* stub(const QVRequestPtr& request)
    {
        return static_cast<StubDelegate*>(&*request->pluginDelegate());
    }
    bool addRequestToPool(const QVRequestPtr& request) override
    {
        std::lock_guard lock(mLock);
        mRequests.push_back(request);
        return accept;
    }
    std::vector<QVRequestPtr> requests(int type = -1) const
    {
        std::lock_guard lock(mLock);
        std::vector<QVRequestPtr> out;
        for (const auto& r : mRequests)
            if (type < 0 || r->requestType() == type)
                out.push_back(r);
        return out;
    }
    QVRequestPtr last(int type) const
    {
        const auto all = requests(type);
        return all.empty() ? nullptr : all.back();
    }
    bool accept = true;

private:
    mutable std::mutex mLock;
    std::vector<QVRequestPtr> mRequests;
};

// Installs the stand-ins, a download location of its own and clean preferences; removes them afterwards.
class ItemEnvironment {
public:
    ItemEnvironment()
    {
        UserDefaults::standardUserDefaults().setStoragePathForTesting(folder.path() + QStringLiteral("/prefs.ini"));
        downloads = folder.path() + QStringLiteral("/media");
        QDir().mkpath(downloads);
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("DownloadLocation"), downloads);
        QVItemHandlerInterface::setItemHandler(handler);
        QVRegistryLookupInterface::setRegistry(registry);
        QVDynamicItemLookupInterface::setLookup(lookup);
    }
    ~ItemEnvironment()
    {
        QVItemHandlerInterface::setItemHandler(nullptr);
        QVRegistryLookupInterface::setRegistry(nullptr);
        QVDynamicItemLookupInterface::setLookup(nullptr);
        QVMediaItem::setRequestRouter(nullptr);
        QVMediaItem::setConversionQueue(nullptr);
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }
    ItemEnvironment(const ItemEnvironment&) = delete;
    ItemEnvironment& operator=(const ItemEnvironment&) = delete;

    QTemporaryDir folder;
    QString downloads;
    std::shared_ptr<CountingItemHandler> handler = std::make_shared<CountingItemHandler>();
    std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
    std::shared_ptr<FakeLookup> lookup = std::make_shared<FakeLookup>();
};

} // namespace itemtest
