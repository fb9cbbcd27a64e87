#pragma once

#include "core/QVScheduleDownload.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// The calls between the application and the schedule daemon, over D-Bus on the user's session bus. Both
// programs include this header, so the names and the shape of an entry on the wire are defined once.
//
// Interface kInterfaceName at kObjectPath, served under the bus name kBusName:
//   getScheduleDownloadArray() -> a(siax)
//       The application takes the list (once, at its start): the daemon deletes the launch marker, hands
//       control of the schedule to the calling connection, stops its own timer and starts watching that the
//       caller stays connected.
//   setScheduleDownLoadArrayAndLaunch(a(siax) entries, b launch)
//       The application hands the list back as it quits; with launch true the daemon starts the application
//       again shortly afterwards (restart after plug-in updates), otherwise it arms its own timer.
//   updateSDArray(a(siax) entries)
//       The application's list after a change; taken only from the connection that holds control. Any other
//       caller gets the error kErrorNotInControl and nothing changes: the application then knows that another
//       connection took the schedule (or the daemon holds it again) and takes it back.
//   quit()
//       The daemon writes its list and exits.
// Every call must come from a connection of the daemon's own user. Entries failing validateWire are refused
// whole with org.freedesktop.DBus.Error.InvalidArgs and nothing changes.
namespace QVScheduleDaemonProtocol {

inline const QString kBusName = QStringLiteral("org.quorvel.scheduledaemon");
inline const QString kObjectPath = QStringLiteral("/scheduledaemon");
// Spelled out again in the daemon's D-Bus class information, which must be a literal.
inline const QString kInterfaceName = QStringLiteral("org.quorvel.ScheduleDaemonProtocol");
inline const QString kGetScheduleDownloadArray = QStringLiteral("getScheduleDownloadArray");
inline const QString kSetScheduleDownLoadArrayAndLaunch = QStringLiteral("setScheduleDownLoadArrayAndLaunch");
inline const QString kUpdateSDArray = QStringLiteral("updateSDArray");
inline const QString kQuit = QStringLiteral("quit");

// Environment variable that gives both programs another bus name (tests run several daemons on one bus).
inline constexpr const char* kBusNameEnvironment = "QUORVEL_SCHEDULE_DAEMON_BUS_NAME";
inline QString busName()
{
    const QString overridden = qEnvironmentVariable(kBusNameEnvironment);
    return overridden.isEmpty() ? kBusName : overridden;
}

// The empty marker file the daemon leaves in the user's private temporary folder before it opens the
// application for a due download; the application at start takes it to mean "run hidden, scheduled".
inline const QString kMarkerFileName = QStringLiteral("zerathArg");
// The argument the daemon always starts the application with: open without showing a window.
inline const QString kHiddenArgument = QStringLiteral("--hidden");

// The error an update from a connection that does not hold the schedule gets.
inline const QString kErrorNotInControl = QStringLiteral("org.quorvel.ScheduleDaemonProtocol.Error.NotInControl");

// Limits of what one call may carry (and of what the schedule file is read for): far beyond what a person makes
// (one entry per scheduled folder, a date or two each), and small enough that a list at the limit is handled and
// written in a moment.
inline constexpr int kMaxEntries = 1000;
inline constexpr int kMaxDatesPerEntry = 100;
inline constexpr int kMaxKeyLength = 1024;
// The option bits an entry may carry (1 now, 4 once, 8 daily, 16 weekly, 32 monthly; 2 is unused but harmless).
inline constexpr int kOptionMask = 63;
// Dates from the year 1 to the year 9999, in milliseconds since 1970 (UTC).
inline constexpr qint64 kEarliestDateMs = -62135596800000LL;
inline constexpr qint64 kLatestDateMs = 253402300799999LL;

// One entry on the wire, signature (siax): collection key, option bits, dates in milliseconds since 1970 UTC.
struct WireEntry {
    QString key;
    qint32 option = 0;
    QList<qint64> dates;

    friend bool operator==(const WireEntry&, const WireEntry&) = default;
};
using WireList = QList<WireEntry>;

inline QDBusArgument& operator<<(QDBusArgument& argument, const WireEntry& entry)
{
    argument.beginStructure();
    argument << entry.key << entry.option << entry.dates;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, WireEntry& entry)
{
    argument.beginStructure();
    argument >> entry.key >> entry.option >> entry.dates;
    argument.endStructure();
    return argument;
}

// Must run before an object using the types is registered on a connection (QtDBus leaves out methods whose
// types it does not know) and before a reply is read.
inline void registerTypes()
{
    qDBusRegisterMetaType<WireEntry>();
    qDBusRegisterMetaType<WireList>();
}

inline WireEntry toWire(const QVScheduleDownload& entry)
{
    WireEntry wire;
    wire.key = entry.keyOfAggregateScheduled();
    wire.option = entry.downloadOption();
    for (const QDateTime& date : entry.scheduledDates())
        wire.dates.append(date.toMSecsSinceEpoch());
    return wire;
}

inline WireList toWire(const QList<QVScheduleDownload>& entries)
{
    WireList wire;
    wire.reserve(entries.size());
    for (const QVScheduleDownload& entry : entries)
        wire.append(toWire(entry));
    return wire;
}

// The entries the wire list stands for, each built afresh field by field (dates in local time), or nothing
// with the reason in *error when any part is out of bounds: too many entries or dates, a key too long, option
// bits outside kOptionMask, a date outside the years 1 to 9999.
inline std::optional<QList<QVScheduleDownload>> fromWire(const WireList& wire, QString* error = nullptr)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (wire.size() > kMaxEntries)
        return fail(QStringLiteral("too many entries (%1)").arg(wire.size()));
    QList<QVScheduleDownload> entries;
    entries.reserve(wire.size());
    for (qsizetype i = 0; i < wire.size(); ++i) {
        const WireEntry& item = wire.at(i);
        if (item.key.size() > kMaxKeyLength)
            return fail(QStringLiteral("entry %1: key too long").arg(i));
        if (item.option < 0 || (item.option & ~kOptionMask) != 0)
            return fail(QStringLiteral("entry %1: unknown option bits %2").arg(i).arg(item.option));
        if (item.dates.size() > kMaxDatesPerEntry)
            return fail(QStringLiteral("entry %1: too many dates (%2)").arg(i).arg(item.dates.size()));
        QList<QDateTime> dates;
        dates.reserve(item.dates.size());
        for (const qint64 ms : item.dates) {
            if (ms < kEarliestDateMs || ms > kLatestDateMs)
                return fail(QStringLiteral("entry %1: date out of range").arg(i));
            dates.append(QDateTime::fromMSecsSinceEpoch(ms));
        }
        QVScheduleDownload entry;
        entry.setDownloadOption(item.option);
        entry.setString(item.key);
        entry.setDates(dates);
        entries.append(entry);
    }
    return entries;
}

} // namespace QVScheduleDaemonProtocol

Q_DECLARE_METATYPE(QVScheduleDaemonProtocol::WireEntry)
