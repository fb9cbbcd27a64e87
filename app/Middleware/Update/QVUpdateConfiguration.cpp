/*
 * Gathers what an update run needs from the installation: folders, version, signing key and server
 * addresses. The shipped property lists give the base values, and user settings may override the
 * addresses. Whether a setting may also choose the key depends on who owns the program folder.
 */
#include "app/Middleware/Update/QVUpdateConfiguration.h"

#include "app/Middleware/Update/QVProgramFolder.h"
#include "platform/AppPaths.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const QString kSigningKeyResource = QStringLiteral("UpdateSigningKey.pub");

QVariantMap readDictionary(const QString& path)
{
    // An unreadable list and one whose top level is no dictionary both end as an empty map, so
    // callers need no error path.
    const PropertyList::ReadResult result = PropertyList::readFile(path);
    return result.ok() ? result.value.toMap() : QVariantMap();
}

} // namespace

QVUpdateConfiguration QVUpdateConfiguration::forInstallation()
{
    QVUpdateConfiguration configuration;
    configuration.resourcesDir = AppPaths::resourcesDir();
    configuration.bundleName = QCoreApplication::applicationName();
    configuration.bundleVersion = QCoreApplication::applicationVersion();
    configuration.publicKey
        = publicKeyFor(QVProgramFolder::ofRunningProgram(), configuration.resourcesDir, qint64(::geteuid()));
    // The generic cache location does not include the application's name, so this path stays the
    // same if that name changes.
    configuration.stagingRoot
        = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Quorvel/Updates");
    return configuration;
}

// An owner that cannot be read is -1 and differs from any user id, so that case also takes the
// strict branch.
QByteArray QVUpdateConfiguration::publicKeyFor(const QString& programFolder, const QString& resourcesDir, qint64 user)
{
    // Someone else's installation (an administrator's): only the key it carries itself, so that nothing the
    // person's settings or environment say can make it accept another maker's update.
    if (QVProgramFolder::ownerOf(programFolder) != user)
        return QVProgramFolder::installedPublicKey(programFolder);
    QByteArray keyText = UserDefaults::standardUserDefaults().stringValue(QVUpdateKeys::kUpdatePublicKey).toLatin1();
    if (keyText.isEmpty()) {
        QFile file(resourcesDir + QLatin1Char('/') + kSigningKeyResource);
        if (file.open(QIODevice::ReadOnly))
            keyText = file.read(1024);
    }
    return QByteArray::fromBase64(keyText.trimmed());
}

QVariantMap QVUpdateConfiguration::softwareUpdateSettings() const
{
    QVariantMap settings = readDictionary(resourcesDir + QLatin1Char('/') + QVUpdateKeys::kSoftwareUpdatePlist);
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const QString& key :
        { QVUpdateKeys::kUpdateURL, QVUpdateKeys::kPluginUpdateURL, QVUpdateKeys::kAppUpdateURL }) {
        // An empty setting counts as none. With only "UpdateURL" set, the other two addresses
        // still come from the file, and with no file at all the settings alone fill the map.
        const QString value = defaults.stringValue(key);
        if (!value.isEmpty())
            settings.insert(key, value);
    }
    return settings;
}

QVariantMap QVUpdateConfiguration::installedPluginVersions() const
{
    return readDictionary(resourcesDir + QLatin1Char('/') + QVUpdateKeys::kPluginVersionsPlist);
}
