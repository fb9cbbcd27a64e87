/*
 * Takes a quit request through its refusals, the confirmation for running work and the save, in
 * that order. The answer travels through callbacks, because an alert returns before it is
 * answered; the object must therefore live until then. One flag blocks a second request while an
 * alert is up, another marks the save as done. The session-end path runs the same save steps
 * without asking.
 */
#include "app/Middleware/QVQuitCheck.h"

#include "app/Middleware/QVSpyLog.h"
#include "core/QVXmlWriter.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"

namespace {

// The buttons of the alert for work under way, [OK] [Cancel], and of the one for a library not written,
// [Cancel] [Proceed].
constexpr int kQuitAnywayButton = 0;
constexpr int kLetWorkGoOnButton = 1;
// Button 0 quits in the first alert but stays in this one, so the two pairs must not be swapped.
constexpr int kStayButton = 0;
constexpr int kQuitUnsavedButton = 1;

QString localized(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

void call(const std::function<void()>& part)
{
    if (part)
        part();
}

} // namespace

QVQuitCheck::QVQuitCheck(Parts parts)
    : mParts(std::move(parts))
{
}

QWidget* QVQuitCheck::alertParent() const
{
    return mParts.alertParent ? mParts.alertParent() : nullptr;
}

int QVQuitCheck::appStatus() const
{
    return mParts.appStatus ? mParts.appStatus() : 0;
}

void QVQuitCheck::applicationShouldTerminate(const Decision& decided)
{
    // Without the first test a second quit would put another alert over the first and could run
    // the save twice.
    if (mChecking || (mParts.mainWindowHasSheet && mParts.mainWindowHasSheet())) {
        decided(false);
        return;
    }
    mShouldTerminate = true;
    // A burn is refused before anything is stored or cancelled. The alert has nothing to decide,
    // so the answer is given without waiting for its OK.
    if (mIsBurning) {
        call(mParts.switchToNormalModeWhileDisplayingWindow);
        putSheetForBurnInProgress();
        mShouldTerminate = false;
        decided(false);
        return;
    }
    // Still set here after saveWithoutDialogs, whose work need not be repeated.
    if (mIsSaved) {
        decided(true);
        return;
    }
    checkForApplicationProgressAndDisplayAlertPanel([this, decided](bool goOn) {
        mShouldTerminate = goOn;
        // Cleared before the answer goes out, so that a later quit saves again.
        mIsSaved = false;
        decided(goOn);
    });
}

void QVQuitCheck::putSheetForBurnInProgress()
{
    QVSpyLog::note(QStringLiteral("quit refused burning"));
    AlertPresenter::shared().showAlert(
        Alert::fromKeys(QStringLiteral("BurnProcess"), QStringLiteral("AppQuit"), { QStringLiteral("OK") }),
        alertParent(), {});
}

void QVQuitCheck::checkForApplicationProgressAndDisplayAlertPanel(const Decision& goOn)
{
    call(mParts.switchToNormalModeWhileDisplayingWindow);
    const int status = appStatus();
    QStringList activities;
    // The bits are tested one by one: a status of 24 is 8 + 16 and names both the update and the
    // export. Downloads have their own question instead of a bit.
    if (status & kUpdateBit)
        activities.append(localized("Update_State"));
    const bool downloading = mParts.downloadsInProgress && mParts.downloadsInProgress();
    if (downloading)
        activities.append(localized("Download_State"));
    if (status & kExportBit)
        activities.append(localized("Export_State"));
    if (!activities.isEmpty()) {
        displayProgessAlert(activities, downloading, goOn);
        return;
    }
    // The save answers "stop" while the caller expects "go on", hence the negation.
    saveAggregates([goOn](bool stop) { goOn(!stop); });
}

QString QVQuitCheck::activityPhrase(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return names.constFirst() + localized("Is");
    QString phrase;
    // For A, B and C: at i = 0, 0 + 2 is not 3, so A gets a comma; at i = 1, 1 + 2 is 3, so B gets
    // the joining word; C and the plural ending follow after the loop.
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        phrase += names.at(i) + (i + 2 == names.size() ? localized("And") : QStringLiteral(", "));
    return phrase + names.constLast() + localized("Are");
}

void QVQuitCheck::displayProgessAlert(const QStringList& activities, bool downloading, const Decision& goOn)
{
    const QString phrase = activityPhrase(activities);
    // Only downloads are cancelled to be downloaded again; other work just stops.
    const QString message
        = localized(downloading ? "App_progress_Message" : "App_progress_Message_Without_Downloads").arg(phrase);
    putAlertForProgressAlertMessage(localized("App_progress_Title").arg(phrase), message, goOn);
}

void QVQuitCheck::putAlertForProgressAlertMessage(const QString& title, const QString& message, const Decision& goOn)
{
    const auto saveThenAnswer = [this, goOn] { saveAggregates([goOn](bool stop) { goOn(!stop); }); };
    // With no text to show, the quit goes straight on to the save.
    if (title.isEmpty() || message.isEmpty()) {
        saveThenAnswer();
        return;
    }
    Alert alert = Alert::fromKeys({}, {}, { QStringLiteral("Ok_Msg"), QStringLiteral("Cancel_Msg") });
    // The texts already contain the activities, so they are set directly and not looked up by key.
    // Both message variants share this key.
    alert.key = QStringLiteral("App_progress_Message");
    alert.title = title;
    alert.message = message;
    alert.cancelButton = kLetWorkGoOnButton;
    alert.defaultButton = kQuitAnywayButton;
    mChecking = true;
    AlertPresenter::shared().showAlert(alert, alertParent(), [this, goOn, saveThenAnswer](int answer) {
        // Cleared before saving, since a failed save puts up its own alert and sets the flag
        // again.
        mChecking = false;
        if (answer != kQuitAnywayButton) {
            // Nothing has changed yet: the downloads go on as they were.
            QVSpyLog::note(QStringLiteral("quit cancelled"));
            goOn(false);
            return;
        }
        saveThenAnswer();
    });
}

bool QVQuitCheck::writeLibrary()
{
    // A missing count is taken as no changes, and the last save result then stays as it was.
    if (!mParts.unsavedChanges || mParts.unsavedChanges() <= 0) {
        QVSpyLog::note(QStringLiteral("save nothing-changed"));
        return true;
    }
    // Changes with no save part count as a failed write, so they are not dropped silently.
    mLastSaveResult = mParts.save ? mParts.save() : -1;
    const bool written = mLastSaveResult == 0;
    QVSpyLog::note(written ? QStringLiteral("save written") : QStringLiteral("save failed"));
    return written;
}

void QVQuitCheck::saveAggregates(const Decision& stop)
{
    // Has to come before the write: storing open work can itself create the changes that
    // writeLibrary counts.
    call(mParts.storeOpenWork);
    mIsSaved = true;
    call(mParts.cancelDownloads);
    if (writeLibrary()) {
        stop(false);
        return;
    }
    // A full disk is said as such; otherwise the folder may be full or not writable, which cannot be told apart.
    const QString messageKey = mLastSaveResult == QVXmlWriter::kNoSpaceLeft
        ? QStringLiteral("Library_Not_Saved_Disk_Full")
        : QStringLiteral("read only message");
    Alert alert = Alert::fromKeys(
        QStringLiteral("read only error"), messageKey, { QStringLiteral("Cancel_Msg"), QStringLiteral("Proceed") });
    // Puts the documents path into the message's placeholder, or an empty text when no path is
    // provided.
    alert.message = alert.message.arg(mParts.documentsPath ? mParts.documentsPath() : QString());
    // Proceed loses the changes: it takes a click, and both keys stay.
    alert.cancelButton = kStayButton;
    alert.defaultButton = kStayButton;
    mChecking = true;
    AlertPresenter::shared().showAlert(alert, alertParent(), [this, stop](int answer) {
        mChecking = false;
        if (answer == kQuitUnsavedButton) {
            QVSpyLog::note(QStringLiteral("quit unsaved"));
            // The write failed, yet the quit goes on, because the user accepted losing the
            // changes.
            stop(false);
            return;
        }
        // Staying: the changes are still held and the next quit or autosave writes them.
        mIsSaved = false;
        stop(true);
    });
}

bool QVQuitCheck::saveWithoutDialogs()
{
    // A running slideshow ends first, as before any quit: its end puts back what it changed.
    call(mParts.switchToNormalModeWhileDisplayingWindow);
    call(mParts.storeOpenWork);
    // Stays set whatever the write returns, unlike in the path with alerts, where staying clears
    // it.
    mIsSaved = true;
    call(mParts.cancelDownloads);
    return writeLibrary();
}
