#pragma once

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateCreationResponse.h"
#include "core/QVMediaItem.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVScheduledAggregateInterface.h"
#include "core/QVSiteAggregateInterface.h"
#include "core/QVUserDataStore.h"
#include "platform/NotificationCenter.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace qvtest {

// A requester that records every answer and whether it came on the main thread.
class RecordingDelegate : public QVAggregateCreationResponse {
public:
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override;
    std::vector<std::shared_ptr<QVAggregate>> answers;
    std::vector<bool> onMainThread;
};

// A site listing or search as the registry sees one: it registers only when a batch of results arrives, from
// a worker thread like a plug-in's callback.
class FakeSiteAggregate : public QVAggregate, public QVSiteAggregateInterface {
public:
    void initWithInfo(const QVariantMap& info) override;
    // Adds the items on a worker thread and hands the collection to the registry from there.
    void deliverBatchFromWorker(const QList<QVMediaItemPtr>& items);

    bool isItemsObtained() const override { return obtained.load(); }
    void getMediaListFromInfo(const QVariantMap&) override { ++fetches; }
    void cancelDataRequest() override { ++cancels; }
    QString userName() const override { return user; }
    QString userPassword() const override { return password; }
    bool isSearchAggregateSaved() const override { return saved; }
    void removePasswordFromKeychain() override { ++passwordRemovals; }

    std::atomic<bool> obtained { false };
    int fetches = 0;
    int cancels = 0;
    int passwordRemovals = 0;
    QString user;
    QString password;
    bool saved = false;
};

// A smart folder as the registry sees one: a site collection with a download schedule, registered at once.
class FakeSmartAggregate : public FakeSiteAggregate, public QVScheduledAggregateInterface {
public:
    void initWithInfo(const QVariantMap& info) override;
    int scheduledDownloadState() const override { return state; }
    void setScheduledDownloadState(int newState) override { state = newState; }
    int state = 0;
};

// A data store that records which file each save would write. An autosave writes on a thread of its own: read
// writtenFiles once the registry's waitForAutoSaves() has joined it.
class FakeUserDataStore : public QVUserDataStore {
public:
    int serializeWithObjectToTemp(
        QVAggregateController& registry, QVSaveDataConversion& adapter, bool alternate) override;
    void deserializeWithObject(QVAggregateController& registry, QVSaveDataConversion& adapter) override;
    QStringList writtenFiles; // file names, in save order
    std::atomic<int> saves { 0 }; // writes ended so far
    std::function<void()> onWrite; // runs inside each write, on the writing thread
    int result = 0;
    int loads = 0;
};

// Records every notification posted on the default centre while it lives.
class Notifications {
public:
    Notifications();
    ~Notifications();
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;
    int countOf(const QString& name) const;
    QVNotification last(const QString& name) const;

private:
    NotificationCenter::Token mToken = 0;
    mutable std::mutex mLock;
    std::vector<QVNotification> mPosted;
};

QVMediaItemPtr makeItem(
    const QString& itemID, int type = QVMediaItem::kPhotoItem, int state = QVMediaItem::kDownloaded);

// A registry of the test's own, installed as the program's, with two sites, a clock the test moves, a
// recording data store and a thumbnails folder in a temporary folder.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The options the test's registries are made with.
    QVAggregateController::Options options();

    // A fresh request of the type, answered to delegate.
    QVAggregateRequest request(int type, int category = QVAggregate::kPhotoCategory, const QString& name = {});
    // A registered collection made through the registry's own request path.
    std::shared_ptr<QVAggregate> make(int type, int category = QVAggregate::kPhotoCategory, const QString& name = {});
    void advanceClock(std::chrono::seconds by) { now += by; }

    std::shared_ptr<QVAggregateController> registry;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<FakeUserDataStore> store = std::make_shared<FakeUserDataStore>();
    std::chrono::steady_clock::time_point now { std::chrono::hours(1000) };
    QTemporaryDir thumbnails;
    std::atomic<int> storageCalls { 0 };
    std::function<void()> onStorageCall; // runs inside the thumbnail pass (tests that hold a pass)
};

} // namespace qvtest
