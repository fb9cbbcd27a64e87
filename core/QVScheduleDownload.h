#pragma once

#include "core/contract/QVSmartFolderRules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

// One scheduled download: the key of the scheduled collection, its repeat option bits (1 now, 4 once, 8 daily,
// 16 weekly, 32 monthly) and its dates, always in ascending order so the first is the next one due. A plain
// value: the application and the schedule daemon each keep their own copies and exchange them by value.
// Not locked: one thread at a time.
class QVScheduleDownload {
public:
    QVScheduleDownload() = default; // no dates, no key, option "once"

    // Adds the date and keeps the dates ascending. An invalid date has no place in the order and is ignored.
    void setDate(const QDateTime& date);
    // Takes the list as the entry's dates (invalid ones left out) and sorts it.
    void setDates(const QList<QDateTime>& dates);
    void setDownloadOption(int option) { m_DownloadOption = option; }
    void setString(const QString& key) { m_Aggregate = key; }

    // The first (earliest) date; an invalid date when there is none.
    QDateTime dateofDownload() const;
    // Removes the first date; nothing when there is none.
    void removeDate();
    bool anyPending() const { return !m_TimeForDownload.isEmpty(); }

    const QString& keyOfAggregateScheduled() const { return m_Aggregate; }
    int downloadOption() const { return m_DownloadOption; }
    const QList<QDateTime>& scheduledDates() const { return m_TimeForDownload; }

    // ---- repeating ----
    // Whether the option bits repeat (daily, weekly or monthly; the first of these wins).
    static bool isRepeating(int option);
    // The first date of the option's repeat series through `date` that lies after `now`: `date` moved on by
    // whole days, weeks or calendar months in the zone's wall-clock time, so the time of day survives
    // daylight-saving changes and a month end is clamped (Jan 31 -> Feb 29; Jan 31 missed twice -> Mar 31).
    // A date missed many times thus moves on once, straight past `now`. A wall-clock time that falls into a
    // daylight-saving gap is pushed forward by the gap. Invalid when the option does not repeat or an argument is
    // invalid.
    static QDateTime nextDateAfter(
        const QDateTime& date, int option, const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // Moves a repeating entry on: its first date is replaced by nextDateAfter(first, option, now) and the dates
    // are sorted again. False, and nothing changed, when the entry does not repeat or has no date (the date is
    // then used up and the caller removes it).
    bool reUseDate(const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());

    // Same key, option and dates (dates compared as instants).
    friend bool operator==(const QVScheduleDownload&, const QVScheduleDownload&) = default;

private:
    void sortDates();

    QList<QDateTime> m_TimeForDownload;
    QString m_Aggregate;
    int m_DownloadOption = QVSmartFolderRules::kScheduleOnce;
};
