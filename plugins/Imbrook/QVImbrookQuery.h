#pragma once

// How an Imbrook search or smart folder becomes a feed address, and which items a smart folder keeps.

#include <QString>
#include <QVariantMap>

namespace QVImbrookQuery {

// The search text as one path segment of a feed address: folded ("new  cars & trucks" -> "new+cars+trucks") and
// percent-escaped as UTF-8, "+" kept. "/" becomes "%2F", so the text cannot walk the site's paths. Empty when
// the text gives no usable segment (nothing, or only dots, which would name the folder itself or its parent).
QString pathSegmentForText(const QString& text);

// The text a smart folder searches the site for: the value of the last title rule of "FILTERS", or "recent"
// when it has none.
QString ruleTextForFilterRules(const QVariantMap& filterRules);

// Whether a smart folder keeps an item. Title rules hold (the site applied them through the address); an author
// rule holds when the item's author contains the rule's text, ignoring case; any other rule does not hold.
// "FILTER_SELECTION_KEY" 1 keeps an item that satisfies any rule, anything else one that satisfies every rule.
// A folder without rules keeps nothing.
bool isItemAcceptedByFilterRules(const QVariantMap& item, const QVariantMap& filterRules);

} // namespace QVImbrookQuery
