#pragma once

#include <QString>
#include <QStringList>

namespace qvsim {

class SiteSimulator;

// Installs every simulated site's routes and answers the settings that point the plug-ins at them,
// one "Key=value" line per setting (for the simulator program to print).
QStringList installAllSites(SiteSimulator& simulator, const QString& mediaDir);

} // namespace qvsim
