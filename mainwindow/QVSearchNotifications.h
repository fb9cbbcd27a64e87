#pragma once

#include <QString>

// Posted by the toolbar (its object) and observed by the source list when a site's unsaved search changes:
// userInfo {"SiteId", "aggr_key" of the search, "Search_Update": true when the site now carries it, false when it
// no longer does}.
inline const QString kSaveSearchAggUpdateNotification = QStringLiteral("QVSaveSearchAggUpdateNotification");
inline const QString kSearchUpdate = QStringLiteral("Search_Update");
