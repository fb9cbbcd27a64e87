/*
 * Locates a plug-in's Resources folder from the library its code was loaded from, reads
 * dictionaries from property lists, and picks server addresses. Failures come back as an empty
 * value rather than an error, so callers must test for one. Nothing is cached here.
 */
#include "plugins/kit/QVPluginResources.h"

#include "platform/AppPaths.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <dlfcn.h>

namespace QVPluginResources {

QString resourcesDir(const void* codeAddress, const QString& bundleName)
{
    Dl_info info {};
    // dladdr returns 0 on failure, the reverse of most C calls.
    if (codeAddress && ::dladdr(codeAddress, &info) != 0 && info.dli_fname) {
        const QFileInfo library(QFile::decodeName(info.dli_fname));
        const QDir linuxDir = library.absoluteDir();
        if (linuxDir.dirName() == QLatin1String("Linux")) {
            QString resources = QDir::cleanPath(linuxDir.absoluteFilePath(QStringLiteral("../Resources")));
            // Without this check a library that merely lies in some folder called "Linux" would
            // yield a path that doesn't exist.
            if (QFileInfo(resources).isDir())
                return resources;
        }
    }
    return QDir::cleanPath(
        AppPaths::pluginsDir() + QLatin1Char('/') + bundleName + QStringLiteral("/Contents/Resources"));
}

std::optional<QVariantMap> readDictionary(const QString& path)
{
    const PropertyList::ReadResult read = PropertyList::readFile(path);
    if (!read.ok() || read.value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return read.value.toMap();
}

QString validServerBase(const QString& text)
{
    QString base = text.trimmed();
    // Every trailing slash goes, so a caller can append "/" and a path without doubling it.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base, QUrl::StrictMode);
    // A path appended after a query or fragment would become part of it, so such bases are
    // refused.
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return {};
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return base;
}

QString serverSetting(const QString& defaultsKey, const QString& fallback)
{
    const QString configured = validServerBase(UserDefaults::standardUserDefaults().stringValue(defaultsKey));
    return configured.isEmpty() ? validServerBase(fallback) : configured;
}

} // namespace QVPluginResources
