#pragma once

#include <QString>

// Scrolling starts and stops, posted on the default notification centre by the scrollers and the grid's scroll
// view (object: the posting widget), so thumbnails are asked for only while the user is not scrolling.
inline const QString k_QVScrollStartNotification = QStringLiteral("k_QVScrollStartNotification");
inline const QString k_QVScrollStopNotification = QStringLiteral("QVScrollStopNotification");
// The stop's user-info key: YES when the visible content moved and the views must redraw.
inline const QString kScrollEndNotificationKey = QStringLiteral("refreshScrollNotification");
