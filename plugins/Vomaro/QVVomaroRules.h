#pragma once

// The Vomaro plug-in's rules that need no fetch: the smart-folder rules it applies to the site's items itself,
// the site's date format, and keeping the developer key out of what leaves the plug-in.

#include "core/contract/QVError.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariantMap>

namespace QVVomaroRules {

// The query text of a smart folder: the "VALUE_KEY" of the last title rule of "FILTERS"; empty without one.
QString lastTitleRuleText(const QVariantMap& filterRules);

// A rating rule against an item (QVFilterRules::doesRatingSatisfyRule): v the integer value of the rule's
// "VALUE_KEY", r that of the item's "MediaRating" (0 when it has none). "OPTION_KEY" 0: r == v; 1: r < v;
// 2: r > v; any other option fails.
bool doesRatingSatisfiesRule(const QVariantMap& rule, const QVariantMap& item);

// One rule's verdict on an item: a title rule holds (the site applied it through the query), a rating rule is
// doesRatingSatisfiesRule, any other kind (or a rule without a kind) fails.
bool ruleVerdict(const QVariantMap& rule, const QVariantMap& item);

// The rules dictionary's verdict on an item: the rules' verdicts of "FILTERS" combined by the match choice
// (QVFilterRules::areRulesSatisfied: any other value than "any rule" means all rules). No rule at all fails.
bool isFilterRuleSatisfiedForItem(const QVariantMap& filterRules, const QVariantMap& item);

// The site's date "%Y-%m-%d  %H:%M:%S" (it writes two spaces; any run of white space is taken), local time.
// Text after the seconds is not read. An invalid QDateTime when the text has another form or names no real date.
QDateTime parseDateAdded(QStringView text);

// The error with every occurrence of `secret` (as it is and percent-encoded) masked in its user-info texts, where
// the transport's description may quote the address. An empty secret changes nothing.
QVError withoutSecret(const QVError& error, const QString& secret);

} // namespace QVVomaroRules
