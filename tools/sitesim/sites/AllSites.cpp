#include "tools/sitesim/sites/AllSites.h"

#include "tools/sitesim/sites/ClipwellSite.h"

namespace qvsim {

QStringList installAllSites(SiteSimulator& simulator, const QString& mediaDir)
{
    QStringList settings;
    ClipwellSite().install(simulator, mediaDir);
    settings << QStringLiteral("ClipwellServer=") + ClipwellSite::webBase(simulator);
    return settings;
}

} // namespace qvsim
