#pragma once

#include <QString>

#include <memory>

class QVPluginUpdater;

// The dialogs of an update check the person asked for: the offer, the progress window that turns into the
// ready-to-install window, and the up-to-date message. The update manager speaks to them only through this.
class QVSoftwareUpdateUIInterface {
public:
    enum DownloadType { kApplication = 0, kPlugins = 1 };

    virtual ~QVSoftwareUpdateUIInterface() = default;

    // installable false: this copy is kept up to date by the system's packages; the offer shows More Info only.
    virtual void displayUpdateAvailableDialogWithMessage(const QString& description, bool installable) = 0;
    virtual void displayPluginUpdateAvailableDialog() = 0;
    virtual void displayProgressDialogWithProgressDelegate(const std::shared_ptr<QVPluginUpdater>& updater) = 0;
    virtual void downloadCompleted(int type) = 0;
    virtual void networkErrorOccured() = 0;
    virtual void displayNoUpdateDialog() = 0;
};
