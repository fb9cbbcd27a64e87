#pragma once

#include <QString>
#include <QStringList>

// How the program was started: by the person (the main window comes up) or by the schedule daemon for a due
// download (hidden: no window, a tray icon; the first activation turns it into a normal launch).
enum class QVLaunchMode { Normal = 0, Scheduled = 2 };

namespace QVLaunch {

// Scheduled when the arguments hold "--hidden" or the daemon's marker file is in markerFolder. Only a regular
// file of this user counts: a symbolic link or another user's file there is ignored.
QVLaunchMode decideLaunchMode(const QString& markerFolder, const QStringList& arguments);

} // namespace QVLaunch
