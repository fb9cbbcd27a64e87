#pragma once

// The delegates a site plug-in hands out, one fresh object per request: its own for listings and for searches and
// smart folders (both made with the principal object), a downloader (the kit's unless the site needs its own)
// and the kit's thumbnail fetcher. Other request types get none.

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVPluginDelegate.h"
#include "plugins/kit/QVDownloadDelegate.h"
#include "plugins/kit/QVThumbnailDelegate.h"

#include <memory>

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
    case QVContract::kRequestDownload:
        return std::make_shared<DownloadDelegate>();
    case QVContract::kRequestThumbnail:
        return std::make_shared<QVThumbnailDelegate>();
    default:
        return nullptr;
    }
}
