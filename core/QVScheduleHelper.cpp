/*
 * Turns a collection's action list into the repeat bits and dates of its schedule entry and into
 * the text shown for its download time, and keeps the atomic state value. The entry is filled from
 * the list alone and does not depend on the state, while the time text looks at both. The
 * conditional setter is for callers that may race with another thread's change of state.
 */
#include "core/QVScheduleHelper.h"

#include "core/QVScheduleDownload.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/TextValue.h"

#include <QLocale>
#include <QVariantMap>

namespace R = QVSmartFolderRules;

bool QVScheduleHelper::setScheduledDownloadStateUnless(int state, int unless)
{
    int current = mScheduledDownloadState.load();
    while (current != unless) {
        // A failed exchange loads the value now held into current, so the loop tests it against
        // unless again; a cancel set by another thread in between is seen and not overwritten.
        if (mScheduledDownloadState.compare_exchange_weak(current, state))
            return true;
    }
    return false;
}

int QVScheduleHelper::scheduledDownloadStateFromSaved(int savedState)
{
    switch (savedState) {
    case kDownloading:
        return kIdle;
    case kScheduledAndDownloading:
        return kScheduled;
    default:
        return savedState;
    }
}

void QVScheduleHelper::scheduledDownloadInfoFromArray(
    QVScheduleDownload& entry, const QVariantList& actions, const QDateTime& now)
{
    int option = 0;
    QList<QDateTime> dates;
    bool laterSeen = false;
    for (const QVariant& value : actions) {
        const QVariantMap action = value.toMap();
        switch (TextValue::intValue(action.value(R::kActionKey))) {
        case R::kActionDownloadNow:
            option |= R::kScheduleNow;
            dates.append(now);
            break;
        case R::kActionDownloadLater: {
            const long long repeat = TextValue::intValue(action.value(R::kDownloadOptionKey));
            // The repeat code sets the bit two places above it: a code of 1 gives 1 << 3 = 8. A
            // code out of range sets no bit, though its date is still added below.
            if (repeat >= R::kDownloadOnce && repeat <= R::kDownloadMonthly)
                option |= 1 << (repeat + 2);
            dates.append(action.value(R::kDownloadTime).toDateTime());
            laterSeen = true;
            break;
        }
        case R::kActionCreateSlideshow:
            if (actions.size() == 1 && !laterSeen) {
                option |= R::kScheduleNow;
                dates.append(now);
            }
            break;
        default:
            break;
        }
    }
    entry.setDownloadOption(option);
    entry.setDates(dates);
}

QString QVScheduleHelper::scheduledDownloadTimeString(const QVariantList& actions) const
{
    if (scheduledDownloadState() == kDownloadComplete)
        return {};
    for (const QVariant& value : actions) {
        const QVariantMap action = value.toMap();
        if (TextValue::intValue(action.value(R::kActionKey)) == R::kActionDownloadLater)
            return systemFormatForDate(action.value(R::kDownloadTime).toDateTime());
    }
    return {};
}

QString QVScheduleHelper::systemFormatForDate(const QDateTime& date)
{
    // Without this check an invalid date would come out as a lone space, not as a null string.
    if (!date.isValid())
        return {};
    const QLocale locale;
    return locale.toString(date.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(date.time(), QLocale::ShortFormat);
}
