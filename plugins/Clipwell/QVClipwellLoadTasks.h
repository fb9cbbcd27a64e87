#pragma once

// What the Clipwell plug-in does once when it is loaded.

#include <QString>

namespace QVClipwellLoadTasks {

// Gives the site's entry of the "SiteInformation" preference (the first whose "SiteId" is `siteId`) the display
// name `siteName`, keeping the list's order, ticks and other keys. Goes through the application's own
// preferences store, so no write of the application is lost. Without the preference, or without an entry for
// the site, nothing is written. Answers whether the entry was renamed.
bool updateSiteNameInPreferences(const QString& siteId, const QString& siteName);

// Moves the plug-in's help page over the application's copy when both exist. The application's page is
// replaced in one step (never deleted first), so a failed move leaves the old page in place.
// Answers whether the page was moved.
bool installHelpPage(const QString& pluginPage, const QString& applicationPage);

} // namespace QVClipwellLoadTasks
