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

// The item's own page behind a preview address: a site's preview address can be its page with the player's
// pop-up skin asked for ("?skin=popup" in any case), which is ours to use and not the page to show a person.
inline QString pageAddress(const QString& previewAddress)
{
    static const QLatin1String popupSuffix("?skin=popup");
    if (previewAddress.endsWith(popupSuffix, Qt::CaseInsensitive))
        return previewAddress.chopped(popupSuffix.size());
    return previewAddress;
}

} // namespace QVWebAddress
