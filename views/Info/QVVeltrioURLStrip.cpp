/*
 * Decides whether a link may be submitted and cuts the video's identifier out of it, using a
 * property list that is read afresh for each call. Validation tests length and site before it
 * opens the list. Extraction does not repeat those tests, so callers validate first. A list that
 * cannot be read yields an empty map, with which no link is accepted and no identifier found.
 */
#include "views/Info/QVVeltrioURLStrip.h"

#include "platform/AppPaths.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace {

QStringList stringsOf(const QVariant& value)
{
    QStringList strings;
    for (const QVariant& each : value.toList()) {
        // Empty strings must be dropped: each link contains the empty string, so one such entry
        // under the validate key would accept every link on the site.
        if (each.typeId() == QMetaType::QString && !each.toString().isEmpty())
            strings << each.toString();
    }
    return strings;
}

// The list is a few lines; it is read on every keystroke in the link field, so it is read at its own size.
QVariantMap readList(const QString& path)
{
    constexpr qint64 kMaxListSize = qint64 { 64 } * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxListSize)
        return {};
    const QByteArray data = file.readAll();
    // Checked again on the bytes read, as the file may have grown since its size was taken.
    return data.size() > kMaxListSize ? QVariantMap() : PropertyList::readData(data).value.toMap();
}

} // namespace

QString QVVeltrioURLStrip::defaultPath()
{
    return AppPaths::pluginsDir() + QStringLiteral("/PluginSupport/QVVeltrioURLStrip.plist");
}

QVVeltrioURLStrip::QVVeltrioURLStrip(QString path, const QString& siteHost)
    : mPath(std::move(path))
    , mSiteDomain(siteDomain(siteHost))
{
}

bool QVVeltrioURLStrip::isOnSite(const QString& link) const
{
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    const QString host = url.host().toLower();
    // The added dot keeps the match on whole host labels: "m.veltrio.com" belongs to
    // "veltrio.com", "notveltrio.com" does not.
    return !mSiteDomain.isEmpty() && (host == mSiteDomain || host.endsWith(QLatin1Char('.') + mSiteDomain));
}

bool QVVeltrioURLStrip::isPreviewURLValid(const QString& link) const
{
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxLinkLength || !isOnSite(trimmed))
        return false;
    const QVariantMap list = readList(mPath);
    for (const QString& accepted : stringsOf(list.value(kValidateKey))) {
        if (trimmed.contains(accepted))
            return true;
    }
    return false;
}

QString QVVeltrioURLStrip::getVeltrioIDfromPreviewURL(const QString& link) const
{
    const QVariantMap list = readList(mPath);
    const QString marker = list.value(kSiteIdKey).toString();
    const qsizetype at = marker.isEmpty() ? -1 : link.indexOf(marker);
    if (at < 0)
        return {};
    QString text = QStringLiteral("http://www") + link.mid(at);
    for (const QString& cut : stringsOf(list.value(kCutKey))) {
        const qsizetype found = text.indexOf(cut);
        if (found >= 0)
            text.remove(found, cut.size());
    }
    text = text.trimmed();
    return isVideoID(text) ? text : QString();
}

bool QVVeltrioURLStrip::isVideoID(const QString& text)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return !text.isEmpty() && text.size() <= kMaxVideoIDLength && identifier.match(text).hasMatch();
}

QString QVVeltrioURLStrip::siteDomain(const QString& siteHost)
{
    const QString lower = siteHost.toLower();
    return lower.startsWith(QLatin1String("www.")) ? lower.mid(4) : lower;
}
