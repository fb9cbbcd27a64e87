#pragma once

#include <QString>
#include <QStringList>

// The program's settings file below a given home folder, as the program finds it when started with that home
// (and XDG_CONFIG_HOME at its default), and writing the simulator's server settings into it.
namespace qvsim::settingsfile {

// <home>/.config/Quorvel/Quorvel.conf
QString pathForHome(const QString& home);

// Sets every "Key=value" line as a setting of the file, keeping the file's other settings; makes the folders.
// Answers an empty string on success, else a readable reason.
QString write(const QString& path, const QStringList& settings);

} // namespace qvsim::settingsfile
