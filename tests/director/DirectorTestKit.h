/*
 * Two recording doubles and a few helpers let a test drive the director without a bus or saved
 * collections. The director has to call getScheduleDownloadArray first: it sets connected, and
 * until then both ways of sending a list return false and record nothing. An update keeps the
 * connection, the final hand-back ends it, and both leave the sent list in held, so a later get
 * returns it. Tests fill held and available beforehand and read the records afterwards.
 */
#pragma once

// Stand-ins for what the scheduled-download director talks to: a daemon connection that records every call, a
// clock the test sets, and a registry holding the collections a test makes.

#include "core/QVAggregate.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVScheduleDaemonConnection.h"
#include "core/QVScheduleDownload.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>
#include <ostream>

// GoogleTest finds PrintTo through the namespace of the printed type, so this one and the next
// stay global, as the Qt types are.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Milliseconds are printed because two dates less than a second apart would otherwise look equal
// in a failure message.
inline void PrintTo(const QDateTime& date, std::ostream* os)
{
    *os << date.toString(Qt::ISODateWithMs).toStdString();
}

namespace directortest {

// The daemon as the director sees it: answers when `available`, keeps what it is sent.
class FakeDaemon : public QVScheduleDaemonConnection {
public:
    std::optional<QList<QVScheduleDownload>> getScheduleDownloadArray() override
    {
        // Failed attempts count as well, so gets tells how often the list was asked for, not how
        // often it was handed out.
        ++gets;
        if (!available)
            return std::nullopt;
        connected = true;
        return held;
    }
    bool updateSDArray(const QList<QVScheduleDownload>& entries) override
    {
        if (!connected)
            return false;
        updates.append(entries);
        held = entries;
        return true;
    }
    bool setScheduleDownLoadArrayAndLaunch(const QList<QVScheduleDownload>& entries, bool launch) override
    {
        if (!connected)
            return false;
        // Control ends with the hand-back, so a second one or a late update is refused until the
        // next get.
        connected = false;
        handedBack = entries;
        handedBackWithLaunch = launch;
        held = entries;
        return true;
    }
    bool isConnected() const override { return connected; }
    // Another connection took the schedule: the next update was refused.
    void takeControlAway()
    {
        // Cleared before controlLost is raised, so whoever reacts to it already sees isConnected
        // return false.
        connected = false;
        controlLost();
    }

    bool available = true;
    bool connected = false;
    QList<QVScheduleDownload> held;
    int gets = 0;
    QList<QList<QVScheduleDownload>> updates;
    std::optional<QList<QVScheduleDownload>> handedBack;
    bool handedBackWithLaunch = false;
};

// Collections by key; nothing else.
class FakeRegistry : public QVAggregateRegistryInterface {
public:
    void controllerDidReceiveAggregate(const std::shared_ptr<QVAggregate>& aggregate) override
    {
        mAggregates.append(aggregate);
    }
    std::shared_ptr<QVAggregate> aggregateForKey(const QString& key) const override
    {
        // With two collections under one key, the one received first wins.
        for (const auto& aggregate : mAggregates) {
            if (aggregate->aggregateKey() == key)
                return aggregate;
        }
        return nullptr;
    }
    QList<std::shared_ptr<QVAggregate>> aggregateList() const override { return mAggregates; }
    std::shared_ptr<QVItemHandler> itemHandler() const override { return nullptr; }
    void createDownloadingAggregateWithItem(const QList<std::shared_ptr<QVMediaItem>>&) override { }
    void incrementAutoSaveCount() override { }
    QString siteTitleOfSiteWithKey(const QString&) const override { return {}; }
    QString versionOfXMLFileUsedForReading() const override { return {}; }

private:
    QList<std::shared_ptr<QVAggregate>> mAggregates;
};

inline QVScheduleDownload entry(const QString& key, int option, const QList<QDateTime>& dates)
{
    QVScheduleDownload made;
    made.setString(key);
    made.setDownloadOption(option);
    made.setDates(dates);
    return made;
}

inline QStringList keysOf(const QList<QVScheduleDownload>& entries)
{
    QStringList keys;
    for (const QVScheduleDownload& item : entries)
        keys.append(item.keyOfAggregateScheduled());
    return keys;
}

} // namespace directortest
