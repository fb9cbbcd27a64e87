/*
 * Turns milliseconds into label texts and whole seconds, all through the same split, so the texts
 * and the count drop the same parts.
 */
#include "playback/Movie/QVMovieTimeText.h"

#include <algorithm>

namespace {
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QVMovieTimeText::Parts QVMovieTimeText::split(qint64 ms)
{
    // Negative times count as zero, so remainingText past the end gives "-00:00". 90061000 ms is
    // 90061 s, which splits into 1 day, 1 hour, 1 minute and 1 second.
    const qint64 total = std::max<qint64>(0, ms) / 1000;
    Parts parts;
    parts.seconds = static_cast<int>(total % 60);
    parts.minutes = static_cast<int>((total / 60) % 60);
    parts.hours = static_cast<int>((total / 3600) % 24);
    parts.days = static_cast<int>(total / 86400);
    return parts;
}

QString QVMovieTimeText::labelText(qint64 ms)
{
    const Parts parts = split(ms);
    QString text = twoDigits(parts.minutes) + QLatin1Char(':') + twoDigits(parts.seconds);
    if (parts.hours != 0)
        text.prepend(twoDigits(parts.hours) + QLatin1Char(':'));
    return text;
}

QString QVMovieTimeText::remainingText(qint64 durationMs, qint64 currentMs)
{
    return QLatin1Char('-') + labelText(durationMs - currentMs);
}

int QVMovieTimeText::wholeSeconds(qint64 ms)
{
    const Parts parts = split(ms);
    // 25 hours give 3600 here, the same hour the label shows.
    return parts.hours * 3600 + parts.minutes * 60 + parts.seconds;
}
