/*
 * Reads a feed's date text strictly from left to right and turns it into a local date-time. One
 * cursor passes over the text, each step consuming a piece and the first mismatch ending the parse
 * with an invalid QDateTime. The fields are range-checked together once all are read. A zone that
 * is understood then fixes an instant, which is converted to local time; otherwise the fields
 * stand as local wall-clock time.
 */
#include "plugins/kit/QVFeedDates.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace QVFeedDates {

namespace {

// A forward-only reader over text it does not own, so the viewed string must outlive it. Steps
// never go back: what a failed number() consumed stays consumed.
class Cursor {
public:
    explicit Cursor(QStringView text)
        : mText(text)
    {
    }

    bool atEnd() const { return mPos >= mText.size(); }
    // At the end this is a null character, which matches no digit, letter or separator, so callers
    // need no end check of their own.
    QChar peek() const { return atEnd() ? QChar() : mText.at(mPos); }

    // At least one space or tab.
    bool spaces()
    {
        const qsizetype start = mPos;
        while (!atEnd() && (peek() == QLatin1Char(' ') || peek() == QLatin1Char('\t')))
            ++mPos;
        return mPos > start;
    }
    void optionalSpaces() { spaces(); }

    // On a mismatch the position stays put, which lets zoneOffset treat the colon as optional by
    // ignoring the result.
    bool literal(QChar c)
    {
        if (peek() != c)
            return false;
        ++mPos;
        return true;
    }

    QStringView letters()
    {
        const qsizetype start = mPos;
        while (!atEnd()
            && ((peek() >= QLatin1Char('a') && peek() <= QLatin1Char('z'))
                || (peek() >= QLatin1Char('A') && peek() <= QLatin1Char('Z'))))
            ++mPos;
        return mText.sliced(start, mPos - start);
    }

    // minDigits to maxDigits ASCII digits; -1 when there are fewer.
    int number(int minDigits, int maxDigits)
    {
        int value = 0;
        int count = 0;
        // Stopping at maxDigits leaves surplus digits for the next step to reject: in "123 Feb"
        // the day reads as 12, then spaces() fails on the 3.
        while (count < maxDigits && !atEnd() && peek() >= QLatin1Char('0') && peek() <= QLatin1Char('9')) {
            value = value * 10 + (peek().unicode() - '0');
            ++mPos;
            ++count;
        }
        return count >= minDigits ? value : -1;
    }

private:
    QStringView mText;
    qsizetype mPos = 0;
};

// The first three letters of a name, folded to lower case, as one number to compare; 0 when there are fewer.
// Names come from Cursor::letters, which takes ASCII letters only.
std::uint32_t firstThree(QStringView name)
{
    if (name.size() < 3)
        return 0;
    std::uint32_t packed = 0;
    for (qsizetype i = 0; i < 3; ++i)
        packed = (packed << 8) | (name.at(i).unicode() | 0x20u); // ASCII letters differ in case by that bit
    return packed;
}

// The name must be lower case, because firstThree folds its input: "jan" gives 0x6A616E.
constexpr std::uint32_t packed(const char (&name)[4])
{
    return (std::uint32_t(std::uint8_t(name[0])) << 16) | (std::uint32_t(std::uint8_t(name[1])) << 8)
        | std::uint32_t(std::uint8_t(name[2]));
}

// Only three letters count, so "Feb" and "February" both give 2; 0 means no month.
int monthOf(QStringView name)
{
    static constexpr std::array<std::uint32_t, 12> kMonths { packed("jan"), packed("feb"), packed("mar"), packed("apr"),
        packed("may"), packed("jun"), packed("jul"), packed("aug"), packed("sep"), packed("oct"), packed("nov"),
        packed("dec") };
    const std::uint32_t letters = firstThree(name);
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (letters == kMonths[i])
            return int(i) + 1;
    }
    return 0;
}

bool isWeekday(QStringView name)
{
    static constexpr std::array<std::uint32_t, 7> kDays { packed("mon"), packed("tue"), packed("wed"), packed("thu"),
        packed("fri"), packed("sat"), packed("sun") };
    return std::find(kDays.begin(), kDays.end(), firstThree(name)) != kDays.end();
}

// The offset from UTC in seconds of a zone text, or false when the text names no zone we know.
bool zoneOffset(Cursor& cursor, int& seconds)
{
    const QChar sign = cursor.peek();
    if (sign == QLatin1Char('+') || sign == QLatin1Char('-')) {
        cursor.literal(sign);
        const int hours = cursor.number(2, 2);
        // Optional, so "+0100" and "+01:00" read alike.
        cursor.literal(QLatin1Char(':'));
        const int minutes = cursor.number(2, 2);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return false;
        // "-0530" gives -(5 * 3600 + 30 * 60) = -19800.
        seconds = (hours * 3600 + minutes * 60) * (sign == QLatin1Char('-') ? -1 : 1);
        return true;
    }
    struct Named {
        const char* name;
        int hours;
    };
    static constexpr std::array<Named, 12> kNamed { { { "GMT", 0 }, { "UTC", 0 }, { "UT", 0 }, { "Z", 0 },
        { "EST", -5 }, { "EDT", -4 }, { "CST", -6 }, { "CDT", -5 }, { "MST", -7 }, { "MDT", -6 }, { "PST", -8 },
        { "PDT", -7 } } };
    // Unlike month names, a zone name must match in full.
    const QStringView name = cursor.letters();
    for (const Named& named : kNamed) {
        if (name.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) {
            seconds = named.hours * 3600;
            return true;
        }
    }
    return false;
}

} // namespace

QDateTime parseRFC822Date(QStringView text)
{
    // A default-constructed zone is invalid, which selects the Qt::LocalTime conversion below.
    return parseRFC822Date(text, QTimeZone());
}

QDateTime parseRFC822Date(QStringView text, const QTimeZone& localZone)
{
    Cursor cursor(text.trimmed());
    // The weekday is required but not compared with the date, so a wrong one is accepted.
    if (!isWeekday(cursor.letters()) || !cursor.literal(QLatin1Char(',')))
        return {};
    cursor.optionalSpaces();
    const int day = cursor.number(1, 2);
    if (day < 0 || !cursor.spaces())
        return {};
    const int month = monthOf(cursor.letters());
    if (month == 0 || !cursor.spaces())
        return {};
    const int year = cursor.number(4, 4);
    if (year < 0 || !cursor.spaces())
        return {};
    const int hour = cursor.number(1, 2);
    if (hour < 0 || !cursor.literal(QLatin1Char(':')))
        return {};
    const int minute = cursor.number(1, 2);
    if (minute < 0 || !cursor.literal(QLatin1Char(':')))
        return {};
    const int second = cursor.number(1, 2);
    if (second < 0)
        return {};

    // The digit counts alone let through 31 Feb or 24:00:00; these checks refuse them, and also a
    // leap second written as 60.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};

    int offset = 0;
    if (cursor.spaces() && zoneOffset(cursor, offset)) {
        // The instant written, worked out directly: a date-time in the written offset would only be converted.
        constexpr qint64 kUnixEpochDay = 2440588; // the Julian day of 1970-01-01
        constexpr qint64 kMsecsPerDay = 86400000;
        // East of UTC the offset is positive, so it is subtracted: 2 Jan 1970 00:30:00 +0100 gives
        // 86400000 + 1800000 - 3600000 = 84600000, which is 23:30 UTC the day before.
        const qint64 instant
            = (date.toJulianDay() - kUnixEpochDay) * kMsecsPerDay + time.msecsSinceStartOfDay() - qint64(offset) * 1000;
        return localZone.isValid() ? QDateTime::fromMSecsSinceEpoch(instant, localZone)
                                   : QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime);
    }
    return QDateTime(date, time, Qt::LocalTime);
}

} // namespace QVFeedDates
