#include "app/Middleware/Update/QVUpdateConfiguration.h"

#include "platform/AppPaths.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString kSigningKeyResource = QStringLiteral("UpdateSigningKey.pub");

QVariantMap readDictionary(const QString& path)
{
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
    QByteArray keyText = UserDefaults::standardUserDefaults().stringValue(QVUpdateKeys::kUpdatePublicKey).toLatin1();
    if (keyText.isEmpty()) {
        QFile file(configuration.resourcesDir + QLatin1Char('/') + kSigningKeyResource);
        if (file.open(QIODevice::ReadOnly))
            keyText = file.read(1024);
    }
    configuration.publicKey = QByteArray::fromBase64(keyText.trimmed());
    configuration.stagingRoot
        = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Quorvel/Updates");
    return configuration;
}

QVariantMap QVUpdateConfiguration::softwareUpdateSettings() const
{
    QVariantMap settings = readDictionary(resourcesDir + QLatin1Char('/') + QVUpdateKeys::kSoftwareUpdatePlist);
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const QString& key :
        { QVUpdateKeys::kUpdateURL, QVUpdateKeys::kPluginUpdateURL, QVUpdateKeys::kAppUpdateURL }) {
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
