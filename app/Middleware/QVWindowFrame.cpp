/*
 * Picks the main window's frame, using the default whenever frameOnScreens() yields no value for
 * the saved text and the given screens.
 */
#include "app/Middleware/QVWindowFrame.h"

#include "platform/WindowFrameText.h"

namespace QVWindowFrame {

QRect defaultFrame(const QRect& available)
{
    return QRect(available.topLeft(), QSize(kDefaultWidth, kDefaultHeight));
}

QRect frameToUse(const QString& saved, const QRect& available, const QList<QRect>& screens)
{
    return WindowFrameText::frameOnScreens(saved, screens).value_or(defaultFrame(available));
}

} // namespace QVWindowFrame
