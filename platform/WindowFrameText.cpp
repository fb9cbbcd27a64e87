/*
 * Turns a window frame into text and back, and accepts a saved frame only while it overlaps a
 * given screen rectangle. Screens are passed in, so only screenAreas touches the GUI application.
 */
#include "platform/WindowFrameText.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

namespace WindowFrameText {

QString toString(const QRect& frame)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> fromString(const QString& text)
{
    // Sizes admit no minus sign, and fractions are matched outside the captures, so "-1.5" gives
    // -1.
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*\{\s*\{\s*(-?\d+)(?:\.\d*)?\s*,\s*(-?\d+)(?:\.\d*)?\s*\}\s*,\s*\{\s*(\d+)(?:\.\d*)?\s*,\s*(\d+)(?:\.\d*)?\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok[4] = {};
    const int x = match.captured(1).toInt(&ok[0]);
    const int y = match.captured(2).toInt(&ok[1]);
    const int width = match.captured(3).toInt(&ok[2]);
    const int height = match.captured(4).toInt(&ok[3]);
    // The pattern lets through zero sizes and digit runs too long for an int; toInt reports the
    // latter through ok.
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(x, y, width, height);
}

std::optional<QRect> frameOnScreens(const QString& saved, const QList<QRect>& screens)
{
    const std::optional<QRect> frame = fromString(saved);
    if (!frame)
        return std::nullopt;
    for (const QRect& screen : screens) {
        // One shared pixel is enough: on a 100-wide screen at 0, a frame at x 99 passes, one at
        // 100 doesn't.
        if (screen.intersects(*frame))
            return frame;
    }
    return std::nullopt;
}

QList<QRect> screenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

} // namespace WindowFrameText
