#pragma once

#include <QDialog>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QVTableViewController;
class SysctlTask;

// The preferences window: General, Playback and Parental panes chosen from its toolbar. It shows the stored
// settings and writes them all at once with OK, announcing the changes other windows follow; Cancel puts the
// controls back. Only the pane choice is stored at once. Made once; shown modally each time. Main thread only.
class QVPreferenceWindowController : public QDialog {
    Q_OBJECT

public:
    inline static const QString kShowPlayButtonOptionChangeNotification
        = QStringLiteral("QVPreferenceShowPlayButtonOptionChangeNotification");
    inline static const QString kVideoPlayModeChangedNotification
        = QStringLiteral("QVVideoPlayModeChangedNotification");
    inline static const QString kGeneral = QStringLiteral("General");
    inline static const QString kPlayback = QStringLiteral("Playback");
    inline static const QString kParental = QStringLiteral("Parental");
    inline static const QString kWindowForVideoDisplay = QStringLiteral("WindowForVideoDisplay");

    // discoveredSites: the loaded plug-ins' sites; the merged site list is stored at once.
    QVPreferenceWindowController(
        const QVariantList& discoveredSites, SysctlTask& sysctlTask, QWidget* parent = nullptr);

    // Told when OK changed the update check box (the new state).
    void setCheckForUpdatesChanged(std::function<void(bool)> changed) { mCheckForUpdatesChanged = std::move(changed); }

    // Shows the window modally (the Preferences command).
    void showPrefWindow();

    void okButtonClick();
    void cancelButtonClick();
    void resetDownloadLocation();
    void toggleAuthorization();
    void toggleActivePreferenceView(const QString& identifier);
    // What the folder chooser's OK does.
    void setDownloadPath(const QString& path);

    const QVariantList& getSiteInformation() const { return mSiteInformation; }
    QVariantList* siteInformation() { return &mSiteInformation; }
    QString selectedView() const;
    QVTableViewController* siteTable() const { return mTableController; }

    // The controls, for tests and the window's own wiring.
    QCheckBox* mPlaySoundEffectsCheckBox = nullptr;
    QComboBox* mDisplayWindowForVideo = nullptr;
    QCheckBox* mDisplayWarningCheckBox = nullptr;
    QCheckBox* mViewingRestrictedVideo = nullptr;
    QToolButton* mLockButton = nullptr;
    QLineEdit* mDownloadLocation = nullptr;
    QLabel* mLockButtonText = nullptr;
    QPushButton* mCancelButton = nullptr;
    QPushButton* mOkButton = nullptr;
    QPushButton* mChangeButton = nullptr;
    QPushButton* mResetButton = nullptr;
    QCheckBox* mCheckForUpdatesButton = nullptr;
    QCheckBox* mKeepOriginalButton = nullptr;
    QCheckBox* mDownladVeltrioVideoButton = nullptr;
    QCheckBox* mShowPlayButton = nullptr;
    QCheckBox* mShowQuicklookButton = nullptr;
    QComboBox* mPlayPhotoModeButton = nullptr;
    QTableView* mSiteTable = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    void initializeSiteList(const QVariantList& discoveredSites);
    void setUpToolBar();
    QWidget* makeGeneralPane();
    QWidget* makePlaybackPane();
    QWidget* makeParentalPane();
    void initializeGeneralPreferenceSettings();
    void initializePlaybackPreferenceSettings();
    void initializeParentalPreferenceSettings();
    void initializeSelectedSiteForDisplay();
    void setPathString(const QString& path);
    void chooseDownloadLocation();
    void updateControls(bool active);
    void enableCheckBoxes();
    void setLockButtonState();
    void showLocked();
    void showLockState(bool locked);

    SysctlTask& mSysctlTask;
    QStackedWidget* mActiveContentView = nullptr;
    QWidget* mGeneralPreferenceView = nullptr;
    QWidget* mPlaybackPreferenceView = nullptr;
    QWidget* mParentalPreferenceView = nullptr;
    QToolBar* mToolbar = nullptr;
    QList<QAction*> mToolbarActions;
    QVariantList mSiteInformation;
    QStringList mToolbarIdentifiers;
    QString mDownloadPath;
    QVTableViewController* mTableController = nullptr;
    std::function<void(bool)> mCheckForUpdatesChanged;
};
