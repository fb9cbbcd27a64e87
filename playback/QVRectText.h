#pragma once

#include <QRect>
#include <QString>

#include <optional>

// A window frame as saved text: "{{x, y}, {w, h}}", numbers in the C locale.
namespace QVRectText {

QString toString(const QRect& rect);
std::optional<QRect> fromString(const QString& text);

} // namespace QVRectText
