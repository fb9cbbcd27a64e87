#pragma once

// The delegates a site plug-in hands out, one fresh object per request: its own for listings and for searches and
// smart folders (both made with the principal object), a downloader (the kit's unless the site needs its own)
// that keeps to the limits of the site's kind of media, and the kit's thumbnail fetcher. Other request types get
// none.

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVPluginDelegate.h"
#include "platform/TextValue.h"
#include "plugins/kit/QVDownloadDelegate.h"
#include "plugins/kit/QVThumbnailDelegate.h"

#include <QVariantMap>

#include <memory>

// Photos on a photo site ("SiteType" 1 in "SiteCapability"), videos on any other.
inline QVKitTransport::DownloadKind downloadKindOfSite(const QVariantMap& siteInformation)
{
    const QVariant type = siteInformation.value(QVContract::kSiteCapability).toMap().value(QVContract::kSiteType);
    return TextValue::intValue(type) == QVContract::kPhotoSite ? QVKitTransport::DownloadKind::Photo
                                                               : QVKitTransport::DownloadKind::Video;
}

template <typename ListingDelegate, typename SmartDelegate, typename DownloadDelegate = QVDownloadDelegate,
    typename Principal>
std::shared_ptr<QVPluginDelegate> siteDelegateForRequest(int requestType, Principal* principal)
{
    switch (requestType) {
    case QVContract::kRequestSiteListing:
        return std::make_shared<ListingDelegate>(principal);
    case QVContract::kRequestSearch:
    case QVContract::kRequestSmartFolderQuery:
        return std::make_shared<SmartDelegate>(principal);
    case QVContract::kRequestDownload: {
        auto delegate = std::make_shared<DownloadDelegate>();
        delegate->setDownloadKind(downloadKindOfSite(principal->getSiteInformation()));
        return delegate;
    }
    case QVContract::kRequestThumbnail:
        return std::make_shared<QVThumbnailDelegate>();
    default:
        return nullptr;
    }
}
