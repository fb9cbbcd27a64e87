#include "platform/VersionCompare.h"

namespace VersionCompare {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The digit run starting at i, without its leading zeros; i moves past the run.
QStringView digitRun(QStringView text, qsizetype& i)
{
    const qsizetype start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    qsizetype first = start;
    while (first < i && text[first] == u'0')
        ++first;
    return text.mid(first, i - first);
}

// The text without trailing zero components (".0", ".00.0"), so that "3.0.0", "3.0" and "3" are one version.
// Removing them before comparing, rather than excusing them afterwards, keeps the order consistent.
QStringView withoutTrailingZeros(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0) {
        qsizetype k = end;
        while (k > 0 && text[k - 1] == u'0')
            --k;
        if (k == end || k == 0 || text[k - 1] != u'.')
            break;
        end = k - 1;
    }
    return text.left(end);
}

} // namespace

int compare(QStringView fullA, QStringView fullB)
{
    const QStringView a = withoutTrailingZeros(fullA);
    const QStringView b = withoutTrailingZeros(fullB);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compared as digit strings, so that no run is too long to compare.
            const QStringView x = digitRun(a, i);
            const QStringView y = digitRun(b, j);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            const int order = x.compare(y);
            if (order != 0)
                return order < 0 ? -1 : 1;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace VersionCompare
