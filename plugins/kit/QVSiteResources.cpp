/*
 * Serves a plug-in's two property lists from memory, reading each from the Resources folder when
 * first asked for. Public methods take the lock and hand out copies, so callers may change what
 * they get. Server lookup goes from server to serversEntry to siteInfoValue, where the locking
 * happens.
 */
#include "plugins/kit/QVSiteResources.h"

#include "plugins/kit/QVPluginResources.h"

namespace {

const QString kServers = QStringLiteral("Servers");

// Where the kit's code lies. The kit is linked statically into each plug-in library, so this is inside the
// library of the plug-in whose Resources folder is wanted.
void codeMarker() { }

} // namespace

QVSiteResources::QVSiteResources(const QString& bundleName, const QString& siteInfoFile, const QString& mediaKeysFile)
    : mResourcesDir(QVPluginResources::resourcesDir(reinterpret_cast<const void*>(&codeMarker), bundleName))
    , mSiteInfoFile(siteInfoFile)
    , mMediaKeysFile(mediaKeysFile)
{
}

QString QVSiteResources::resourcePath(const QString& fileName) const
{
    return mResourcesDir + QLatin1Char('/') + fileName;
}

// Doesn't lock by itself, because std::mutex can't be taken twice by one thread. A failed read
// leaves mSiteInfo empty, which makes the next call try the file again.
std::optional<QVariantMap> QVSiteResources::siteInfoLocked()
{
    if (!mSiteInfo)
        mSiteInfo = QVPluginResources::readDictionary(resourcePath(mSiteInfoFile));
    return mSiteInfo;
}

QVariantMap QVSiteResources::siteInformation(const QStringList& privateKeys)
{
    std::lock_guard<std::mutex> guard(mLock);
    std::optional<QVariantMap> info = siteInfoLocked();
    if (!info)
        return {};
    // Removes from the copy only; mSiteInfo keeps the entry, which serversEntry still needs.
    info->remove(kServers); // ours, not part of the site's description
    for (const QString& key : privateKeys)
        info->remove(key);
    return *info;
}

QVariant QVSiteResources::siteInfoValue(const QString& key)
{
    std::lock_guard<std::mutex> guard(mLock);
    const std::optional<QVariantMap> info = siteInfoLocked();
    return info ? info->value(key) : QVariant();
}

QString QVSiteResources::serversEntry(const QString& name)
{
    // Must run without mLock held, since siteInfoValue takes it. A missing list, entry or name
    // turns into an empty map or string on the way.
    return siteInfoValue(kServers).toMap().value(name).toString();
}

QString QVSiteResources::server(const QString& defaultsKey, const QString& name)
{
    return QVPluginResources::serverSetting(defaultsKey, serversEntry(name));
}

QVariantMap QVSiteResources::parsingTags()
{
    // With an empty name the path would be that of the folder itself.
    if (mMediaKeysFile.isEmpty())
        return {};
    std::lock_guard<std::mutex> guard(mLock);
    if (!mXMLTags)
        mXMLTags = QVPluginResources::readDictionary(resourcePath(mMediaKeysFile));
    return mXMLTags ? *mXMLTags : QVariantMap();
}
