#pragma once

#include <QLatin1String>
#include <QString>

namespace QVItemPage {

// The item's own page behind a preview address: a site's preview address can be its page with the player's
// pop-up skin asked for ("?skin=popup" in any case), which is ours to use and not the page to show a person.
inline QString pageAddress(const QString& previewAddress)
{
    static const QLatin1String popupSuffix("?skin=popup");
    if (previewAddress.endsWith(popupSuffix, Qt::CaseInsensitive))
        return previewAddress.chopped(popupSuffix.size());
    return previewAddress;
}

} // namespace QVItemPage
