#pragma once

#include "app/Middleware/Update/QVSoftwareUpdateUIInterface.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QVPluginUpdateManager;
class QVPluginUpdater;
class QWidget;

// The dialogs of an update check the person asked for: the update dialog (a new version with its description and
// More Info, or new plug-ins), the progress window that follows the downloads and then offers Install and
// Relaunch, and the up-to-date message. The update dialog and the message open through the alert seam; the
// progress window stays up beside the program. Main thread only.
class QVSoftwareUpdateUI : public QObject, public QVSoftwareUpdateUIInterface {
    Q_OBJECT

public:
    // Result codes of the update dialog.
    enum DialogResult { kLater = 0, kInstall = 1, kMoreInfo = 2 };
    static constexpr int kProgressIntervalMs = 2000;

    // Where the progress figures come from: the run's updater, or a test's own.
    struct ProgressSource {
        std::function<double()> progress; // 0..1
        std::function<double()> totalDownloadSize; // megabytes
    };

    QVSoftwareUpdateUI(QVPluginUpdateManager* manager, QWidget* parent);
    ~QVSoftwareUpdateUI() override;

    void displayUpdateAvailableDialogWithMessage(const QString& description, bool installable) override;
    void displayPluginUpdateAvailableDialog() override;
    void displayProgressDialogWithProgressDelegate(const std::shared_ptr<QVPluginUpdater>& updater) override;
    void displayProgressDialogWithSource(ProgressSource source);
    void downloadCompleted(int type) override;
    void networkErrorOccured() override;
    void displayNoUpdateDialog() override;
    bool isProgressWindow(const QWidget* window) const;

    // Actions.
    void installUpdate();
    void downloadLater();
    void moreInfo();
    void cancelUpdate();
    void installAndRelaunch();
    // The progress timer's tick.
    void updateProgress();

    // "%.2f MB".
    static QString sizeText(double megabytes);
    // The up-to-date text with every "*" replaced by the version.
    static QString upToDateText(const QString& text, const QString& version);

    QDialog* updateAvailableDialog() const { return mUpdateAvailableDialog; }
    QDialog* progressWindow() const { return mProgressWindow; }
    QProgressBar* progressBar() const { return mProgressBar; }
    QLabel* sizeField() const { return mSizeField; }
    QLabel* updateTitleField() const { return mUpdateTitleField; }
    QLabel* updateMessageField() const { return mUpdateMsgField; }
    QLabel* updateDialogTitle() const { return mUpdateDialogTitle; }
    QPushButton* installUpdateButton() const { return mInstallUpdateButton; }
    QPushButton* progressWindowButton() const { return mProgressWindowButton; }
    QPushButton* installButton() const { return mInstallButton; }
    QPushButton* moreInfoButton() const { return mMoreInfoButton; }
    const QTimer& updateTimer() const { return mUpdateTimer; }

private:
    void makeUpdateAvailableDialog();
    void makeProgressWindow();
    void runUpdateAvailableDialog();
    void endDisplay();
    // The windows speak of the program or of its plug-ins, as the update under way is.
    QString titleText() const;

    QVPluginUpdateManager* mManager;
    QWidget* mParent;
    QProgressBar* mProgressBar = nullptr;
    QPointer<QDialog> mProgressWindow;
    QLabel* mSizeField = nullptr;
    QLabel* mUpdateTitleField = nullptr;
    QPushButton* mInstallUpdateButton = nullptr;
    QPushButton* mProgressWindowButton = nullptr;
    QPointer<QDialog> mUpdateAvailableDialog;
    QLabel* mUpdateDialogTitle = nullptr;
    QLabel* mUpdateMsgField = nullptr;
    QPushButton* mInstallButton = nullptr;
    QPushButton* mMoreInfoButton = nullptr;
    ProgressSource mDelegate;
    std::shared_ptr<QVPluginUpdater> mUpdater; // kept while its figures are shown
    QTimer mUpdateTimer;
    int mDownloadType = kApplication; // what the update under way brings
    bool mIsUpdateRequired = false;
    bool mDialogOpen = false;

    // The display under way.
    double mTotalSize = 0;
    bool mTotalTaken = false;
    bool mDeterminate = false;
    double mShownReceived = 0;
};
