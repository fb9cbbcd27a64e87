#pragma once

#include "app/Middleware/Update/QVPluginUpdateManagerInterface.h"
#include "app/Middleware/Update/QVUpdateConfiguration.h"
#include "core/contract/QVError.h"
#include "core/contract/QVRequestProtocol.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class QVPluginDownloadHelper;
class QVPluginDownloader;
class QVThreadPool;

// One update run: downloads the signed update list, decides whether a newer application or newer (or new)
// plug-ins are offered, downloads the chosen archives into a fresh private staging folder, proves each against the
// digest in the signed list and unpacks it there. The manager decides what happens next and installs.
//
// Nothing downloaded is trusted before it is proven: a list without a valid signature, an archive whose SHA-256
// differs from the list's, and an archive holding anything but its one expected entry each end the run as refused,
// for that reason, with the staging folder removed.
//
// Threads: made, driven and let go on the main thread. The transfers run on the download pool's worker; every
// outcome is handed to the main thread before anything is done with it. The manager must outlive the updater.
class QVPluginUpdater : public QVRequestProtocol, public std::enable_shared_from_this<QVPluginUpdater> {
public:
    enum DownloadType { kDownloadList = 0, kDownloadApp = 1, kDownloadPlugins = 2, kDownloadNothing = 3 };

    QVPluginUpdater(QVPluginUpdateManagerInterface* manager, QVUpdateConfiguration configuration);
    ~QVPluginUpdater() override;
    QVPluginUpdater(const QVPluginUpdater&) = delete;
    QVPluginUpdater& operator=(const QVPluginUpdater&) = delete;

    // Starts a run: the update list first.
    void handleUpdates();
    // The user accepted the offered application / declined it (the plug-ins are looked at next).
    void downloadNewApp();
    void newAppDownloadCancelled();
    void downloadNewPlugins(const QStringList& pluginIds);
    void downloadPluginWithId(const QString& pluginId);
    bool checkIfPluginsRequireUpdate();
    void updateNewVersionListForPluginWithName(const QString& pluginId, const QString& pluginName);
    void cancelUpdate();

    // For the progress display: 0..1, and megabytes.
    double progress() const;
    double totalDownloadSize() const;
    // The update list as read (the manager reads each plug-in's "Version" from it).
    const QVariantMap& siteInformationDictionary() const { return mSitePluginInfoDictonary; }
    // This run's staging folder: the unpacked copies live here until the manager has moved them. The manager
    // removes it when it no longer needs them; a failed or cancelled run removes it itself.
    QString stagingFolder() const { return mStagingFolder; }
    void removeStagingFolder();
    int currentDownloadType() const { return mCurrentDownloadType.load(); }

    // Main-thread steps, public for the hand-offs from the worker.
    void readDataFromPlistAtPath(const QString& path);
    void downloadCompletedAtPath(const QString& path);
    void pluginDownloadCompleted(const QVariantMap& completion);
    // Unpacks `archive` into `folder`, where it must leave exactly `expectedName`; 0 when it did.
    int unArchieveFileAtPathToPath(const QString& archive, const QString& folder, const QString& expectedName);

    // The request body (worker thread).
    void executeRequest() override;
    void unexecuteRequest() override;
    double progressOfTheRequest() override;

    // Download callbacks (worker thread): each is handed to the main thread.
    void didDownloadBegin();
    void downloadDidFinishAtPath(const QString& path);
    void didDownloadErrorOccured(const QVError& error);
    void signatureDidFinishAtPath(const QString& path);
    void signatureErrorOccured(const QVError& error);
    void downloadCompletedForPluginWithIdAtPath(const QString& pluginId, const QString& path);
    void pluginDownloadFailedWithIdError(const QString& pluginId, const QVError& error);

private:
    // What became of one of the list's two downloads (the list and its signature).
    struct Outcome {
        QString path;
        std::optional<QVError> error;
    };

    void createUpdateThreadPool();
    void createRequestObjectAndAddToThreadPoolWithDelegate(const std::shared_ptr<QVRequestProtocol>& delegate);
    void initiateTheDownloadOfPlistFileFromSite();
    void queueDownload(const QString& address, const QString& destination, const QString& signatureAddress);
    void listOutcomeArrived();
    void downloadErrorOnMainThread(const QVError& error);
    void pluginDownloadFailedOnMainThread(const QString& pluginId, const QVError& error);
    void offerPluginsOrEndRun();
    void endRunWithoutUpdates();
    // Stops every download, removes the staging folder and tells the manager the run failed.
    void failRun(const QString& reason);
    // The same for a run that refused what it downloaded.
    void rejectRun(QVPluginUpdateManagerInterface::Rejection why, const QString& what, const QString& reason);
    void endFailedRun(const QString& reason);
    void postFailure(const QString& reason);
    void stopDownloads();
    std::shared_ptr<QVPluginDownloadHelper> takeHelper();
    template <typename F> void postToSelf(F&& step);

    QVPluginUpdateManagerInterface* mManager; // outlives the updater
    const QVUpdateConfiguration mConfiguration;

    // Guarded by mLock (the worker makes the helpers, the main thread reads and drops them).
    mutable std::mutex mLock;
    std::shared_ptr<QVPluginDownloadHelper> mDownloadHelper; // the list or the application archive
    std::shared_ptr<QVPluginDownloadHelper> mSignatureHelper; // the list's signature
    QString mPendingAddress;
    QString mPendingDestination;
    QString mPendingSignatureAddress; // empty but for the list
    bool mExecuted = true; // the queued request has made its helpers

    // Main thread only.
    QMap<QString, QString> mNewPluginList; // plug-in id -> archive address
    QVariantMap mSitePluginInfoDictonary;
    QMap<QString, std::shared_ptr<QVPluginDownloader>> mPluginDownloaders;
    std::shared_ptr<QVThreadPool> mThreadPool;
    QString mPluginUpdatePlistURL;
    QString mStagingFolder;
    std::optional<Outcome> mListOutcome;
    std::optional<Outcome> mSignatureOutcome;

    std::atomic<int> mCurrentDownloadType { kDownloadNothing };
    std::atomic<bool> mDownloadInProgress { false };
};
