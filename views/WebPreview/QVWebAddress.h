#pragma once

#include <QString>
#include <QUrl>

// Addresses that come from the sites may be shown in the browser or the preview window only when they are web
// pages: http or https with a host, never files, scripts or other programs' handlers.
namespace QVWebAddress {

inline bool isWebPage(const QUrl& url)
{
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace QVWebAddress
