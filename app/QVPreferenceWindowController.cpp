/*
 * Builds a modal preferences dialog whose toolbar switches between three panes, and carries values
 * between the controls and the stored defaults. The constructor makes the panes, fills them from
 * the store and opens the pane used last. Edits wait in the controls, in mDownloadPath and in
 * mSiteInformation until OK stores them; Cancel, Escape and the close button fill everything from
 * the store again. Leaving by either way shuts the parental lock, except for the root user. OK
 * also tells observers about changed buttons, sites, video mode and update checks.
 */
#include "app/QVPreferenceWindowController.h"

#include "app/Middleware/QVPreferenceDefaults.h"
#include "app/QVSiteList.h"
#include "app/QVTableViewController.h"
#include "app/SysctlTask.h"
#include "core/QVAggregateController.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/Controls/QVDeviceImage.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace QVPreferenceDefaults;

constexpr int kWindowWidth = 560;

QString text(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

UserDefaults& defaults()
{
    return UserDefaults::standardUserDefaults();
}

// A padlock, shut or open, for the parental lock button.
QIcon padlockIcon(bool locked)
{
    constexpr int kSize = 32;
    return QVDeviceImage::icon(QSize(kSize, kSize), [locked](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(90, 90, 90), 3));
        painter.setBrush(Qt::NoBrush);
        // The open shackle is the same arc moved 6 to the right and 2 up, so its right side, at
        // 29, stands clear of the body, which ends at 27.
        const QRectF shackle = locked ? QRectF(9, 3, 14, 18) : QRectF(15, 1, 14, 18);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this draws the upper half of the ellipse.
        painter.drawArc(shackle, 0, 180 * 16);
        painter.drawLine(QPointF(shackle.left(), 12), QPointF(shackle.left(), 15));
        painter.drawLine(QPointF(shackle.right(), 12), QPointF(shackle.right(), locked ? 15 : 12));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(196, 150, 40));
        // Painted after the shackle, so that the body covers the lower ends of its legs.
        painter.drawRoundedRect(QRectF(5, 14, 22, 16), 3, 3);
        painter.setBrush(QColor(70, 50, 10));
        painter.drawEllipse(QPointF(16, 21), 2.5, 2.5);
    });
}

// The folder chooser lists only what the person may write to.
class WritableOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        const QString path = index.data(Qt::UserRole + 1).toString(); // QFileSystemModel::FilePathRole
        // A row that gives no path cannot be tested and is kept.
        return path.isEmpty() || QFileInfo(path).isWritable();
    }
};

bool isUsableFolder(const QString& path)
{
    // A path that does not exist fails as well, since isDir() is false for it; a link to a
    // writable folder passes.
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

QCheckBox* checkBox(const char* key, QWidget* parent)
{
    return new QCheckBox(text(key), parent);
}

} // namespace

// The order of the steps matters. Defaults and the site list must be in place before a control
// reads them, the panes must exist before the initialize methods fill them, and the last call
// needs both the toolbar actions and the stacked pages.
QVPreferenceWindowController::QVPreferenceWindowController(
    const QVariantList& discoveredSites, SysctlTask& sysctlTask, QWidget* parent)
    : QDialog(parent)
    , mSysctlTask(sysctlTask)
{
    registerDefaults();
    initializeSiteList(discoveredSites);

    setObjectName(QStringLiteral("PreferencesWindow"));
    setWindowTitle(text("Preferences_Window_Title"));
    setModal(true);
    // One index serves this list, the toolbar actions and the pages of the stack, so the panes
    // below must be added in this same order.
    mToolbarIdentifiers = { kGeneral, kPlayback, kParental };
    // The table controller gets the address of the list, not a copy. Code here that assigns a new
    // list later calls reload() so that the table follows.
    mTableController = new QVTableViewController(&mSiteInformation, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    setUpToolBar();
    layout->addWidget(mToolbar);
    mActiveContentView = new QStackedWidget(this);
    mGeneralPreferenceView = makeGeneralPane();
    mPlaybackPreferenceView = makePlaybackPane();
    mParentalPreferenceView = makeParentalPane();
    for (QWidget* pane : { mGeneralPreferenceView, mPlaybackPreferenceView, mParentalPreferenceView })
        mActiveContentView->addWidget(pane);
    layout->addWidget(mActiveContentView, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 0);
    buttons->addStretch(1);
    mCancelButton = new QPushButton(text("Cancel_Button_Title"), this);
    mOkButton = new QPushButton(text("OK_Button_Title"), this);
    mOkButton->setDefault(true);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOkButton);
    layout->addLayout(buttons);
    connect(mOkButton, &QPushButton::clicked, this, &QVPreferenceWindowController::okButtonClick);
    connect(mCancelButton, &QPushButton::clicked, this, &QVPreferenceWindowController::cancelButtonClick);

    initializeGeneralPreferenceSettings();
    initializePlaybackPreferenceSettings();
    initializeParentalPreferenceSettings();
    const QString last = defaults().stringValue(kLastSelectedView);
    // A stored pane name that is none of ours (a damaged file) opens the General pane.
    toggleActivePreferenceView(mToolbarIdentifiers.contains(last) ? last : kGeneral);
}

void QVPreferenceWindowController::initializeSiteList(const QVariantList& discoveredSites)
{
    // An invalid value means nothing is stored under the key and leads to the first-start list; a
    // stored but empty list is valid and is still merged with the discovered sites.
    const QVariant stored = defaults().value(QVSiteList::kSiteInformation);
    if (stored.isValid()) {
        QStringList repairs;
        mSiteInformation = QVSiteList::mergedList(stored.toList(), discoveredSites, &repairs);
        for (const QString& repair : repairs)
            qWarning("site list: %s", qPrintable(repair));
    } else {
        mSiteInformation = QVSiteList::firstStartList(discoveredSites);
    }
    // Stored at once, so the source list sees the merged list before the window is ever shown.
    defaults().setValue(QVSiteList::kSiteInformation, mSiteInformation);
}

void QVPreferenceWindowController::setUpToolBar()
{
    mToolbar = new QToolBar(QStringLiteral("preferences toolbar"), this);
    mToolbar->setObjectName(QStringLiteral("preferences toolbar"));
    mToolbar->setMovable(false);
    mToolbar->setFloatable(false);
    mToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mToolbar->setIconSize(QSize(32, 32));
    mToolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // An action group is exclusive by default: checking one action unchecks the others, so
    // selectedView() may stop at the first checked one.
    auto* group = new QActionGroup(this);
    // One icon for each identifier, in the same order; a pane added without an icon here would
    // make icons.at(i) run past the end.
    const QList<QIcon> icons { style()->standardIcon(QStyle::SP_ComputerIcon),
        style()->standardIcon(QStyle::SP_MediaPlay), padlockIcon(true) };
    for (int i = 0; i < mToolbarIdentifiers.size(); ++i) {
        const QString identifier = mToolbarIdentifiers.at(i);
        QAction* action = mToolbar->addAction(icons.at(i), identifier);
        // selectedView() reads the pane's identifier back from this name.
        action->setObjectName(identifier);
        action->setCheckable(true);
        group->addAction(action);
        // triggered() comes from the person's click and not from setChecked(), so the setChecked()
        // in toggleActivePreferenceView() does not call that method again.
        connect(action, &QAction::triggered, this, [this, identifier] { toggleActivePreferenceView(identifier); });
        mToolbarActions.append(action);
    }
}

QWidget* QVPreferenceWindowController::makeGeneralPane()
{
    auto* pane = new QWidget(this);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 16, 20, 8);

    auto* locationLabel = new QLabel(text("Preferences_Download_Location"), pane);
    layout->addWidget(locationLabel);
    auto* locationRow = new QHBoxLayout;
    mDownloadLocation = new QLineEdit(pane);
    // The field may show a message about a missing folder instead of the bare path, so the path is
    // never read back from it; mDownloadPath holds the real value.
    mDownloadLocation->setReadOnly(true);
    locationLabel->setBuddy(mDownloadLocation); // the label names the field for a screen reader
    mChangeButton = new QPushButton(text("Preferences_Change_Button"), pane);
    mResetButton = new QPushButton(text("Preferences_Reset_Button"), pane);
    locationRow->addWidget(mDownloadLocation, 1);
    locationRow->addWidget(mChangeButton);
    locationRow->addWidget(mResetButton);
    layout->addLayout(locationRow);
    connect(mChangeButton, &QPushButton::clicked, this, &QVPreferenceWindowController::chooseDownloadLocation);
    connect(mResetButton, &QPushButton::clicked, this, &QVPreferenceWindowController::resetDownloadLocation);

    mCheckForUpdatesButton = checkBox("Preferences_Check_For_Updates", pane);
    mKeepOriginalButton = checkBox("Preferences_Keep_Original_Videos", pane);
    mDownladVeltrioVideoButton = checkBox("Preferences_High_Quality_Video", pane);
    layout->addSpacing(6);
    for (QCheckBox* box : { mCheckForUpdatesButton, mKeepOriginalButton, mDownladVeltrioVideoButton })
        layout->addWidget(box);

    layout->addSpacing(10);
    auto* title = new QLabel(text("Preferences_Sites_Title"), pane);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* subtitle = new QLabel(text("Preferences_Sites_Subtitle"), pane);
    subtitle->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    mSiteTable = new QTableView(pane);
    // The table is attached while the pane is built, but showPrefWindow() reloads it before each
    // showing.
    mTableController->attach(mSiteTable);
    mSiteTable->setAccessibleName(title->text()); // a table does not read a buddy label
    mSiteTable->setMinimumHeight(150);
    layout->addWidget(mSiteTable, 1);
    return pane;
}

QWidget* QVPreferenceWindowController::makePlaybackPane()
{
    auto* pane = new QWidget(this);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 16, 20, 8);
    auto* form = new QFormLayout;
    mDisplayWindowForVideo = new QComboBox(pane);
    // An item's position is the number that gets stored: 0 main window, 1 full screen, 2 separate
    // window, 3 default application. Reordering the items would change the meaning of settings
    // already stored, and okButtonClick() relies on 0 and 1 being the first two.
    mDisplayWindowForVideo->addItems({ text("Video_Display_Main_Window"), text("Video_Display_Full_Screen"),
        text("Video_Display_Separate_Window"), text("Video_Display_Default_Application") });
    mPlayPhotoModeButton = new QComboBox(pane);
    // Here too the position is the stored number: 0 full screen, 1 default application.
    mPlayPhotoModeButton->addItems({ text("Photo_Display_Full_Screen"), text("Photo_Display_Default_Application") });
    form->addRow(text("Preferences_Play_Videos_In"), mDisplayWindowForVideo);
    form->addRow(text("Preferences_Show_Photos_In"), mPlayPhotoModeButton);
    layout->addLayout(form);
    layout->addSpacing(10);
    mPlaySoundEffectsCheckBox = checkBox("Preferences_Play_Sound_Effects", pane);
    mShowPlayButton = checkBox("Preferences_Show_Play_Button", pane);
    mShowQuicklookButton = checkBox("Preferences_Show_Quicklook_Button", pane);
    for (QCheckBox* box : { mPlaySoundEffectsCheckBox, mShowPlayButton, mShowQuicklookButton })
        layout->addWidget(box);
    layout->addStretch(1);
    return pane;
}

QWidget* QVPreferenceWindowController::makeParentalPane()
{
    auto* pane = new QWidget(this);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 16, 20, 8);
    mViewingRestrictedVideo = checkBox("Preferences_Restrict_Videos", pane);
    mDisplayWarningCheckBox = checkBox("Preferences_Display_Warning", pane);
    layout->addWidget(mViewingRestrictedVideo);
    layout->addWidget(mDisplayWarningCheckBox);
    layout->addSpacing(12);
    layout->addStretch(1);
    auto* lockRow = new QHBoxLayout;
    mLockButton = new QToolButton(pane);
    mLockButton->setAutoRaise(true); // drawn without a border
    mLockButton->setIconSize(QSize(32, 32));
    mLockButtonText = new QLabel(pane);
    // The button is only a padlock: it is named, and the text beside it says what a press does.
    mLockButton->setAccessibleName(text("Parental_Lock_Name"));
    lockRow->addWidget(mLockButton);
    lockRow->addWidget(mLockButtonText, 1);
    layout->addLayout(lockRow);
    connect(mLockButton, &QToolButton::clicked, this, &QVPreferenceWindowController::toggleAuthorization);
    return pane;
}

// Blocks in exec() until OK or Cancel calls done(). The same dialog can be shown again, because
// after either one the controls and the store agree.
void QVPreferenceWindowController::showPrefWindow()
{
    mTableController->reload();
    exec();
}

QString QVPreferenceWindowController::selectedView() const
{
    for (QAction* action : mToolbarActions)
        if (action->isChecked())
            return action->objectName();
    // With no action checked, updateControls() finds no pane to match and touches only the OK and
    // Cancel buttons.
    return {};
}

void QVPreferenceWindowController::toggleActivePreferenceView(const QString& identifier)
{
    const qsizetype index = mToolbarIdentifiers.indexOf(identifier);
    // An unknown identifier changes nothing, and is not stored either.
    if (index < 0)
        return;
    // Set at the moment of the switch, so Cancel does not bring back the earlier pane.
    defaults().setValue(kLastSelectedView, identifier);
    mToolbarActions.at(index)->setChecked(true);
    // The window takes the height of the pane shown, its top edge staying where it is.
    for (int i = 0; i < mActiveContentView->count(); ++i)
        mActiveContentView->widget(i)->setSizePolicy(
            QSizePolicy::Preferred, i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    mActiveContentView->setCurrentIndex(int(index));
    // Pages with an Ignored vertical policy count as zero height in the stack's size hint. With
    // panes 420, 200 and 160 high and the second one shown, the stack asks for 200 rather than
    // 420. Activating the layout brings the new policies into effect before the window is resized.
    layout()->activate();
    resize(kWindowWidth, sizeHint().height());
}

void QVPreferenceWindowController::initializeGeneralPreferenceSettings()
{
    // Set through the method, so that the field and mDownloadPath change together.
    setDownloadPath(defaults().stringValue(kDownloadLocation));
    // These three settings are stored as numbers: anything but 0 shows as ticked, and OK writes
    // back 1 or 0.
    mCheckForUpdatesButton->setChecked(defaults().integerValue(kCheckForUpdates) != 0);
    mKeepOriginalButton->setChecked(defaults().integerValue(kKeepOriginalVideos) != 0);
    mDownladVeltrioVideoButton->setChecked(defaults().integerValue(kDownladHighQualityVideo) != 0);
}

// A 0 under the newer key can mean either that it was never set or that the main window was
// chosen. Copying the older key is harmless in the second case, because OK then wrote 0 under both
// keys.
void QVPreferenceWindowController::initializePlaybackPreferenceSettings()
{
    mPlaySoundEffectsCheckBox->setChecked(defaults().boolValue(kPlaySoundEffects));
    // The older key fills the newer one once.
    if (defaults().integerValue(kWindowForVideoDisplayNewkey) == 0)
        defaults().setValue(kWindowForVideoDisplayNewkey, defaults().integerValue(kWindowForVideoDisplay));
    const auto videoMode = int(defaults().integerValue(kWindowForVideoDisplayNewkey));
    // A stored number outside the list, such as 7, shows the first entry; OK then stores 0 in its
    // place.
    mDisplayWindowForVideo->setCurrentIndex(
        videoMode >= 0 && videoMode < mDisplayWindowForVideo->count() ? videoMode : 0);
    const auto photoMode = int(defaults().integerValue(kPhotoDisplayMode));
    mPlayPhotoModeButton->setCurrentIndex(photoMode >= 0 && photoMode < mPlayPhotoModeButton->count() ? photoMode : 0);
    mShowPlayButton->setChecked(defaults().integerValue(kShowPlayButtonOption) != 0);
    mShowQuicklookButton->setChecked(defaults().integerValue(kShowQuicklookButton) != 0);
}

void QVPreferenceWindowController::initializeParentalPreferenceSettings()
{
    mDisplayWarningCheckBox->setChecked(defaults().boolValue(kDisplayWarning));
    mViewingRestrictedVideo->setChecked(defaults().boolValue(kViewRestrictedVideos));
    // Starts out locked for everyone, and is opened again only for the root user, who needs no
    // authentication.
    showLocked();
    if (mSysctlTask.isRootUser())
        enableCheckBoxes();
}

void QVPreferenceWindowController::initializeSelectedSiteForDisplay()
{
    // Reading the stored list back drops edits that were not confirmed. There is always one to
    // read, since the constructor stores the merged list.
    mSiteInformation = defaults().value(QVSiteList::kSiteInformation).toList();
    mTableController->reload();
}

void QVPreferenceWindowController::setDownloadPath(const QString& path)
{
    // The path is kept as given even when the folder is missing; only the text shown differs.
    // okButtonClick() compares and stores this value.
    mDownloadPath = path;
    setPathString(path);
}

void QVPreferenceWindowController::setPathString(const QString& path)
{
    // A folder that is not there now, for example on a drive that is not mounted, is shown inside
    // a message, so the localized text needs a place marker for the path.
    const QString shown = QFileInfo::exists(path)
        ? QDir::toNativeSeparators(path)
        : text("Preferences_Location_Missing").arg(QDir::toNativeSeparators(path));
    mDownloadLocation->setText(shown);
    mDownloadLocation->setToolTip(shown);
}

void QVPreferenceWindowController::chooseDownloadLocation()
{
    auto* panel = new QFileDialog(this, text("Preferences_Choose_Location"));
    panel->setObjectName(QStringLiteral("DownloadLocationPanel"));
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setOption(QFileDialog::DontUseNativeDialog); // the filter below needs Qt's own dialog
    panel->setProxyModel(new WritableOnly(panel));
    // A missing download folder would give the chooser nothing to list, so it starts in the home
    // folder instead.
    panel->setDirectory(QFileInfo::exists(mDownloadPath) ? mDownloadPath : QDir::homePath());
    panel->setWindowModality(Qt::WindowModal);
    // The choice arrives in the function passed here and is only pending until OK stores it. A
    // cancelled chooser leaves mDownloadPath as it was.
    AlertPresenter::shared().openDialog(panel, [this, panel](int result) {
        const QStringList chosen = panel->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            setDownloadPath(chosen.constFirst());
        // The answer can run inside the dialog's own finished signal, so deletion waits for the
        // event loop instead of destroying the sender at once.
        panel->deleteLater();
    });
}

void QVPreferenceWindowController::resetDownloadLocation()
{
    // Like a chosen folder, the default is only pending until OK, and Cancel brings the stored one
    // back.
    setDownloadPath(defaultDownloadLocation());
}

// Tests the folder first, then stores, closes and tells observers. Each old value needed to detect
// a change is read before the new one overwrites it. A stored folder that has since vanished does
// not block OK as long as it was left unchanged.
void QVPreferenceWindowController::okButtonClick()
{
    // A changed download folder must be one downloads can be written to; nothing is stored otherwise.
    if (mDownloadPath != defaults().stringValue(kDownloadLocation) && !isUsableFolder(mDownloadPath)) {
        Alert alert = Alert::fromKeys(QStringLiteral("Preferences_Location_Unusable_Title"),
            QStringLiteral("Preferences_Location_Unusable"), { QStringLiteral("OK_Button_Title") });
        // The title and message come from the localization keys; the path is filled in afterwards.
        alert.message = alert.message.arg(QDir::toNativeSeparators(mDownloadPath));
        AlertPresenter::shared().showAlert(alert, this, [](int) {});
        // The dialog stays open with its edits, so another folder can be chosen.
        return;
    }
    defaults().setValue(kDisplayWarning, mDisplayWarningCheckBox->isChecked());
    defaults().setValue(kViewRestrictedVideos, mViewingRestrictedVideo->isChecked());
    defaults().setValue(kPlaySoundEffects, mPlaySoundEffectsCheckBox->isChecked());

    // Must be read before the newer key is overwritten below; the comparison comes only after the
    // dialog has closed.
    const long long storedVideoMode = defaults().integerValue(kWindowForVideoDisplayNewkey);
    const int videoMode = mDisplayWindowForVideo->currentIndex();
    defaults().setValue(kWindowForVideoDisplayNewkey, videoMode);
    // The older key receives only 0 or 1. Choosing the default application stores 3 under the
    // newer key and 0 here; full screen stores 1 under both.
    defaults().setValue(kWindowForVideoDisplay, videoMode < 2 ? videoMode : 0);

    // Compared before the next lines overwrite the stored values. A change to either button, or to
    // both, leads to one notification.
    const bool buttonsChanged = (defaults().integerValue(kShowPlayButtonOption) != 0) != mShowPlayButton->isChecked()
        || (defaults().integerValue(kShowQuicklookButton) != 0) != mShowQuicklookButton->isChecked();
    defaults().setValue(kShowQuicklookButton, mShowQuicklookButton->isChecked() ? 1 : 0);
    defaults().setValue(kShowPlayButtonOption, mShowPlayButton->isChecked() ? 1 : 0);
    defaults().setValue(kPhotoDisplayMode, mPlayPhotoModeButton->currentIndex());
    // Sent after both button settings are stored, so an observer that reads them finds the new
    // values.
    if (buttonsChanged)
        NotificationCenter::defaultCenter().post(
            kShowPlayButtonOptionChangeNotification, QVariant::fromValue<QObject*>(this));

    defaults().setValue(kDownloadLocation, mDownloadPath);
    // Compares the lists entry by entry, so a new order counts as a change just as a ticked or
    // unticked site does. It must come before the store below, or the lists would always be equal.
    const bool sitesChanged = defaults().value(QVSiteList::kSiteInformation).toList() != mSiteInformation;
    defaults().setValue(QVSiteList::kSiteInformation, mSiteInformation);

    // Kept for the comparison at the end, since the next line replaces the stored value.
    const bool storedCheckForUpdates = defaults().integerValue(kCheckForUpdates) != 0;
    defaults().setValue(kCheckForUpdates, mCheckForUpdatesButton->isChecked() ? 1 : 0);
    defaults().setValue(kKeepOriginalVideos, mKeepOriginalButton->isChecked() ? 1 : 0);
    defaults().setValue(kDownladHighQualityVideo, mDownladVeltrioVideoButton->isChecked() ? 1 : 0);
    // Comes after the last setValue(), so a single call covers all the settings.
    defaults().synchronize();

    // Ends the authentication with the dialog, so the next showing starts with the lock shut.
    setLockButtonState();
    // Hides the dialog and ends exec(), but the rest of this method still runs before
    // showPrefWindow() returns.
    done(QDialog::Accepted);
    // The source list shows the ticked sites in their new order at once, not at the next start.
    if (sitesChanged)
        NotificationCenter::defaultCenter().post(QString(kQVSiteInformationDidChangeNotification));
    // A stored number outside the list also counts as a change: 7 was shown as entry 0, so OK
    // reports a new mode even when the box was not touched.
    if (videoMode != storedVideoMode)
        NotificationCenter::defaultCenter().post(
            kVideoPlayModeChangedNotification, QVariant::fromValue<QObject*>(this));
    // The handler is optional, and is called only when the tick differs from what was stored
    // before.
    if (storedCheckForUpdates != mCheckForUpdatesButton->isChecked() && mCheckForUpdatesChanged)
        mCheckForUpdatesChanged(mCheckForUpdatesButton->isChecked());
}

void QVPreferenceWindowController::cancelButtonClick()
{
    initializeGeneralPreferenceSettings();
    // This shows the lock shut again, but the authentication itself is withdrawn only by
    // setLockButtonState() below.
    initializeParentalPreferenceSettings();
    initializePlaybackPreferenceSettings();
    initializeSelectedSiteForDisplay();
    setLockButtonState();
    done(QDialog::Rejected);
}

// Escape and the window's close button cancel.
void QVPreferenceWindowController::reject()
{
    // done() does not call reject(), so ending the dialog from here cannot loop.
    cancelButtonClick();
}

void QVPreferenceWindowController::showLocked()
{
    showLockState(true);
}

void QVPreferenceWindowController::enableCheckBoxes()
{
    showLockState(false);
}

// Changes the check boxes, the icon and the texts together, so that the picture never disagrees
// with what can be edited. It only shows a state; granting or dropping the authentication is the
// caller's part.
void QVPreferenceWindowController::showLockState(bool locked)
{
    mDisplayWarningCheckBox->setEnabled(!locked);
    mViewingRestrictedVideo->setEnabled(!locked);
    mLockButton->setIcon(padlockIcon(locked));
    // The object name changes with the state, so a search by name has to expect either one.
    mLockButton->setObjectName(locked ? QStringLiteral("Lock") : QStringLiteral("unlock"));
    mLockButtonText->setText(text(locked ? "Lock_Button_Text" : "Unlock_Button_Text"));
    // The padlock has no text of its own, so a screen reader is given the line beside it.
    mLockButton->setAccessibleDescription(mLockButtonText->text());
}

// A press has three outcomes. Without authentication it asks for it and opens the lock on success;
// for the root user the lock stays open; otherwise it withdraws the authentication and shuts the
// lock.
void QVPreferenceWindowController::toggleAuthorization()
{
    if (!mSysctlTask.isAuthenticated()) {
        if (mSysctlTask.authenticate()) {
            enableCheckBoxes();
        } else if (!mSysctlTask.unavailableMessage().isEmpty()) {
            // Refused by the person: nothing to say. Not asked at all: say why the lock stays shut.
            Alert alert = Alert::fromKeys(
                QStringLiteral("Parental_Lock_Unavailable_Title"), {}, { QStringLiteral("OK_Button_Title") });
            // The message is ready-made text from the task rather than a localized key, so the
            // alert's key and message are set by hand.
            alert.key = QStringLiteral("Parental_Lock_Unavailable");
            alert.message = mSysctlTask.unavailableMessage();
            AlertPresenter::shared().showAlert(alert, this, [](int) {});
        }
        return;
    }
    if (mSysctlTask.isRootUser()) {
        enableCheckBoxes();
        return;
    }
    // Dropped before the lock is shown shut, so that the next press goes through authenticate()
    // again.
    mSysctlTask.deauthenticate();
    showLocked();
}

void QVPreferenceWindowController::setLockButtonState()
{
    // Returning early leaves the lock open for the root user, matching what
    // initializeParentalPreferenceSettings() shows.
    if (mSysctlTask.isRootUser())
        return;
    mSysctlTask.deauthenticate();
    showLocked();
}

void QVPreferenceWindowController::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // This event comes both when the window gains the active state and when it loses it, so one
    // call covers greying out and waking up. Opening the folder chooser or an alert over the
    // window triggers it too.
    if (event->type() == QEvent::ActivationChange)
        updateControls(isActiveWindow());
}

void QVPreferenceWindowController::updateControls(bool active)
{
    // Only the selected pane's controls follow the window's key state; the parental check boxes keep theirs.
    QList<QWidget*> controls { mCancelButton, mOkButton };
    // The parental check boxes must stay out of the list: enabling them here would open them for
    // editing just by activating the window, whatever the lock says. A control added to a pane
    // follows the active state only if it is listed below.
    const QString view = selectedView();
    if (view == kGeneral)
        controls << mChangeButton << mResetButton << mCheckForUpdatesButton;
    else if (view == kPlayback)
        controls << mPlaySoundEffectsCheckBox << mDisplayWindowForVideo << mPlayPhotoModeButton << mShowPlayButton
                 << mShowQuicklookButton;
    else if (view == kParental)
        controls << mLockButton;
    for (QWidget* control : controls)
        control->setEnabled(active);
}
