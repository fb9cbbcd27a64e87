#include "core/QVNaturalCompare.h"

namespace QVNaturalCompare {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The digit run starting at `from`, without its leading zeros; `from` moves past the run.
QStringView digitRun(QStringView text, qsizetype& from)
{
    const qsizetype start = from;
    while (from < text.size() && isAsciiDigit(text[from]))
        ++from;
    qsizetype first = start;
    while (first + 1 < from && text[first] == QLatin1Char('0'))
        ++first;
    return text.sliced(first, from - first);
}

} // namespace

int compare(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const QChar ca = a[i];
        const QChar cb = b[j];
        const bool digitA = isAsciiDigit(ca);
        const bool digitB = isAsciiDigit(cb);
        if (digitA && digitB) {
            const QStringView runA = digitRun(a, i);
            const QStringView runB = digitRun(b, j);
            // Without leading zeros the longer run is the larger number; runs of one length compare digit by digit.
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            const int digits = runA.compare(runB);
            if (digits != 0)
                return digits < 0 ? -1 : 1;
            continue;
        }
        // A number sorts where its first digit would among the other characters, so the order stays consistent.
        const char16_t foldedA = digitA ? u'0' : ca.toCaseFolded().unicode();
        const char16_t foldedB = digitB ? u'0' : cb.toCaseFolded().unicode();
        if (foldedA != foldedB)
            return foldedA < foldedB ? -1 : 1;
        ++i;
        ++j;
    }
    const bool restA = i < a.size();
    const bool restB = j < b.size();
    if (restA == restB)
        return 0;
    return restA ? 1 : -1;
}

} // namespace QVNaturalCompare
