#pragma once

// What every site plug-in's principal class keeps of its bundle: the Resources folder, the site's resource list
// (its description plus the plug-in's own "Servers") and the media-key list, each read on first use and read
// again at the next use while it cannot be read; and the one principal object of the plug-in library.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <mutex>
#include <optional>

// The plug-in loader's factory (generated for Q_PLUGIN_METADATA): it makes the principal object once and
// answers that object at every later call.
extern "C" QObject* qt_plugin_instance();

// The principal object of the plug-in library that includes this (the one the loader made), as `Principal`.
template <typename Principal> Principal* sharedPrincipalInstance()
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    return qobject_cast<Principal*>(qt_plugin_instance());
}

// Threads: any; both lists are read and kept under one lock.
class QVSiteResources {
public:
    // bundleName: "Clipwell.plugin", for finding the Resources folder when the library lies outside its bundle;
    // siteInfoFile: "Clipwell.plist"; mediaKeysFile: "ClipwellMediaKeys.plist", empty when the site has none.
    QVSiteResources(const QString& bundleName, const QString& siteInfoFile, const QString& mediaKeysFile = {});

    QVSiteResources(const QVSiteResources&) = delete;
    QVSiteResources& operator=(const QVSiteResources&) = delete;

    // A file of the Resources folder.
    QString resourcePath(const QString& fileName) const;

    // The site's description: the resource list without "Servers" and without `privateKeys` (entries that are
    // the plug-in's own business); empty while the list cannot be read.
    QVariantMap siteInformation(const QStringList& privateKeys = {});
    // A top-level entry of the resource list; invalid while the list cannot be read or has no such entry.
    QVariant siteInfoValue(const QString& key);
    // The entry `name` of the resource list's "Servers" as text; empty when there is none.
    QString serversEntry(const QString& name);
    // A server base address: the user-defaults value under `defaultsKey` when it is a valid one, else the
    // "Servers" entry `name` when that is (QVPluginResources::serverSetting); empty when neither is.
    QString server(const QString& defaultsKey, const QString& name);

    // The media-key list; empty while its file cannot be read.
    QVariantMap parsingTags();

private:
    std::optional<QVariantMap> siteInfoLocked(); // call with mLock held

    std::mutex mLock; // guards the two fields below
    std::optional<QVariantMap> mSiteInfo; // the resource list, as read
    std::optional<QVariantMap> mXMLTags; // the media-key list
    const QString mResourcesDir; // immutable after construction
    const QString mSiteInfoFile;
    const QString mMediaKeysFile;
};
