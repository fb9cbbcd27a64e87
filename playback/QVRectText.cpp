/*
 * Turns a rectangle into brace-delimited text and reads such text back, answering nothing when the
 * text has another shape.
 */
#include "playback/QVRectText.h"

#include <QRegularExpression>

namespace QVRectText {

QString toString(const QRect& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

std::optional<QRect> fromString(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*\{\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*\}\s*,\s*\{\s*([0-9.]+)\s*,\s*([0-9.]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const double value = match.captured(i + 1).toDouble(&ok);
        if (!ok || value < -1e6 || value > 1e6)
            return std::nullopt;
        values[i] = static_cast<int>(value);
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

} // namespace QVRectText
