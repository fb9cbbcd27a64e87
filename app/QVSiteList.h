#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The site list kept under "SiteInformation": which sites the source list shows, and in which order.
namespace QVSiteList {

inline const QString kSiteInformation = QStringLiteral("SiteInformation");
inline const QString kSiteId = QStringLiteral("SiteId");
inline const QString kSiteName = QStringLiteral("SiteName");
inline const QString kSiteURL = QStringLiteral("SiteURL");
inline const QString kSiteType = QStringLiteral("SiteType");
inline const QString kSiteOrder = QStringLiteral("SiteOrder");
inline const QString kCheckboxState = QStringLiteral("checkboxstate");

// First start: every discovered site, ticked, in the discovered order.
QVariantList firstStartList(const QVariantList& discovered);

// The stored list with every discovered site it lacks inserted, ticked, at its "SiteOrder" (bounded by the
// list's length). Stored sites whose plug-in is gone stay. Entries without a site identifier, repeated
// identifiers and addresses that are not http(s) are dropped (an address is taken from the plug-in when it is
// still there); each repair is described in repairs.
QVariantList mergedList(const QVariantList& stored, const QVariantList& discovered, QStringList* repairs = nullptr);

} // namespace QVSiteList
