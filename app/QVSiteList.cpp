/*
 * Builds the site list in two passes. The stored entries come first, in their own order and with
 * their tick state untouched, so the user's choices survive; then the discovered sites whose
 * identifiers were not kept are inserted, ticked. Sites are matched by identifier alone, so a new
 * name or address in a plug-in does not alter a valid stored entry.
 */
#include "app/QVSiteList.h"

#include <QSet>
#include <QUrl>

namespace QVSiteList {

namespace {

bool isWebAddress(const QString& text)
{
    // QUrl lowers the case of the scheme, so HTTP passes too; text without a scheme or a host
    // fails.
    const QUrl url(text);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

QVariantMap ticked(QVariantMap site)
{
    site.insert(kCheckboxState, true);
    return site;
}

} // namespace

QVariantList firstStartList(const QVariantList& discovered)
{
    QVariantList list;
    for (const QVariant& site : discovered)
        list.append(ticked(site.toMap()));
    return list;
}

QVariantList mergedList(const QVariantList& stored, const QVariantList& discovered, QStringList* repairs)
{
    QHash<QString, QVariantMap> discoveredById;
    for (const QVariant& site : discovered)
        discoveredById.insert(site.toMap().value(kSiteId).toString(), site.toMap());

    QVariantList list;
    QSet<QString> seen;
    for (const QVariant& entry : stored) {
        QVariantMap site = entry.toMap();
        const QString id = site.value(kSiteId).toString();
        if (id.isEmpty() || seen.contains(id)) {
            if (repairs)
                repairs->append(id.isEmpty() ? QStringLiteral("dropped a site entry without an identifier")
                                             : QStringLiteral("dropped a repeated entry for %1").arg(id));
            continue;
        }
        if (!isWebAddress(site.value(kSiteURL).toString())) {
            if (!discoveredById.contains(id)) {
                if (repairs)
                    repairs->append(QStringLiteral("dropped %1: its address is not a web address").arg(id));
                continue;
            }
            site.insert(kSiteURL, discoveredById.value(id).value(kSiteURL));
            if (repairs)
                repairs->append(QStringLiteral("took the address of %1 from its plug-in").arg(id));
        }
        // Marked once the entry is kept: one dropped for its address leaves the identifier free
        // for a later stored entry.
        seen.insert(id);
        list.append(site);
    }
    // Every discovered site the list lacks is added, even when a removed plug-in keeps the count the same.
    for (const QVariant& entry : discovered) {
        const QVariantMap site = entry.toMap();
        const QString id = site.value(kSiteId).toString();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        // Earlier insertions shift later ones: with A, B stored, C at 0 and D at 1 give C, D, A,
        // B. An order of 9 on two entries goes to the end, a missing or negative one to the front.
        const qsizetype at = std::clamp<qsizetype>(site.value(kSiteOrder).toInt(), 0, list.size());
        list.insert(at, ticked(site));
    }
    return list;
}

} // namespace QVSiteList
