/*
 * Reads the fixed-width saved date into UTC seconds plus an offset by integer arithmetic, and
 * builds the QDateTime on request. fromSavedText() checks the layout, then the digits, then the
 * ranges, and each step relies on the one before.
 */
#include "core/QVItemDate.h"

namespace {

// The caller guarantees that the range lies inside the text. On a non-digit, out keeps its old
// value.
bool digitsAt(QByteArrayView text, qsizetype at, int count, int& out)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be within 1 to 12, since it indexes the table.
int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar (years 1 and later).
qint64 daysSinceEpoch(int year, int month, int day)
{
    // Years are counted from March, which puts the leap day last. For 1970-01-01, y is 1969, era
    // 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080; 584388 + 135080 - 719468 gives 0.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

} // namespace

std::optional<QVItemDate> QVItemDate::fromSavedText(QByteArrayView text)
{
    // "YYYY-MM-DD HH:MM:SS +HHMM": 25 characters exactly.
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':'
        || text[19] != ' ' || (text[20] != '+' && text[20] != '-'))
        return std::nullopt;
    int year, month, day, hour, minute, second, offsetHours, offsetMinutes;
    if (!digitsAt(text, 0, 4, year) || !digitsAt(text, 5, 2, month) || !digitsAt(text, 8, 2, day)
        || !digitsAt(text, 11, 2, hour) || !digitsAt(text, 14, 2, minute) || !digitsAt(text, 17, 2, second)
        || !digitsAt(text, 21, 2, offsetHours) || !digitsAt(text, 23, 2, offsetMinutes))
        return std::nullopt;
    // The month is tested before daysInMonth() uses it.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59 || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    QVItemDate date;
    // The sign covers hours and minutes together: "+0530" gives 19800 and "-0530" gives -19800.
    // Subtracting it below turns local 14:03 at +0530 into 08:33 UTC.
    date.mOffset = (text[20] == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    date.mSeconds
        = daysSinceEpoch(year, month, day) * 86400 + qint64(hour) * 3600 + qint64(minute) * 60 + second - date.mOffset;
    date.mCompact = true;
    return date;
}

QDateTime QVItemDate::toDateTime() const
{
    if (!mCompact)
        return mDateTime;
    // As the general reading makes it: an offset of zero is UTC.
    return QDateTime::fromSecsSinceEpoch(mSeconds, Qt::OffsetFromUTC, mOffset);
}
