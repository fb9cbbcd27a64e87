/*
 * Runs a single plug-in archive download as a pool request and passes its outcome to the updater.
 * The setters fill in address, folder and size limit first; executeRequest then builds a helper,
 * publishes it under mLock and starts it with this object as its delegate. The helper's callbacks
 * set the progress and are forwarded to the updater if it still exists. Cancelling may come
 * before, during or after the start, so mCancelled and mDownloadHelper are read and written under
 * the same lock.
 */
#include "app/Middleware/Update/QVPluginDownloader.h"

#include "app/Middleware/Update/QVPluginDownloadHelper.h"
#include "app/Middleware/Update/QVPluginUpdater.h"
#include "app/Middleware/Update/QVUpdateConfiguration.h"
#include "plugins/kit/QVKitPaths.h"

QVPluginDownloader::~QVPluginDownloader()
{
    if (mDownloadHelper)
        mDownloadHelper->cancelDownloading();
}

void QVPluginDownloader::setRequiredInformation(const QVariantMap& info)
{
    mReqdInfo = info;
}

void QVPluginDownloader::setUpdater(const std::weak_ptr<QVPluginUpdater>& updater)
{
    mUpdater = updater;
}

void QVPluginDownloader::setDestinationFolder(const QString& folder)
{
    mDestinationFolder = folder;
}

void QVPluginDownloader::setMaximumArchiveSize(qint64 bytes)
{
    mMaximumArchiveSize = bytes;
}

QString QVPluginDownloader::pluginId() const
{
    return mReqdInfo.value(QVUpdateKeys::kPluginIdKey).toString();
}

void QVPluginDownloader::executeRequest()
{
    const QString address = mReqdInfo.value(QVUpdateKeys::kPluginDownloadURLKey).toString();
    auto helper = std::make_shared<QVPluginDownloadHelper>();
    // The default of -1 sets no limit on the helper, while 0 is a real limit and is handed on.
    if (mMaximumArchiveSize >= 0)
        helper->setMaximumContentLength(mMaximumArchiveSize);
    {
        std::lock_guard<std::mutex> guard(mLock);
        // A cancel that came first has already ended the request, so no download starts; one that
        // comes later finds the helper stored here.
        if (mCancelled)
            return;
        mDownloadHelper = helper;
    }
    // shared_from_this needs this object to be owned by a shared_ptr already.
    helper->downloadURLDestinationDelegate(address,
        mDestinationFolder + QLatin1Char('/') + QVKitPaths::safeFileName(QVKitPaths::urlFileName(address)),
        shared_from_this());
}

void QVPluginDownloader::unexecuteRequest() { }

double QVPluginDownloader::progressOfTheRequest()
{
    return mProgress.load();
}

double QVPluginDownloader::totalContentLength() const
{
    return mReqdInfo.value(QVUpdateKeys::kUpdateSize).toDouble();
}

double QVPluginDownloader::receivedContentLength() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mDownloadHelper ? mDownloadHelper->receivedContentLength() : 0.0;
}

void QVPluginDownloader::cancelPluginUpdate()
{
    std::shared_ptr<QVPluginDownloadHelper> helper;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mCancelled = true;
        // The helper is copied out so that it can be called after the lock is released.
        helper = mDownloadHelper;
    }
    if (helper)
        helper->cancelDownloading();
    mProgress = 1.0;
}

void QVPluginDownloader::didDownloadBegin()
{
    if (auto updater = mUpdater.lock())
        updater->didDownloadBegin();
}

void QVPluginDownloader::downloadDidFinishAtPath(const QString& path)
{
    mProgress = 1.0;
    if (auto updater = mUpdater.lock())
        updater->downloadCompletedForPluginWithIdAtPath(pluginId(), path);
}

void QVPluginDownloader::didDownloadErrorOccured(const QVError& error)
{
    // A failed download is over too: the pool must not keep waiting for it.
    mProgress = 1.0;
    if (auto updater = mUpdater.lock())
        updater->pluginDownloadFailedWithIdError(pluginId(), error);
}
