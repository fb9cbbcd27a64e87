#include "tools/sitesim/sites/AllSites.h"

#include "tools/sitesim/sites/ClipwellSite.h"
#include "tools/sitesim/sites/albumora/AlbumoraSite.h"
#include "tools/sitesim/sites/VomaroSite.h"

namespace qvsim {

QStringList installAllSites(SiteSimulator& simulator, const QString& mediaDir)
{
    QStringList settings;
    ClipwellSite().install(simulator, mediaDir);
    settings << QStringLiteral("ClipwellServer=") + ClipwellSite::webBase(simulator);
    VomaroSite().install(simulator, mediaDir);
    settings << QStringLiteral("VomaroWebServer=") + VomaroSite::webBase(simulator);
    settings << QStringLiteral("VomaroImageServer=") + VomaroSite::imageBase(simulator);
    AlbumoraSite().install(simulator, mediaDir);
    settings << QStringLiteral("AlbumoraServer=") + AlbumoraSite::feedBase(simulator);
    return settings;
}

} // namespace qvsim
