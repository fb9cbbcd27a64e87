/*
 * Splits the work of a smart folder between the feed address and a check of each item. The text of
 * a title rule goes into the address, so isRuleSatisfied passes title rules without looking at the
 * item, while author rules are compared with the item itself. The functions keep no state.
 */
#include "plugins/Imbrook/QVImbrookQuery.h"

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/TextValue.h"
#include "plugins/kit/QVFilterRules.h"
#include "plugins/kit/QVKitTransport.h"
#include "plugins/kit/StringComparison.h"

#include <QUrl>

namespace QVImbrookQuery {

namespace R = QVSmartFolderRules;

namespace {

const QString kRecent = QStringLiteral("recent");

bool isRuleSatisfied(const QVariantMap& rule, const QVariantMap& item)
{
    if (QVFilterRules::isRuleOfKind(rule, R::kFilterTitle))
        return true;
    if (QVFilterRules::isRuleOfKind(rule, R::kFilterAuthor)) {
        if (TextValue::intValue(rule.value(R::kOptionKey)) != R::kTextOption)
            return false;
        // An item without an author fails the rule, whatever the rule's text is.
        const QVariant author = item.value(QVContract::kMediaAuthor);
        return author.isValid()
            && StringComparison::doesContains(author.toString(), rule.value(R::kValueKey).toString());
    }
    return false; // the site gives no ratings to compare
}

} // namespace

QString pathSegmentForText(const QString& text)
{
    const QString segment = QVKitTransport::searchQueryValue(text);
    // Starts true so that an empty segment, for which the loop never runs, is refused like "..";
    // in "a.b" the first letter clears it for good.
    bool onlyDots = true;
    for (const QChar c : segment)
        onlyDots = onlyDots && c == QLatin1Char('.');
    return onlyDots ? QString() : segment;
}

QString ruleTextForFilterRules(const QVariantMap& filterRules)
{
    return QVFilterRules::lastTitleRuleText(filterRules).value_or(kRecent);
}

bool isItemAcceptedByFilterRules(const QVariantMap& item, const QVariantMap& filterRules)
{
    return QVFilterRules::areRulesSatisfied(
        filterRules, [&item](const QVariantMap& rule) { return isRuleSatisfied(rule, item); });
}

} // namespace QVImbrookQuery
