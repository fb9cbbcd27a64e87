#pragma once

#include "core/QVError.h"

#include <QString>

// Receives the outcome of a QVDownloadHelper on the thread that runs the transfer. Finish and error are called
// while the helper holds its lock; at most one of them comes, and none after cancelDownloading.
class QVDownloadHelperDelegate {
public:
    virtual ~QVDownloadHelperDelegate() = default;
    virtual void didDownloadBegin() = 0;
    virtual void downloadDidFinishAtPath(const QString& path) = 0;
    // The partial file is already gone.
    virtual void didDownloadErrorOccured(const QVError& error) = 0;
};
