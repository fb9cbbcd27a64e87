#pragma once

// Case-insensitive text tests and the folding of a search text into the form the sites' search addresses take.
// Each function takes the text it works on as its first argument.

#include <QChar>
#include <QString>

namespace StringComparison {

// The receiver is at least as long as `prefix` and starts with it, ignoring case.
bool doesBeginsWith(const QString& receiver, const QString& prefix);
// The receiver ends with `suffix`, ignoring case; false when the receiver is shorter.
bool doesEndsWith(const QString& receiver, const QString& suffix);
// The receiver begins with, ends with or (both upper-cased) contains `text`.
bool doesContains(const QString& receiver, const QString& text);
bool isEqualToTheString(const QString& receiver, const QString& text);
// Some character of the receiver equals the 8-bit character `c`.
bool doesContainsCharacter(const QString& receiver, char c);

// A new text: every run of characters that occur in `set` replaced by the one character `c`. A run at the start
// becomes one leading `c`, a run at the end is dropped; a result that would be empty is the receiver unchanged.
QString replaceMultipleOccurenceOfCharacterWithChar(const QString& receiver, const QString& set, QChar c);

// `output` becomes the receiver folded with the set " &" into "+": " new  cars & trucks " -> "+new+cars+trucks".
void modifyForSearchCriteria(const QString& receiver, QString& output);

} // namespace StringComparison
