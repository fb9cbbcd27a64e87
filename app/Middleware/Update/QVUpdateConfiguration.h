#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// What one update run works with: where its settings and installed versions are, the running application's name
// and version, the key the update list must be signed with, and the limits it keeps. Immutable once a run starts.
struct QVUpdateConfiguration {
    QString resourcesDir; // holds "SoftwareUpdate.plist" and "PluginVersions.plist"
    QString bundleName; // the application archive is <bundleName>.zip and holds <bundleName>.app
    QString bundleVersion; // the running application's version
    QByteArray publicKey; // raw Ed25519 public key (32 bytes)
    QString stagingRoot; // a private folder; each run downloads and unpacks into a fresh folder inside it
    qint64 maximumListSize = qint64(1) << 20;
    qint64 maximumArchiveSize = qint64(1) << 30;
    qint64 maximumUnpackedSize = qint64(4) << 30;
    // The application archive stays beside its unpacked copy (an installer that proves it again needs it).
    bool keepApplicationArchive = false;

    // The installed program's: its resources folder, the application's name and version, the public key (see
    // publicKeyFor), and "Quorvel/Updates" below the user's cache folder.
    static QVUpdateConfiguration forInstallation();
    // The key update lists must be signed with. In the person's own installation (`programFolder` owned by
    // `user`): the setting "UpdatePublicKey" when there is one (the simulator and tests), else the resources'
    // "UpdateSigningKey.pub". In anyone else's: only the key the program folder carries, never a setting.
    static QByteArray publicKeyFor(const QString& programFolder, const QString& resourcesDir, qint64 user);

    // "SoftwareUpdate.plist" of the resources folder; a setting of the same name overrides each of its addresses
    // ("UpdateURL", "PluginUpdateURL", "AppUpdateURL"), so that tests and the demo can aim at a local server.
    QVariantMap softwareUpdateSettings() const;
    // "PluginVersions.plist": plug-in id to installed version; empty when missing or unreadable.
    QVariantMap installedPluginVersions() const;
};

// The update list's keys and names.
namespace QVUpdateKeys {
inline const QString kSoftwareUpdatePlist = QStringLiteral("SoftwareUpdate.plist");
inline const QString kPluginVersionsPlist = QStringLiteral("PluginVersions.plist");
inline const QString kPluginUpdatePlist = QStringLiteral("PluginUpdate.plist");
// The detached signature of the list, beside it on the server: base64 of the 64-byte Ed25519 signature.
inline const QString kSignatureSuffix = QStringLiteral(".sig");
inline const QString kUpdateURL = QStringLiteral("UpdateURL");
inline const QString kPluginUpdateURL = QStringLiteral("PluginUpdateURL");
inline const QString kAppUpdateURL = QStringLiteral("AppUpdateURL");
inline const QString kUpdatePublicKey = QStringLiteral("UpdatePublicKey");
inline const QString kAppInfoKey = QStringLiteral("AppInfoKey");
inline const QString kAppVersion = QStringLiteral("AppVersion");
inline const QString kAppInfoDescriptionKey = QStringLiteral("AppInfoDescriptionKey");
// SHA-256 (hex) of the application archive, inside "AppInfoKey".
inline const QString kAppSHA256 = QStringLiteral("AppSHA256");
inline const QString kPluginName = QStringLiteral("PluginName");
inline const QString kVersion = QStringLiteral("Version");
inline const QString kType = QStringLiteral("Type");
inline const QString kUpdateSize = QStringLiteral("UpdateSize");
// SHA-256 (hex) of a plug-in's archive.
inline const QString kSHA256 = QStringLiteral("SHA256");
inline const QString kTypePlugin = QStringLiteral("plugin");
inline const QString kTypeFolder = QStringLiteral("folder");
inline const QString kAppUpdateAvailableNotification = QStringLiteral("QVAppUpdateAvailableNotification");
inline const QString kPluginIdKey = QStringLiteral("PluginIdKey");
inline const QString kPluginDownloadURLKey = QStringLiteral("PluginDownloadURLKey");
inline const QString kPluginDownloadDelegateKey = QStringLiteral("PluginDownloadDelegateKey");
inline const QString kNewPluginPathKey = QStringLiteral("NewPluginPathKey");
} // namespace QVUpdateKeys
