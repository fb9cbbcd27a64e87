#pragma once

#include "core/contract/QVRequestProtocol.h"
#include "plugins/kit/QVDownloadHelperDelegate.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>

class QVPluginDownloadHelper;
class QVPluginUpdater;

// Downloads one plug-in archive of an update run, as a request of its own on the download pool, into the run's
// staging folder, and tells its updater how it went.
//
// Threads: set up on the main thread before it is queued; executeRequest and the helper's callbacks on the pool's
// worker; progress and cancelPluginUpdate from any thread.
class QVPluginDownloader : public QVRequestProtocol,
                           public QVDownloadHelperDelegate,
                           public std::enable_shared_from_this<QVPluginDownloader> {
public:
    QVPluginDownloader() = default;
    ~QVPluginDownloader() override;

    // "PluginIdKey", "PluginDownloadURLKey" and, when the list has one, "UpdateSize". The updater (held weakly:
    // a run that was let go hears nothing more), the folder the archive goes to and the largest archive accepted
    // come beside it. All before the request is queued.
    void setRequiredInformation(const QVariantMap& info);
    void setUpdater(const std::weak_ptr<QVPluginUpdater>& updater);
    void setDestinationFolder(const QString& folder);
    void setMaximumArchiveSize(qint64 bytes);
    const QVariantMap& requiredInformation() const { return mReqdInfo; }

    // The request body.
    void executeRequest() override;
    void unexecuteRequest() override;
    // 0 while the archive downloads; 1.0 once it is downloaded, has failed or was cancelled.
    double progressOfTheRequest() override;

    double totalContentLength() const; // "UpdateSize" in megabytes, 0 without one
    double receivedContentLength() const; // bytes received so far
    void cancelPluginUpdate();

    // Helper callbacks (worker thread).
    void didDownloadBegin() override;
    void downloadDidFinishAtPath(const QString& path) override;
    void didDownloadErrorOccured(const QVError& error) override;

private:
    QString pluginId() const;

    QVariantMap mReqdInfo; // immutable once queued
    std::weak_ptr<QVPluginUpdater> mUpdater; // immutable once queued
    QString mDestinationFolder; // immutable once queued
    qint64 mMaximumArchiveSize = -1; // immutable once queued
    mutable std::mutex mLock; // guards mDownloadHelper and mCancelled; never held while the helper is called
    std::shared_ptr<QVPluginDownloadHelper> mDownloadHelper;
    bool mCancelled = false;
    std::atomic<double> mProgress { 0.0 };
};
