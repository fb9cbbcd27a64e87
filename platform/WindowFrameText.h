#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// A window frame as the preferences keep it: "{{x, y}, {width, height}}", numbers in the C locale, in screen
// coordinates with the origin at the top left. One reading for every saved frame, and the one check that a saved
// frame is still on a screen. Pure; any thread.
namespace WindowFrameText {

QString toString(const QRect& frame);
// Nothing when the text is no rectangle or the rectangle is empty. Fractions are dropped ("1.5" reads as 1).
std::optional<QRect> fromString(const QString& text);

// The saved frame when it reads and some part of the screens shows it: a frame saved on a screen that is gone
// would put the window where nobody can reach it. Nothing otherwise.
std::optional<QRect> frameOnScreens(const QString& saved, const QList<QRect>& screens);

// The available areas of the screens there are now (main thread).
QList<QRect> screenAreas();

} // namespace WindowFrameText
