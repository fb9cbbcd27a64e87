/*
 * Puts the simulated sites and the update server into one simulator and, after each, appends the
 * settings lines that name its addresses. The simulator must already be listening, because
 * addresses such as the Clipwell and Imbrook bases are built from baseUrl(), which holds the port.
 */
#include "tools/sitesim/sites/AllSites.h"

#include "tools/sitesim/sites/ClipwellSite.h"
#include "tools/sitesim/sites/ImbrookSite.h"
#include "tools/sitesim/sites/PictarnSite.h"
#include "tools/sitesim/sites/UpdateSite.h"
#include "tools/sitesim/sites/VomaroSite.h"
#include "tools/sitesim/sites/albumora/AlbumoraSite.h"

namespace qvsim {

QStringList installAllSites(SiteSimulator& simulator, const QString& mediaDir)
{
    QStringList settings;
    // The site object is a temporary that is gone after this statement. That works because its
    // routes hold their own shared pointer to the catalogue and their own copy of mediaDir.
    ClipwellSite().install(simulator, mediaDir);
    settings << QStringLiteral("ClipwellServer=") + ClipwellSite::webBase(simulator);
    VomaroSite().install(simulator, mediaDir);
    settings << QStringLiteral("VomaroWebServer=") + VomaroSite::webBase(simulator);
    settings << QStringLiteral("VomaroImageServer=") + VomaroSite::imageBase(simulator);
    AlbumoraSite().install(simulator, mediaDir);
    settings << QStringLiteral("AlbumoraServer=") + AlbumoraSite::feedBase(simulator)
             << QStringLiteral("AlbumoraMailDomain=") + QLatin1String(AlbumoraSite::kMailDomain);
    ImbrookSite().install(simulator, mediaDir);
    settings << QStringLiteral("ImbrookServer=") + ImbrookSite::feedBase(simulator);
    PictarnSite().install(simulator, mediaDir);
    settings << QStringLiteral("PictarnMainServer=") + PictarnSite::mainBase(simulator)
             << QStringLiteral("PictarnCommunityServer=") + PictarnSite::communityBase(simulator)
             << QStringLiteral("PictarnImageMarker=") + PictarnSite::imageMarker(simulator)
             << QStringLiteral("PictarnFullPrefix=") + PictarnSite::fullPrefix(simulator)
             << QStringLiteral("PictarnFullSuffix=") + PictarnSite::fullSuffix();
    // The update server offers nothing newer: a check for updates finds the program up to date.
    UpdateSite updates;
    updates.setList(
        { { QStringLiteral("AppInfoKey"), QVariantMap { { QStringLiteral("AppVersion"), QStringLiteral("0") } } } });
    updates.install(simulator);
    settings << updates.settings(simulator);
    return settings;
}

} // namespace qvsim
