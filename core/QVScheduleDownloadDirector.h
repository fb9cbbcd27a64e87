#pragma once

#include "core/QVScheduleDownload.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QVScheduleDaemonConnection;
class QVTimerChangeNotif;
class QVWallClockTimer;
class SleepNotificationHandler;
struct QVNotification;

// Observed: a smart folder or the favourites folder got a schedule or had it edited; userInfo {"Aggregate": the
// collection as std::shared_ptr<QVAggregate>}. Posted on the main thread by the smart-folder handler. The
// director also observes kQVScheduleDidRemoveNotification (userInfo {"aggr_key"}).
inline constexpr QLatin1String kQVScheduleDidCreateNotification { "QVScheduleDidCreateNotification" };
inline constexpr QLatin1String kQVScheduleDidEditNotification { "QVScheduleDidEditNotification" };
inline const QString kScheduleAggregate = QStringLiteral("Aggregate");

// The application's scheduled downloads. It keeps one schedule entry per scheduled collection, sorted by the
// next date, starts the collection's download when that date comes, moves repeating entries on, and mirrors the
// list to the schedule daemon, which keeps it while the application is closed and starts the application when
// an entry falls due.
//
// - The list comes from the daemon at start (taking it hands control of the schedule to the application) and
//   goes back to it when the director is destroyed at quit. Without a daemon the director works on its own list
//   and tries the daemon again at the next mirroring; what the daemon then holds for collections this run never
//   touched is taken in.
// - One wall-clock timer waits for the first entry's date: it keeps its date across suspend and however far off
//   the date is. A step of the system clock and a wake from sleep check the list again at once.
// - An entry missed many times (the machine was off) fires once and moves straight on to its next date after
//   now; in one check each collection is started at most once.
// - Entries without a date, or without any known repeat bit, can neither fire nor move on: they are dropped.
//
// Main thread only; notifications posted on another thread are handled on the main thread.
class QVScheduleDownloadDirector : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // Starts the download of the collection with the key (a collection that no longer exists starts nothing).
    using Starter = std::function<void(const QString& key)>;

    // What the director is made with; each part left empty comes from the program.
    struct Options {
        Clock clock; // the current date; default the system clock
        std::optional<QTimeZone> zone; // whose wall clock repeating dates follow; default the system's
        // The daemon; default a QVScheduleDaemonClient on the session bus.
        std::shared_ptr<QVScheduleDaemonConnection> daemon;
        // Default: the registry's collection with the key, when it keeps a schedule, gets startDownload.
        Starter startDownload;
        // Where logind's sleep signal is heard; default the system bus.
        std::optional<QDBusConnection> wakeBus;
    };

    // The idle calls between two mirrorings of the list.
    static constexpr int kIdleCallsPerUpdate = 20;

    // Takes the list from the daemon, installs the clock-change and wake handlers and checks the list.
    // source: the smart-folder handler the director is made with (kept, not otherwise used).
    explicit QVScheduleDownloadDirector(QObject* source = nullptr, QObject* parent = nullptr);
    QVScheduleDownloadDirector(QObject* source, Options options, QObject* parent = nullptr);
    // Hands the list back to the daemon (reconnecting once if need be), with the relaunch flag.
    ~QVScheduleDownloadDirector() override;

    // The daemon is to start the application again once it has the list back (restart after plug-in updates).
    void setRelaunchMode(bool relaunch) { m_Applaunch = relaunch; }
    bool relaunchMode() const { return m_Applaunch; }

    void invalidateScheduleTimer();
    // The clock was set or the machine woke up.
    void timerViolated() { checkStatusAndSchedule(); }
    // Fires the first entry while it is due, moving it on or dropping its used date each time and mirroring the
    // list, then arms the timer for the first entry's date (or stops it when the list is empty).
    void checkStatusAndSchedule();
    void scheduleTimer(const QDateTime& date);
    // Mirrors the list on every kIdleCallsPerUpdate-th call.
    void onIdleTask();
    // Moves a repeating entry's first date on to its next date after now; false for an entry whose date is used up.
    bool reUseDate(QVScheduleDownload& entry) const;

    // The collection's schedule as its actions give it now.
    void createScheduleDownload(const QVNotification& notification);
    void removeScheduleDownload(const QVNotification& notification);
    // Puts the entry in place of the one for the same collection (or adds it), mirrors the list and checks it.
    void addScheduleDownload(const QVScheduleDownload& entry);
    // The position of the entry for the collection key; -1 when there is none.
    int checkIfKeyExists(const QString& key) const;
    int checkIfExists(const QVScheduleDownload& entry) const
    {
        return checkIfKeyExists(entry.keyOfAggregateScheduled());
    }

    const QList<QVScheduleDownload>& scheduleDownloads() const { return m_ScheduleDownloads; }
    // Sends the list to the daemon, first taking the daemon's list when not connected; false when it went nowhere.
    bool updateDaemon();
    bool isDaemonConnected() const;
    QObject* source() const { return m_Source.data(); }
    // The timer of the first entry (nullptr when none was ever armed) and the clock-change handler; tests reach
    // them to stand in for their events.
    QVWallClockTimer* scheduleTimerRef() const { return m_ScheduleTimer; }
    QVTimerChangeNotif* timerChangeNotif() const { return m_TimerChangeNotif; }
    SleepNotificationHandler* sleepChangeNotif() const { return m_SleepChangeNotif.get(); }

private:
    QDateTime now() const;
    // Takes the daemon's list: its entries for collections this run has not decided about join the list.
    bool connectToDaemon();
    void dropUnusable();
    void sortEntries();
    void observe(const QString& name, void (QVScheduleDownloadDirector::*handler)(const QVNotification&));
    void takeControlBack();

    QList<QVScheduleDownload> m_ScheduleDownloads; // sorted by first date, earliest first
    QVWallClockTimer* m_ScheduleTimer = nullptr;
    std::shared_ptr<QVScheduleDaemonConnection> m_Proxy;
    QVTimerChangeNotif* m_TimerChangeNotif = nullptr;
    std::unique_ptr<SleepNotificationHandler> m_SleepChangeNotif;
    bool m_Applaunch = false;
    QPointer<QObject> m_Source;

    Clock m_Clock;
    QTimeZone m_Zone;
    Starter m_Starter;
    int m_IdleCount = 0;
    bool m_TookControlBack = false; // since the last mirroring from the idle work
    bool m_Checking = false;
    // Collections whose schedule this run created, edited, removed or used up: the daemon's copy of theirs is old.
    QSet<QString> m_KeysDecidedHere;
    QList<std::uint64_t> m_ObserverTokens;
};
