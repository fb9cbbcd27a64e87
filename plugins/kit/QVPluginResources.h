#pragma once

// How a site plug-in finds its resource lists and its servers.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace QVPluginResources {

// The Resources folder of the plug-in bundle whose library holds `codeAddress`
// (<Site>.plugin/Contents/Linux/lib<Site>.so -> <Site>.plugin/Contents/Resources). When the library lies outside
// a bundle, the Resources folder of `bundleName` ("Clipwell.plugin") in the application's plug-ins folder.
QString resourcesDir(const void* codeAddress, const QString& bundleName);

// A property-list file whose top level is a dictionary; nothing when it is missing, unreadable or of another kind.
std::optional<QVariantMap> readDictionary(const QString& path);

// A server base address ("http://host[:port][/prefix]", no trailing "/"): the user-defaults value under
// `defaultsKey` when it is a valid http or https address with a host, else `fallback` (checked the same way;
// empty when it is not valid either). Read at every call, so a changed setting applies to the next request.
QString serverSetting(const QString& defaultsKey, const QString& fallback);

// `text` as a server base when it is one (see serverSetting), else an empty string.
QString validServerBase(const QString& text);

} // namespace QVPluginResources
