#pragma once

#include <QList>
#include <QRect>
#include <QString>

// The main window's frame as the preference "Application_Window_Frame" keeps it, in the text of
// platform/WindowFrameText.
namespace QVWindowFrame {

inline constexpr int kDefaultWidth = 975;
inline constexpr int kDefaultHeight = 630;

// The frame a window gets without a saved one: 975 by 630 at the top left of the available area.
QRect defaultFrame(const QRect& available);

// The saved frame when there is one that some part of the screens shows, else the default frame.
QRect frameToUse(const QString& saved, const QRect& available, const QList<QRect>& screens);

} // namespace QVWindowFrame
