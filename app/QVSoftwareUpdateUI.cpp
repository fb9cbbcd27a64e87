/*
 * Drives the visible side of an update run: the offer, the download progress and the step that
 * starts the install. Two dialogs are built on first use and reused, so the display methods set
 * the texts and buttons that can differ from the last use. Choices made in them go to the manager,
 * which does the work. During a download a timer polls a pair of functions for progress, until
 * completion, an error or a cancel stops it through endDisplay. mDownloadType picks the titles and
 * is handed to the manager for extraction.
 */
#include "app/QVSoftwareUpdateUI.h"

#include "app/Middleware/Update/QVPluginUpdateManager.h"
#include "app/Middleware/Update/QVPluginUpdater.h"
#include "app/QVAppIcon.h"
#include "core/QVAppStatus.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kIconSize = 64;
// Steps of the bar once the size is known: 10 of 40 MB is step 250.
constexpr int kBarSteps = 1000;

QLabel* iconLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap::fromImage(QVAppIcon::image(kIconSize)));
    label->setAlignment(Qt::AlignTop);
    return label;
}

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    // Plain text, so a character such as < is shown and not read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QVSoftwareUpdateUI::QVSoftwareUpdateUI(QVPluginUpdateManager* manager, QWidget* parent)
    : mManager(manager)
    , mParent(parent)
{
    // This sets the pace only; displayProgressDialogWithSource starts the timer and endDisplay
    // stops it.
    mUpdateTimer.setInterval(kProgressIntervalMs);
    connect(&mUpdateTimer, &QTimer::timeout, this, &QVSoftwareUpdateUI::updateProgress);
}

QVSoftwareUpdateUI::~QVSoftwareUpdateUI()
{
    // Without a parent nothing else would delete the dialogs. Their handlers also call into this
    // object, so they must not outlive it.
    delete mUpdateAvailableDialog;
    delete mProgressWindow;
}

// ---- the update dialog

void QVSoftwareUpdateUI::makeUpdateAvailableDialog()
{
    if (mUpdateAvailableDialog)
        return;
    auto* dialog = new QDialog(mParent);
    dialog->setObjectName(QStringLiteral("UpdateAvailableDialog"));
    auto* text = new QVBoxLayout;
    mUpdateDialogTitle = boldLabel(QString(), dialog);
    text->addWidget(mUpdateDialogTitle);
    mUpdateMsgField = new QLabel(dialog);
    mUpdateMsgField->setTextFormat(Qt::PlainText);
    mUpdateMsgField->setWordWrap(true);
    mUpdateMsgField->setMinimumWidth(360);
    text->addWidget(mUpdateMsgField);
    text->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel(dialog));
    top->addLayout(text, 1);

    mMoreInfoButton = new QPushButton(Localization::string(QStringLiteral("More_Info_Button_Title")), dialog);
    auto* later = new QPushButton(Localization::string(QStringLiteral("Later_Button_Title")), dialog);
    mInstallButton = new QPushButton(Localization::string(QStringLiteral("Install_Button_Title")), dialog);
    mInstallButton->setDefault(true);
    // The buttons do no work themselves: each closes the dialog with its code, which
    // runUpdateAvailableDialog turns into an action.
    connect(mMoreInfoButton, &QPushButton::clicked, dialog, [dialog] { dialog->done(kMoreInfo); });
    connect(later, &QPushButton::clicked, dialog, [dialog] { dialog->done(kLater); });
    connect(mInstallButton, &QPushButton::clicked, dialog, [dialog] { dialog->done(kInstall); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mMoreInfoButton);
    buttons->addStretch();
    buttons->addWidget(later);
    buttons->addWidget(mInstallButton);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    mUpdateAvailableDialog = dialog;
}

void QVSoftwareUpdateUI::displayUpdateAvailableDialogWithMessage(const QString& description, bool installable)
{
    makeUpdateAvailableDialog();
    mMoreInfoButton->setVisible(true);
    mInstallButton->setVisible(installable);
    // Must be set before titleText() is called, which chooses its text by it.
    mDownloadType = kApplication;
    mUpdateAvailableDialog->setWindowTitle(titleText());
    mUpdateDialogTitle->setText(titleText());
    mUpdateMsgField->setText(description);
    runUpdateAvailableDialog();
}

void QVSoftwareUpdateUI::displayPluginUpdateAvailableDialog()
{
    makeUpdateAvailableDialog();
    // More than looks: installUpdate reads this button's hidden flag to tell a plug-in update from
    // one of the program.
    mMoreInfoButton->setVisible(false);
    mInstallButton->setVisible(true);
    mDownloadType = kPlugins;
    mUpdateAvailableDialog->setWindowTitle(titleText());
    mUpdateDialogTitle->setText(titleText());
    mUpdateMsgField->setText(Localization::string(QStringLiteral("PluginUpdateAvailableMsg")));
    runUpdateAvailableDialog();
}

void QVSoftwareUpdateUI::runUpdateAvailableDialog()
{
    mIsUpdateRequired = false;
    mDialogOpen = true;
    // The dialog is reused with other texts and buttons, so its size is worked out anew each time.
    mUpdateAvailableDialog->adjustSize();
    // Closing it by any means but Install ends the run.
    AlertPresenter::shared().openDialog(mUpdateAvailableDialog, [this](int result) {
        // Cleared before the choice is acted on, so that whatever the handler starts finds the
        // dialog closed.
        mDialogOpen = false;
        switch (result) {
        case kInstall:
            installUpdate();
            break;
        case kMoreInfo:
            moreInfo();
            break;
        default:
            downloadLater();
            break;
        }
    });
}

// Sets the installing status, which installAndRelaunch or cancelUpdate resets later. The kind of
// update is read with isHidden(), the button's own flag, because isVisible() would be false once
// the dialog around it has closed.
void QVSoftwareUpdateUI::installUpdate()
{
    QVAppStatus::appStatus().setAppStatus(QVAppStatus::kUpdateInstalling);
    mIsUpdateRequired = true;
    if (mUpdateAvailableDialog && mUpdateAvailableDialog->isVisible())
        mUpdateAvailableDialog->hide();
    // More Info is there only for a new version of the program.
    if (!mMoreInfoButton->isHidden())
        mManager->handleUpdateWithStatus(true);
    else
        mManager->handlePluginUpdate();
}

void QVSoftwareUpdateUI::downloadLater()
{
    mIsUpdateRequired = false;
    if (mUpdateAvailableDialog && mUpdateAvailableDialog->isVisible())
        mUpdateAvailableDialog->hide();
    mManager->cancelUpdate();
}

void QVSoftwareUpdateUI::moreInfo()
{
    mIsUpdateRequired = false;
    if (mUpdateAvailableDialog && mUpdateAvailableDialog->isVisible())
        mUpdateAvailableDialog->hide();
    mManager->moreInfo();
}

// ---- the progress window

void QVSoftwareUpdateUI::makeProgressWindow()
{
    if (mProgressWindow)
        return;
    auto* window = new QDialog(mParent);
    window->setObjectName(QStringLiteral("UpdateProgressWindow"));
    mUpdateTitleField = boldLabel(QString(), window);
    mProgressBar = new QProgressBar(window);
    mProgressBar->setTextVisible(false);
    mProgressBar->setMinimumWidth(320);
    mSizeField = new QLabel(window);
    mSizeField->setTextFormat(Qt::PlainText);
    auto* text = new QVBoxLayout;
    text->addWidget(mUpdateTitleField);
    text->addWidget(mProgressBar);
    text->addWidget(mSizeField);
    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel(window));
    top->addLayout(text, 1);

    mProgressWindowButton = new QPushButton(Localization::string(QStringLiteral("Cancel_Button_Title")), window);
    mInstallUpdateButton
        = new QPushButton(Localization::string(QStringLiteral("Install_And_Relaunch_Button_Title")), window);
    // These buttons do not close the window; the methods they call hide it.
    connect(mProgressWindowButton, &QPushButton::clicked, this, &QVSoftwareUpdateUI::cancelUpdate);
    connect(mInstallUpdateButton, &QPushButton::clicked, this, &QVSoftwareUpdateUI::installAndRelaunch);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mProgressWindowButton);
    buttons->addWidget(mInstallUpdateButton);

    auto* layout = new QVBoxLayout(window);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // Its close box is Cancel while it downloads.
    connect(window, &QDialog::rejected, this, [this] {
        if (mUpdateTimer.isActive() || !mInstallUpdateButton->isHidden())
            cancelUpdate();
    });
    mProgressWindow = window;
}

void QVSoftwareUpdateUI::displayProgressDialogWithProgressDelegate(const std::shared_ptr<QVPluginUpdater>& updater)
{
    mUpdater = updater;
    // The polling functions hold the updater weakly, so mUpdater is the one reference kept here
    // and resetting it lets go. If the updater is gone they report 0, which leaves the shown
    // figures as they are.
    const std::weak_ptr<QVPluginUpdater> weak = updater;
    displayProgressDialogWithSource({ [weak] {
                                         const auto held = weak.lock();
                                         return held ? held->progress() : 0.0;
                                     },
        [weak] {
            const auto held = weak.lock();
            return held ? held->totalDownloadSize() : 0.0;
        } });
}

void QVSoftwareUpdateUI::displayProgressDialogWithSource(ProgressSource source)
{
    makeProgressWindow();
    mProgressWindow->setWindowTitle(titleText());
    mProgressWindowButton->setVisible(true);
    mProgressWindowButton->setDefault(true);
    // Hidden until the download is complete. The window's rejected handler also reads this flag to
    // decide whether closing counts as a cancel.
    mInstallUpdateButton->setVisible(false);
    mProgressBar->setRange(0, 0); // turns and turns until the size is known
    mUpdateTitleField->setText(Localization::string(QStringLiteral("Downloading_Update_Msg")));
    mDelegate = std::move(source);
    mSizeField->clear();
    // Clears what an earlier download left; an old mShownReceived would otherwise hold the new
    // figures up.
    mTotalSize = 0;
    mTotalTaken = false;
    mDeterminate = false;
    mShownReceived = 0;
    mUpdateTimer.start();
    mProgressWindow->adjustSize();
    mProgressWindow->show();
    mProgressWindow->raise();
    mProgressWindow->activateWindow();
}

void QVSoftwareUpdateUI::updateProgress()
{
    // endDisplay leaves both functions empty, and calling an empty std::function throws.
    if (!mDelegate.progress || !mDelegate.totalDownloadSize)
        return;
    const QString zero = sizeText(0);
    // The total is taken on the first tick and then kept, so the earliest figures appear on the
    // second. While it still reads as 0.00 MB it is asked for again on each tick, and the bar
    // keeps turning.
    if (!mTotalTaken || sizeText(mTotalSize) == zero) {
        mTotalSize = mDelegate.totalDownloadSize();
        mTotalTaken = true;
        return;
    }
    // Finished archives drop out of the updater's figures: what was shown never goes back.
    const double received
        = std::clamp(mDelegate.progress() * mDelegate.totalDownloadSize(), mShownReceived, mTotalSize);
    // Amounts that would read as 0.00 MB are not shown. Past this point the total is above zero
    // too, since received is bounded by it, so the division below is sound.
    if (sizeText(received) == zero)
        return;
    // The lower bound for the next tick. With 20 of 40 MB shown, a finished 20 MB archive dropping
    // out may leave 0.5 of 20, which is 10; the display stays at 20.
    mShownReceived = received;
    if (!mDeterminate) {
        mDeterminate = true;
        mProgressBar->setRange(0, kBarSteps);
    }
    mProgressBar->setValue(int(received / mTotalSize * kBarSteps));
    mSizeField->setText(
        Localization::string(QStringLiteral("Update_Size_Progress")).arg(sizeText(received), sizeText(mTotalSize)));
}

void QVSoftwareUpdateUI::endDisplay()
{
    // Stops the polling before its functions are dropped. The window itself is left as it is,
    // since downloadCompleted goes on using it.
    mUpdateTimer.stop();
    mDelegate = {};
    mTotalSize = 0;
    mTotalTaken = false;
    mDeterminate = false;
    mShownReceived = 0;
}

void QVSoftwareUpdateUI::downloadCompleted(int type)
{
    // Polling must end first, or a later tick could overwrite the full bar and the cleared size
    // text.
    endDisplay();
    // Makes the window if no progress was displayed before; otherwise it does nothing.
    makeProgressWindow();
    mDownloadType = type;
    mProgressWindow->setWindowTitle(titleText());
    mProgressBar->setRange(0, kBarSteps);
    mProgressBar->setValue(kBarSteps);
    // The close box still cancels at this stage, because the install button is no longer hidden.
    mProgressWindowButton->setVisible(false);
    mInstallUpdateButton->setVisible(true);
    mInstallUpdateButton->setDefault(true);
    mUpdateTitleField->setText(Localization::string(QStringLiteral("ReadyToInstallMsg")));
    mSizeField->clear();
    if (!mProgressWindow->isVisible())
        mProgressWindow->show();
}

void QVSoftwareUpdateUI::installAndRelaunch()
{
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kUpdateInstalling);
    // Hidden first, so that the rejected handler no longer sees an install waiting and does not
    // cancel.
    mInstallUpdateButton->setVisible(false);
    if (mProgressWindow)
        mProgressWindow->hide();
    mUpdater.reset();
    // Uses the type given to downloadCompleted, which may differ from the one that was offered.
    mManager->extractUpdate(mDownloadType);
}

void QVSoftwareUpdateUI::cancelUpdate()
{
    // The shared clean-up runs first: the timer is stopped and the updater released before the
    // manager is told to cancel.
    networkErrorOccured();
    mManager->cancelUpdate();
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kUpdateInstalling);
}

void QVSoftwareUpdateUI::networkErrorOccured()
{
    // Works at any stage, even before a progress window exists. It neither calls the manager nor
    // touches the application status; cancelUpdate adds both.
    endDisplay();
    if (mProgressWindow) {
        mInstallUpdateButton->setVisible(false);
        mProgressWindow->hide();
    }
    mUpdater.reset();
}

QString QVSoftwareUpdateUI::titleText() const
{
    return Localization::string(mDownloadType == kPlugins ? QStringLiteral("Plugin_Update_Available_Title")
                                                          : QStringLiteral("Update_Available_Title"));
}

bool QVSoftwareUpdateUI::isProgressWindow(const QWidget* window) const
{
    // The null test matters: before the window is made its pointer is null too, and a null
    // argument would match it.
    return window != nullptr && window == mProgressWindow.data();
}

// ---- up to date

void QVSoftwareUpdateUI::displayNoUpdateDialog()
{
    Alert alert = Alert::fromKeys(QStringLiteral("uptoDateMsg"), QString(), { QStringLiteral("OK_Button_Title") });
    alert.key = QStringLiteral("uptoDateMsg");
    // The localized title carries a * where the program's version belongs.
    alert.title = upToDateText(alert.title, QCoreApplication::applicationVersion());
    alert.message.clear();
    alert.tone = Alert::Tone::Information;
    // A hidden parent is not passed on, so the alert does not hang on a window nobody sees. There
    // is one button and nothing to do afterwards, hence the empty answer.
    AlertPresenter::shared().showAlert(alert, mParent && mParent->isVisible() ? mParent : nullptr, {});
}

QString QVSoftwareUpdateUI::sizeText(double megabytes)
{
    // Two decimals, so 0.004 gives "0.00 MB" and 0.006 gives "0.01 MB". updateProgress compares
    // these texts to decide what counts as nothing, so changing the precision moves that limit as
    // well.
    return QString::asprintf("%.2f MB", megabytes);
}

QString QVSoftwareUpdateUI::upToDateText(const QString& text, const QString& version)
{
    // Replaces every *, working on a copy because replace() edits in place: "Version * is current"
    // with 2.1 gives "Version 2.1 is current".
    return QString(text).replace(QLatin1Char('*'), version);
}
