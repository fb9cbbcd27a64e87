#pragma once

#include <QString>

// Posted by the disc burner on the main thread when a burn starts and when it ends (whatever its outcome).
// Object: none. The end carries {kBurnErrorStatus: the error text} only when the burn failed.
inline const QString kBurningDidStart = QStringLiteral("QVBurningDidStartNotification");
inline const QString kBurningDidEnd = QStringLiteral("QVBurningDidEndNotification");
inline const QString kBurnErrorStatus = QStringLiteral("kBurnErrorStatus");
// The error text of a burn the person stopped.
inline const QString kBurnCancelledError = QStringLiteral("cancelled");
