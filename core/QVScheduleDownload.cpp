#include "core/QVScheduleDownload.h"

#include <algorithm>

namespace {

enum class Step { None, Days, Months };

struct Period {
    Step step = Step::None;
    int length = 0; // days or months per period
};

Period periodOf(int option)
{
    using namespace QVSmartFolderRules;
    if (option & kScheduleDaily)
        return { Step::Days, 1 };
    if (option & kScheduleWeekly)
        return { Step::Days, 7 };
    if (option & kScheduleMonthly)
        return { Step::Months, 1 };
    return {};
}

// The instant of a wall-clock time in the zone. Qt leaves a time inside a daylight-saving gap invalid; such a
// time is read with the offset in force before the gap, which moves it forward by the gap's length.
QDateTime wallClock(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    QDateTime exact(date, time, zone);
    if (exact.isValid())
        return exact;
    const int before = zone.offsetFromUtc(QDateTime(date, time, Qt::UTC).addDays(-1));
    return QDateTime(date, time, Qt::OffsetFromUTC, before).toTimeZone(zone);
}

QDateTime stepped(const QDateTime& local, const Period& period, qint64 periods, const QTimeZone& zone)
{
    const QDate date = period.step == Step::Days ? local.date().addDays(periods * period.length)
                                                 : local.date().addMonths(int(periods * period.length));
    return wallClock(date, local.time(), zone);
}

} // namespace

void QVScheduleDownload::setDate(const QDateTime& date)
{
    if (!date.isValid())
        return;
    m_TimeForDownload.append(date);
    sortDates();
}

void QVScheduleDownload::setDates(const QList<QDateTime>& dates)
{
    m_TimeForDownload.clear();
    for (const QDateTime& date : dates) {
        if (date.isValid())
            m_TimeForDownload.append(date);
    }
    sortDates();
}

QDateTime QVScheduleDownload::dateofDownload() const
{
    return m_TimeForDownload.isEmpty() ? QDateTime() : m_TimeForDownload.constFirst();
}

void QVScheduleDownload::removeDate()
{
    if (!m_TimeForDownload.isEmpty())
        m_TimeForDownload.removeFirst();
}

bool QVScheduleDownload::isRepeating(int option)
{
    return periodOf(option).step != Step::None;
}

QDateTime QVScheduleDownload::nextDateAfter(
    const QDateTime& date, int option, const QDateTime& now, const QTimeZone& zone)
{
    const Period period = periodOf(option);
    if (period.step == Step::None || !date.isValid() || !now.isValid() || !zone.isValid())
        return {};
    const QDateTime local = date.toTimeZone(zone);
    const QDateTime localNow = now.toTimeZone(zone);

    // Jump close to `now` at once: a date from long ago must not cost one step per missed period. The estimate
    // counts whole periods between the calendar dates, so it never passes the first date after `now`.
    qint64 periods = 1;
    if (period.step == Step::Days) {
        periods = std::max<qint64>(1, local.date().daysTo(localNow.date()) / period.length);
    } else {
        const qint64 months = (qint64(localNow.date().year()) - local.date().year()) * 12
            + (localNow.date().month() - local.date().month());
        periods = std::max<qint64>(1, months / period.length);
    }
    // Counted from the original date each time, so a clamped month end does not creep (Jan 31 -> Mar 31).
    QDateTime next = stepped(local, period, periods, zone);
    while (next.isValid() && next <= now)
        next = stepped(local, period, ++periods, zone);
    return next;
}

bool QVScheduleDownload::reUseDate(const QDateTime& now, const QTimeZone& zone)
{
    if (m_TimeForDownload.isEmpty())
        return false;
    const QDateTime next = nextDateAfter(m_TimeForDownload.constFirst(), m_DownloadOption, now, zone);
    if (!next.isValid())
        return false;
    m_TimeForDownload.removeFirst();
    setDate(next);
    return true;
}

void QVScheduleDownload::sortDates()
{
    std::stable_sort(m_TimeForDownload.begin(), m_TimeForDownload.end());
}
