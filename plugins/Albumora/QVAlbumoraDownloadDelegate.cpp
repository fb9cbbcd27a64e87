/*
 * Picks the address a photo is downloaded from, falling back to the photo's identifier.
 */
#include "plugins/Albumora/QVAlbumoraDownloadDelegate.h"

#include "core/contract/QVPluginContract.h"

QString QVAlbumoraDownloadDelegate::getDownloadURL() const
{
    const QVRequestInfoPtr info = requestInfo();
    if (!info)
        return {};
    // Only a missing key triggers the fallback: an address that is present but empty is returned
    // empty.
    if (!info->contains(QVContract::kMediaUrlKey)) {
        const QString photo = info->value(QVContract::kMediaId).toString();
        if (!photo.isEmpty())
            info->setValue(QVContract::kMediaUrlKey, photo);
    }
    return info->value(QVContract::kMediaUrlKey).toString();
}
