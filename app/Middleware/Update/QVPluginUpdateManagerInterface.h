#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QVThreadPool;

// What an update run asks of the update manager. Every call comes on the main thread, from a queued call, never
// from inside a call the manager made into the updater; the manager may let the updater go from within any of them.
class QVPluginUpdateManagerInterface {
public:
    // Why a run refused what it downloaded.
    enum class Rejection {
        UnverifiedList, // not signed with the program's key, too large, or unreadable
        DamagedArchive, // its digest is not the one the signed list gives
        UnpackableArchive, // it does not unpack to its one expected entry
    };

    virtual ~QVPluginUpdateManagerInterface() = default;

    // The pool that runs the downloads (the plug-in manager's download pool).
    virtual std::shared_ptr<QVThreadPool> getDownloadPool() = 0;
    // The verified application is unpacked: `path` plus ".app" is the new copy.
    virtual void newUpdatesDownloadedAtPath(const QString& path) = 0;
    // These plug-in ids have a newer (or a first) version on offer.
    virtual void newPluginsAvailable(const QStringList& pluginIds) = 0;
    virtual void noUpdatesAvailable() = 0;
    virtual void startTheUpdateTimer() = 0;
    // The run failed: the list or an archive did not arrive whole. The run's downloads are stopped and its
    // staging folder is gone.
    virtual void connectiontoTheSiteFailed() = 0;
    // The run ended because it refused what arrived; `what` names the refused archive's program or plug-in
    // (empty for the list). The run's downloads are stopped and its staging folder is gone.
    virtual void updateRejected(Rejection why, const QString& what) = 0;
    // One verified plug-in is unpacked at `path`; `type` is "plugin" or "folder".
    virtual void replacePluginAtPathWithIdType(const QString& path, const QString& pluginId, const QString& type) = 0;
    // The archive of one offered plug-in is not on the server: that plug-in is not updated in this run.
    virtual void pluginNotDelivered(const QString& pluginId) = 0;
};
