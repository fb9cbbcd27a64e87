#include "plugins/Imbrook/QVImbrookQuery.h"

#include "core/QVPluginContract.h"
#include "core/QVSmartFolderRules.h"
#include "platform/TextValue.h"
#include "plugins/kit/StringComparison.h"

#include <QUrl>
#include <QVariantList>

namespace QVImbrookQuery {

namespace R = QVSmartFolderRules;

namespace {

const QString kRecent = QStringLiteral("recent");
constexpr int kMatchAny = 1; // index of "any rule" in the smart-folder editor's match choice

bool isTitleRule(const QVariantMap& rule)
{
    return rule.contains(R::kFilterKey) && TextValue::intValue(rule.value(R::kFilterKey)) == R::kFilterTitle;
}

bool isRuleSatisfied(const QVariantMap& rule, const QVariantMap& item)
{
    if (!rule.contains(R::kFilterKey))
        return false;
    switch (TextValue::intValue(rule.value(R::kFilterKey))) {
    case R::kFilterTitle:
        return true;
    case R::kFilterAuthor: {
        if (TextValue::intValue(rule.value(R::kOptionKey)) != R::kTextOption)
            return false;
        const QVariant author = item.value(QVContract::kMediaAuthor);
        return author.isValid()
            && StringComparison::doesContains(author.toString(), rule.value(R::kValueKey).toString());
    }
    default:
        return false; // the site gives no ratings to compare
    }
}

} // namespace

QString pathSegmentForText(const QString& text)
{
    QString folded;
    StringComparison::modifyForSearchCriteria(text, folded);
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(folded, QByteArrayLiteral("+")));
    bool onlyDots = true;
    for (const QChar c : segment)
        onlyDots = onlyDots && c == QLatin1Char('.');
    return onlyDots ? QString() : segment;
}

QString ruleTextForFilterRules(const QVariantMap& filterRules)
{
    QString text = kRecent;
    const QVariantList filters = filterRules.value(R::kFilters).toList();
    for (const QVariant& entry : filters) {
        const QVariantMap rule = entry.toMap();
        if (isTitleRule(rule))
            text = rule.value(R::kValueKey).toString();
    }
    return text;
}

bool isItemAcceptedByFilterRules(const QVariantMap& item, const QVariantMap& filterRules)
{
    const QVariantList filters = filterRules.value(R::kFilters).toList();
    if (filters.isEmpty())
        return false;
    const bool any = TextValue::intValue(filterRules.value(R::kFilterSelectionKey)) == kMatchAny;
    for (const QVariant& entry : filters) {
        const bool satisfied = isRuleSatisfied(entry.toMap(), item);
        if (any && satisfied)
            return true;
        if (!any && !satisfied)
            return false;
    }
    return !any;
}

} // namespace QVImbrookQuery
