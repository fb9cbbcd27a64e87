#pragma once

#include "core/QVAggregate.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "platform/NotificationCenter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qvtest {

// A registry of collections built directly by the tests: registration records the predefined roles with its
// own item handler, and the downloading collection it is asked for is made at once and answered to the handler.
class FakeAggregateRegistry : public QVAggregateRegistryInterface {
public:
    FakeAggregateRegistry();

    // Makes a collection of the class T, initialised (and so registered) with these details.
    template <class T = QVAggregate>
    std::shared_ptr<T> make(
        const QString& key, int type, int category = QVAggregate::kPhotoCategory, const QString& name = QString())
    {
        auto aggregate = std::make_shared<T>();
        aggregate->initWithInfo({ { kAggrKey, key }, { kAggrType, type }, { kAggrCategory, category },
            { kAggrName, name.isEmpty() ? key : name } });
        return aggregate;
    }

    void controllerDidReceiveAggregate(const std::shared_ptr<QVAggregate>& aggregate) override;
    std::shared_ptr<QVAggregate> aggregateForKey(const QString& key) const override;
    QList<std::shared_ptr<QVAggregate>> aggregateList() const override;
    std::shared_ptr<QVItemHandler> itemHandler() const override { return mHandler; }
    void createDownloadingAggregateWithItem(const QList<std::shared_ptr<QVMediaItem>>& items) override;
    void incrementAutoSaveCount() override { ++autoSaveCount; }
    QString siteTitleOfSiteWithKey(const QString& siteKey) const override { return siteTitles.value(siteKey); }
    QString versionOfXMLFileUsedForReading() const override { return version; }

    int autoSaveCount = 0;
    int downloadingCreations = 0;
    QHash<QString, QString> siteTitles;
    QString version;

private:
    std::shared_ptr<QVItemHandler> mHandler;
    QList<std::shared_ptr<QVAggregate>> mAggregates; // registration order
    bool mDownloadingRequested = false;
};

// Installs a fresh FakeAggregateRegistry as the program's registry for the life of the object.
class ScopedRegistry {
public:
    ScopedRegistry();
    ~ScopedRegistry();
    FakeAggregateRegistry& operator*() const { return *mRegistry; }
    FakeAggregateRegistry* operator->() const { return mRegistry.get(); }

private:
    std::shared_ptr<FakeAggregateRegistry> mRegistry;
};

// Texts from plain literals (the build forbids the implicit conversion).
QStringList strings(const std::vector<const char*>& texts);

QVMediaItemPtr makeItem(
    const QString& itemID, int type = QVMediaItem::kPhotoItem, int state = QVMediaItem::kNotDownloaded);

// Records every notification posted on the default centre while it lives.
class NotificationRecorder {
public:
    NotificationRecorder();
    ~NotificationRecorder();
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    QStringList names() const;
    int countOf(const QString& name) const;
    // The last notification of that name (an empty one when none was posted).
    QVNotification last(const QString& name) const;
    void clear() { mPosted.clear(); }

private:
    NotificationCenter::Token mToken = 0;
    std::vector<QVNotification> mPosted;
};

} // namespace qvtest
