#pragma once

// Reading a smart folder's rules dictionary (QVSmartFolderRules) inside a plug-in: which kind a rule is, the
// query text the rules give, a rating rule against an item, and how the rules' verdicts combine. Which kinds of
// rule a site checks itself, and how, stays with the site.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace QVFilterRules {

// "FILTER_SELECTION_KEY" of a smart folder, the editor's match choice: every rule must hold, or one suffices.
enum MatchChoice : int { kMatchAllRules = 0, kMatchAnyRule = 1 };

// Whether the rule has a "FILTER_KEY" and it is `kind` (a rule without one is of no kind).
bool isRuleOfKind(const QVariantMap& rule, int kind);

// The "VALUE_KEY" of the last title rule of "FILTERS"; none when there is no title rule.
std::optional<QString> lastTitleRuleText(const QVariantMap& filterRules);

// The "VALUE_KEY" of the first rule of "FILTERS" when that rule is a title rule; none otherwise.
std::optional<QString> firstRuleTitleText(const QVariantMap& filterRules);

// A rating rule against an item: v the integer value of the rule's "VALUE_KEY", r that of the item's
// "MediaRating" (0 when it has none). "OPTION_KEY" 0: r == v; 1: r < v; 2: r > v; any other option, or none,
// fails.
bool doesRatingSatisfyRule(const QVariantMap& rule, const QVariantMap& item);

// The rules of "FILTERS" combined by the match choice: with kMatchAnyRule one rule for which `ruleHolds` answers
// true suffices, with any other value (or none) every rule must. Stops at the first rule that decides. No rule at
// all fails.
bool areRulesSatisfied(const QVariantMap& filterRules, const std::function<bool(const QVariantMap& rule)>& ruleHolds);

} // namespace QVFilterRules
