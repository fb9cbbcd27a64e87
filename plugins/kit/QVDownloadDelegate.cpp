/*
 * Turns a media download request into one transfer at a time and passes its start, its end or its
 * error on to the request's responder. executeRequest settles the address, the destination and the
 * limits, installs a new helper and starts it; the helper then calls back here. setRequestInfo has
 * to come before a new run, as it clears the cancelled flag that makes executeRequest return at
 * once. While a transfer runs, delegate and helper hold each other by shared_ptr, and the helper
 * ends that cycle by dropping its delegate on finish, failure or cancel.
 */
#include "plugins/kit/QVDownloadDelegate.h"

#include "core/contract/QVDelegate.h"
#include "core/contract/QVPluginContract.h"
#include "plugins/kit/QVDownloadHelper.h"
#include "plugins/kit/QVKitPaths.h"

#include <utility>

QVDownloadDelegate::QVDownloadDelegate() = default;

QVDownloadDelegate::~QVDownloadDelegate() = default;

void QVDownloadDelegate::setDownloadKind(QVKitTransport::DownloadKind kind)
{
    mDownloadKind = kind;
}

void QVDownloadDelegate::setRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    std::lock_guard<std::recursive_mutex> guard(mDownloadWithCancelCR);
    mIsDownloadCancelled = false;
    std::lock_guard<std::mutex> fields(mFieldLock);
    mMediaInfo = requestInfo;
}

// Hands out a shared copy, so the helper can be called without the field lock and stays alive even
// if executeRequest replaces it meanwhile.
std::shared_ptr<QVDownloadHelper> QVDownloadDelegate::currentHelper() const
{
    std::lock_guard<std::mutex> fields(mFieldLock);
    return mDownloadDelegate;
}

void QVDownloadDelegate::pauseRequest()
{
    const std::shared_ptr<QVDownloadHelper> helper = currentHelper();
    if (helper)
        helper->pauseDownload();
}

void QVDownloadDelegate::resumeRequest()
{
    const std::shared_ptr<QVDownloadHelper> helper = currentHelper();
    if (helper)
        helper->resumeDownload();
}

// A cancel that comes before executeRequest leaves the flag for it to find; one that comes during
// it waits for the lock and then stops the helper just started.
void QVDownloadDelegate::cancelRequest()
{
    std::lock_guard<std::recursive_mutex> guard(mDownloadWithCancelCR);
    mIsDownloadCancelled = true;
    if (const std::shared_ptr<QVDownloadHelper> helper = currentHelper())
        helper->cancelDownloading();
}

void QVDownloadDelegate::executeRequest()
{
    // The lock is recursive because urlNotFound reaches the responder from in here, and the
    // responder may call cancelRequest on this same thread.
    std::lock_guard<std::recursive_mutex> guard(mDownloadWithCancelCR);
    if (mIsDownloadCancelled)
        return;
    const QString url = getDownloadURL();
    if (url.isEmpty()) {
        urlNotFound();
        return;
    }
    const bool inMemory = keepsBodyInMemory();
    QString location;
    if (!inMemory)
        getDownloadLocation(location);
    auto helper = std::make_shared<QVDownloadHelper>();
    // Other threads cannot see this helper yet, so its limits and checks are complete before a
    // pause or cancel can reach it.
    helper->setMaximumContentLength(QVKitTransport::maximumDownloadSize(mDownloadKind));
    helper->setRefusesWebPages(true);
    helper->setKeepsBodyInMemory(inMemory);
    if (const QVRequestInfoPtr info = requestInfo()) {
        const QVariant check = info->value(QVContract::kAdoptableFileCheckKey);
        if (check.canConvert<QVAdoptableFileCheck>())
            helper->setAdoptableFileCheck(check.value<QVAdoptableFileCheck>());
    }
    std::shared_ptr<QVDownloadHelper> previous;
    {
        std::lock_guard<std::mutex> fields(mFieldLock);
        previous = std::exchange(mDownloadDelegate, helper);
    }
    // A helper of an earlier run cancels its transfer as it goes, which may report through this delegate: never
    // under the field lock.
    previous.reset();
    helper->downloadURLDestinationDelegate(url, location, shared_from_this());
}

void QVDownloadDelegate::unexecuteRequest()
{
    // A transfer is never pre-empted.
}

double QVDownloadDelegate::progressOfTheRequest()
{
    if (mIsDownloadCancelled)
        return 1.0;
    const std::shared_ptr<QVDownloadHelper> helper = currentHelper();
    return helper ? helper->progressOfTheRequest() : 0.0;
}

void QVDownloadDelegate::didDownloadBegin()
{
    if (mIsDownloadCancelled)
        return;
    if (const QVRequestInfoPtr info = requestInfo())
        if (const std::shared_ptr<QVDelegate> responder = info->responder())
            responder->didStartForRequest(getRequestType());
}

void QVDownloadDelegate::downloadDidFinishAtPath(const QString& path)
{
    reportEnd(QVariant(path));
}

void QVDownloadDelegate::didDownloadErrorOccured(const QVError& error)
{
    reportError(error);
}

void QVDownloadDelegate::reportEnd(const QVariant& data)
{
    if (const QVRequestInfoPtr info = requestInfo())
        if (const std::shared_ptr<QVDelegate> responder = info->responder())
            responder->didEndWithDataPendingDataRequest(data, 0, getRequestType());
}

void QVDownloadDelegate::reportError(const QVError& error)
{
    if (const QVRequestInfoPtr info = requestInfo())
        if (const std::shared_ptr<QVDelegate> responder = info->responder())
            responder->didErrorOccuredRequest(error, getRequestType());
    mIsDownloadCancelled = true;
}

int QVDownloadDelegate::getRequestType() const
{
    return QVContract::kRequestDownload;
}

QString QVDownloadDelegate::getDownloadURL() const
{
    const QVRequestInfoPtr info = requestInfo();
    return info ? info->value(QVContract::kMediaUrlKey).toString() : QString();
}

void QVDownloadDelegate::getDownloadLocation(QString& location) const
{
    // Only a plain extension of the address is trusted into a file name.
    location = downloadLocationWithExtension(QVKitPaths::urlExtension(getDownloadURL()));
}

// "/media/clip" with the fallback "mp4" becomes "/media/clip.mp4", while "/media/clip.avi" keeps
// its own extension. Without a slash lastIndexOf gives -1, so the folder part is empty and the
// whole text is taken as the name.
QString QVDownloadDelegate::downloadLocationWithExtension(const QString& fallbackExtension) const
{
    const QVRequestInfoPtr info = requestInfo();
    const QString location = info ? info->value(QVContract::kDownloadLocationKey).toString() : QString();
    const qsizetype slash = location.lastIndexOf(QLatin1Char('/'));
    const QString name = QVKitPaths::safeFileName(location.mid(slash + 1));
    QString base;
    QString extension;
    QVKitPaths::splitExtension(name, base, extension);
    if (!extension.isEmpty() || fallbackExtension.isEmpty())
        return location.left(slash + 1) + name;
    return location.left(slash + 1) + name + QLatin1Char('.') + fallbackExtension;
}

// Goes through the virtual didDownloadErrorOccured, so a subclass that overrides it sees a missing
// address like a transfer error.
void QVDownloadDelegate::urlNotFound()
{
    didDownloadErrorOccured(QVError::pluginError(QVContract::kErrorURLNotFound));
}

bool QVDownloadDelegate::keepsBodyInMemory() const
{
    return false;
}

QVRequestInfoPtr QVDownloadDelegate::requestInfo() const
{
    std::lock_guard<std::mutex> fields(mFieldLock);
    return mMediaInfo;
}
