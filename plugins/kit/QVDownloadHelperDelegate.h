#pragma once

#include "core/contract/QVError.h"
#include "core/contract/QVPluginContract.h"

#include <QByteArray>

#include <QString>

// Receives the outcome of a QVDownloadHelper on the thread that runs the transfer. Finish and error are called
// while the helper holds its lock; at most one of them comes, and none after cancelDownloading.
class QVDownloadHelperDelegate {
public:
    virtual ~QVDownloadHelperDelegate() = default;
    virtual void didDownloadBegin() = 0;
    virtual void downloadDidFinishAtPath(const QString& path) = 0;
    // The whole body of a transfer kept in memory (QVDownloadHelper::setKeepsBodyInMemory). A delegate that never
    // asks for one has no use for it.
    virtual void downloadDidFinishWithData(const QByteArray& data)
    {
        Q_UNUSED(data);
        didDownloadErrorOccured(QVError::pluginError(QVContract::kErrorDownloadFileNotFound));
    }
    // The partial file is already gone.
    virtual void didDownloadErrorOccured(const QVError& error) = 0;
};
