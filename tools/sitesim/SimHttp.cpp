/*
 * Converts between HTTP header text and plain values for dates, byte ranges and entity tags. The
 * functions share no state and open nothing; a caller passes in the resource's size or tag along
 * with the header text. Input that does not parse shows in the return value as an invalid date,
 * RangeResult::None or false. The range parser fills its output only when it answers Satisfiable.
 */
#include "tools/sitesim/SimHttp.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace qvsim::http {

namespace {

bool parseDigits(const QByteArray& text, qint64* value)
{
    // Eighteen digits stay below the qint64 limit of about 9.2e18, so the sum cannot overflow. On
    // failure *value is left untouched.
    if (text.isEmpty() || text.size() > 18)
        return false;
    qint64 result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
}

QByteArray stripWeak(QByteArray tag)
{
    tag = tag.trimmed();
    if (tag.startsWith("W/"))
        tag.remove(0, 2);
    return tag;
}

} // namespace

QByteArray formatDate(const QDateTime& time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

QDateTime parseDate(const QByteArray& text)
{
    const QString s = QString::fromLatin1(text.trimmed());
    // The weekday is redundant, and a wrong one is no reason to drop the date.
    const qsizetype comma = s.indexOf(QLatin1Char(','));
    // Without a comma indexOf gives -1, so mid(0) keeps the whole text.
    QDateTime time = QLocale::c().toDateTime(s.mid(comma + 1).trimmed(), QStringLiteral("dd MMM yyyy hh:mm:ss 'GMT'"));
    if (time.isValid()) {
        // The quoted GMT in the pattern is matched as plain text and sets no zone, so the clock
        // time is relabelled as UTC; a conversion would shift the hours.
        time.setTimeSpec(Qt::UTC);
        return time;
    }
    return QDateTime::fromString(s, Qt::RFC2822Date).toUTC();
}

RangeResult parseRange(const QByteArray& header, qint64 total, ByteRange* range)
{
    QByteArray spec = header.trimmed();
    if (!spec.startsWith("bytes="))
        return RangeResult::None;
    spec = spec.mid(6).trimmed();
    if (spec.contains(','))
        return RangeResult::None;
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return RangeResult::None;
    const QByteArray firstText = spec.left(dash).trimmed();
    const QByteArray lastText = spec.mid(dash + 1).trimmed();
    qint64 first = 0;
    qint64 last = 0;
    if (firstText.isEmpty()) {
        // Suffix form: the final `last` bytes.
        if (!parseDigits(lastText, &last))
            return RangeResult::None;
        if (last == 0 || total == 0)
            return RangeResult::Unsatisfiable;
        // With total 1000, "-200" gives first 800 and length 200, while "-5000" is held at first 0
        // and length 1000.
        range->first = qMax<qint64>(0, total - last);
        range->length = total - range->first;
        return RangeResult::Satisfiable;
    }
    if (!parseDigits(firstText, &first))
        return RangeResult::None;
    if (lastText.isEmpty()) {
        last = total - 1;
    } else {
        if (!parseDigits(lastText, &last) || last < first)
            return RangeResult::None;
        last = qMin(last, total - 1);
    }
    // With total 1000, "900-5000" has been cut to last 999 and yields length 100. On an empty
    // resource every first position ends here.
    if (first >= total)
        return RangeResult::Unsatisfiable;
    range->first = first;
    range->length = last - first + 1;
    return RangeResult::Satisfiable;
}

bool etagListMatches(const QByteArray& list, const QByteArray& etag)
{
    const QByteArray wanted = stripWeak(etag);
    const QList<QByteArray> tags = list.split(',');
    for (const QByteArray& tag : tags) {
        const QByteArray t = tag.trimmed();
        if (t == "*" || stripWeak(t) == wanted)
            return true;
    }
    return false;
}

} // namespace qvsim::http
