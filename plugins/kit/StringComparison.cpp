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
    return doesBeginsWith(receiver, text) || doesEndsWith(receiver, text)
        || receiver.toUpper().contains(text.toUpper());
}

bool isEqualToTheString(const QString& receiver, const QString& text)
{
    return receiver.compare(text, Qt::CaseInsensitive) == 0;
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
        if (inRun) {
            result.append(c);
            inRun = false;
        }
        result.append(ch);
    }
    return result.isEmpty() ? receiver : result;
}

void modifyForSearchCriteria(const QString& receiver, QString& output)
{
    output = replaceMultipleOccurenceOfCharacterWithChar(receiver, QStringLiteral(" &"), QLatin1Char('+'));
}

} // namespace StringComparison
