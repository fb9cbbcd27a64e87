#include "plugins/kit/QVFeedDates.h"

#include <array>

namespace QVFeedDates {

namespace {

class Cursor {
public:
    explicit Cursor(QStringView text)
        : mText(text)
    {
    }

    bool atEnd() const { return mPos >= mText.size(); }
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

int monthOf(QStringView name)
{
    static constexpr std::array<const char*, 12> kMonths { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug",
        "sep", "oct", "nov", "dec" };
    if (name.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (name.first(3).compare(QLatin1String(kMonths[std::size_t(i)]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

bool isWeekday(QStringView name)
{
    static constexpr std::array<const char*, 7> kDays { "mon", "tue", "wed", "thu", "fri", "sat", "sun" };
    if (name.size() < 3)
        return false;
    for (const char* day : kDays) {
        if (name.first(3).compare(QLatin1String(day), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The offset from UTC in seconds of a zone text, or false when the text names no zone we know.
bool zoneOffset(Cursor& cursor, int& seconds)
{
    const QChar sign = cursor.peek();
    if (sign == QLatin1Char('+') || sign == QLatin1Char('-')) {
        cursor.literal(sign);
        const int hours = cursor.number(2, 2);
        cursor.literal(QLatin1Char(':'));
        const int minutes = cursor.number(2, 2);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return false;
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
    return parseRFC822Date(text, QTimeZone());
}

QDateTime parseRFC822Date(QStringView text, const QTimeZone& localZone)
{
    Cursor cursor(text.trimmed());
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

    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};

    int offset = 0;
    if (cursor.spaces() && zoneOffset(cursor, offset)) {
        const QDateTime written(date, time, Qt::OffsetFromUTC, offset);
        return localZone.isValid() ? written.toTimeZone(localZone) : written.toLocalTime();
    }
    return QDateTime(date, time, Qt::LocalTime);
}

} // namespace QVFeedDates
