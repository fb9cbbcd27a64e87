/*
 * Reads a smart folder's rules out of its dictionary and decides whether they hold. The functions
 * keep no state between calls. The title lookups and the rating check judge rules themselves,
 * while areRulesSatisfied only walks the list and leaves each verdict to the caller's ruleHolds.
 */
#include "plugins/kit/QVFilterRules.h"

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/TextValue.h"

#include <QVariantList>

namespace QVFilterRules {

namespace R = QVSmartFolderRules;

bool isRuleOfKind(const QVariantMap& rule, int kind)
{
    // The contains test comes first so that a rule without the key is not judged by whatever
    // number an empty QVariant converts to.
    return rule.contains(R::kFilterKey) && TextValue::intValue(rule.value(R::kFilterKey)) == kind;
}

std::optional<QString> lastTitleRuleText(const QVariantMap& filterRules)
{
    std::optional<QString> text;
    const QVariantList filters = filterRules.value(R::kFilters).toList();
    for (const QVariant& entry : filters) {
        const QVariantMap rule = entry.toMap();
        // The loop runs to the end so that a later title rule replaces an earlier one.
        if (isRuleOfKind(rule, R::kFilterTitle))
            text = rule.value(R::kValueKey).toString();
    }
    return text;
}

std::optional<QString> firstRuleTitleText(const QVariantMap& filterRules)
{
    const QVariantList filters = filterRules.value(R::kFilters).toList();
    if (filters.isEmpty())
        return std::nullopt;
    const QVariantMap first = filters.first().toMap();
    if (!isRuleOfKind(first, R::kFilterTitle))
        return std::nullopt;
    return first.value(R::kValueKey).toString();
}

bool doesRatingSatisfyRule(const QVariantMap& rule, const QVariantMap& item)
{
    if (!rule.contains(R::kOptionKey))
        return false;
    const long long wanted = TextValue::intValue(rule.value(R::kValueKey));
    // An unrated item counts as 0, so with a wanted value of 3 it passes "lower" (0 < 3) and fails
    // "equals".
    const long long rating
        = item.contains(QVContract::kMediaRating) ? TextValue::intValue(item.value(QVContract::kMediaRating)) : 0;
    switch (TextValue::intValue(rule.value(R::kOptionKey))) {
    case R::kRatingEquals:
        return rating == wanted;
    case R::kRatingLower:
        return rating < wanted;
    case R::kRatingHigher:
        return rating > wanted;
    default:
        return false;
    }
}

bool areRulesSatisfied(const QVariantMap& filterRules, const std::function<bool(const QVariantMap& rule)>& ruleHolds)
{
    const QVariantList filters = filterRules.value(R::kFilters).toList();
    // Without this exit, an empty list would fall through to the last line and pass under
    // match-all.
    if (filters.isEmpty())
        return false;
    const bool any = TextValue::intValue(filterRules.value(R::kFilterSelectionKey)) == kMatchAnyRule;
    for (const QVariant& entry : filters) {
        const bool holds = ruleHolds(entry.toMap());
        if (any && holds)
            return true;
        if (!any && !holds)
            return false;
    }
    // Getting here means no rule decided: match-any found none that holds, match-all none that
    // fails. For verdicts false, true, match-any stops at the second rule and match-all at the
    // first.
    return !any;
}

} // namespace QVFilterRules
