/*
 * Judges feed items against smart-folder rules, turns the site's date text into a QDateTime and
 * masks a secret in an error. The functions keep no state between calls. An item's verdict runs
 * from isFilterRuleSatisfiedForItem through ruleVerdict to doesRatingSatisfiesRule, while
 * QVFilterRules combines the results. The date parser moves one position through the text with
 * small readers that return false on a mismatch.
 */
#include "plugins/Vomaro/QVVomaroRules.h"

#include "core/contract/QVSmartFolderRules.h"
#include "plugins/kit/QVFilterRules.h"

#include <QDate>
#include <QTime>
#include <QUrl>

namespace QVVomaroRules {

namespace R = QVSmartFolderRules;

namespace {

// Reads 1 to `maxDigits` decimal digits at `pos`; false when there is none.
bool readNumber(QStringView text, qsizetype& pos, int maxDigits, int& value)
{
    const qsizetype start = pos;
    value = 0;
    // The digit cap keeps the value far from overflow. With a cap of 4, "20091-" gives 2009 and
    // stops at the "1", so the caller's test for "-" then fails.
    while (pos < text.size() && pos - start < maxDigits && text.at(pos) >= QLatin1Char('0')
        && text.at(pos) <= QLatin1Char('9')) {
        value = value * 10 + (text.at(pos).unicode() - '0');
        ++pos;
    }
    return pos > start;
}

// The position moves only on a match, so a failed read leaves it at the offending character.
bool readChar(QStringView text, qsizetype& pos, char c)
{
    if (pos >= text.size() || text.at(pos) != QLatin1Char(c))
        return false;
    ++pos;
    return true;
}

QString masked(QString text, const QString& secret, const QString& encodedSecret)
{
    static const QString kMask = QStringLiteral("<developer key>");
    text.replace(secret, kMask);
    // If encoding changes nothing, the first pass has already masked every occurrence. A secret
    // "a+b" needs both passes, since an address may carry it as "a%2Bb".
    if (encodedSecret != secret)
        text.replace(encodedSecret, kMask);
    return text;
}

} // namespace

QString lastTitleRuleText(const QVariantMap& filterRules)
{
    // A missing title rule and one with an empty text look the same to the caller.
    return QVFilterRules::lastTitleRuleText(filterRules).value_or(QString());
}

bool doesRatingSatisfiesRule(const QVariantMap& rule, const QVariantMap& item)
{
    return QVFilterRules::doesRatingSatisfyRule(rule, item);
}

bool ruleVerdict(const QVariantMap& rule, const QVariantMap& item)
{
    if (QVFilterRules::isRuleOfKind(rule, R::kFilterTitle))
        return true;
    if (QVFilterRules::isRuleOfKind(rule, R::kFilterRating))
        return doesRatingSatisfiesRule(rule, item);
    return false;
}

bool isFilterRuleSatisfiedForItem(const QVariantMap& filterRules, const QVariantMap& item)
{
    return QVFilterRules::areRulesSatisfied(
        filterRules, [&item](const QVariantMap& rule) { return ruleVerdict(rule, item); });
}

QDateTime parseDateAdded(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!readNumber(text, pos, 4, year) || !readChar(text, pos, '-') || !readNumber(text, pos, 2, month)
        || !readChar(text, pos, '-') || !readNumber(text, pos, 2, day))
        return {};
    // Without this check "2009-03-0412:30:00" would pass, because the day stops after two digits.
    const qsizetype gap = pos;
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    if (pos == gap)
        return {};
    if (!readNumber(text, pos, 2, hour) || !readChar(text, pos, ':') || !readNumber(text, pos, 2, minute)
        || !readChar(text, pos, ':') || !readNumber(text, pos, 2, second))
        return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // The readers check only digits, so ranges are settled here: "2009-02-30" reads well but is no
    // real date.
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime at(date, time, Qt::LocalTime);
    return at.isValid() ? at : QDateTime();
}

QVError withoutSecret(const QVError& error, const QString& secret)
{
    // Replacing an empty string would insert the mask around every character.
    if (secret.isEmpty())
        return error;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    QVariantMap info = error.userInfo();
    for (auto it = info.begin(); it != info.end(); ++it) {
        // A QUrl or QByteArray value is stored back as a QString, even when nothing in it was
        // masked.
        if (it.value().typeId() == QMetaType::QString || it.value().typeId() == QMetaType::QUrl
            || it.value().typeId() == QMetaType::QByteArray)
            it.value() = masked(it.value().toString(), secret, encoded);
    }
    // Domain and description are the fixed texts the application compares; only the user info carries the
    // transport's own words, which may quote the address.
    return QVError(error.domain(), error.code(), error.localizedDescription(), info);
}

} // namespace QVVomaroRules
