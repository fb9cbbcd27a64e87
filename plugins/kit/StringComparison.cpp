/*
 * Compares and searches text without regard to case, and folds search text by replacing runs of
 * given characters with one. The folding goes through doesContains for each character, so a change
 * to that method's matching also changes what counts as a separator.
 */
#include "plugins/kit/StringComparison.h"

namespace StringComparison {

bool doesBeginsWith(const QString& receiver, const QString& prefix)
{
    return receiver.size() >= prefix.size() && receiver.startsWith(prefix, Qt::CaseInsensitive);
}

bool doesEndsWith(const QString& receiver, const QString& suffix)
{
    return receiver.size() >= suffix.size() && receiver.endsWith(suffix, Qt::CaseInsensitive);
}

bool doesContains(const QString& receiver, const QString& text)
{
    // Upper-casing can lengthen text: "ß" becomes "SS", so "Straße" contains "ss" here.
    return doesBeginsWith(receiver, text) || doesEndsWith(receiver, text)
        || receiver.toUpper().contains(text.toUpper());
}

bool isEqualToTheString(const QString& receiver, const QString& text)
{
    // Case folding keeps lengths: texts of two lengths never match. ASCII letters are folded here, in one pass;
    // a text with other characters is left to Qt's folding.
    if (receiver.size() != text.size())
        return false;
    for (qsizetype i = 0; i < receiver.size(); ++i) {
        char16_t a = receiver.at(i).unicode();
        char16_t b = text.at(i).unicode();
        // One non-ASCII character on either side is enough, since some fold to ASCII: the Kelvin
        // sign equals "k".
        if (a >= 0x80 || b >= 0x80)
            return receiver.compare(text, Qt::CaseInsensitive) == 0;
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a + (u'a' - u'A'));
        if (b >= u'A' && b <= u'Z')
            b = char16_t(b + (u'a' - u'A'));
        if (a != b)
            return false;
    }
    return true;
}

bool doesContainsCharacter(const QString& receiver, char c)
{
    return receiver.contains(QChar::fromLatin1(c));
}

QString replaceMultipleOccurenceOfCharacterWithChar(const QString& receiver, const QString& set, QChar c)
{
    QString result;
    result.reserve(receiver.size());
    bool inRun = false;
    for (const QChar ch : receiver) {
        if (doesContains(set, QString(ch))) {
            inRun = true;
            continue;
        }
        // The replacement is written only when a kept character follows, so " a & b " gives
        // "+a+b", with nothing for the run at the end.
        if (inRun) {
            result.append(c);
            inRun = false;
        }
        result.append(ch);
    }
    // Text made up wholly of characters from the set comes back unchanged, not empty.
    return result.isEmpty() ? receiver : result;
}

void modifyForSearchCriteria(const QString& receiver, QString& output)
{
    // The result is complete before it is assigned, so both arguments may be the same string.
    output = replaceMultipleOccurenceOfCharacterWithChar(receiver, QStringLiteral(" &"), QLatin1Char('+'));
}

} // namespace StringComparison
