/*
 * Copies a list of media items into the video or photo library, one at a time, by running a script
 * for each. tranferMedias resets the shared state and takes the first step; each step then runs
 * until it has to wait for a copy or an answer, and the callback takes the next one from mIndex.
 * Restricted videos may first need an answer, which can be kept for those that follow. When the
 * list is used up or the transfer is cancelled, finish() reports the outcome and emits the signal.
 * The state describes a single transfer, so a second one is refused while the first runs.
 */
#include "export/QVTranferFiles.h"

#include "core/QVMediaItem.h"
#include "core/QVPartFileRecord.h"
#include "export/QVRestrictedQuestionPanel.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <cmath>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcTransfer, "quorvel.transfer")

inline const QString kVideoScript = QStringLiteral("TransferToiTunes");
inline const QString kPhotoScript = QStringLiteral("TransferToiPhoto");
inline const QString kCopyHandler = QStringLiteral("doCopy");
inline const QString kViewRestrictedVideos = QStringLiteral("ViewRestrictedVideos");
inline const QString kDisplayWarning = QStringLiteral("DisplayWarning");
inline const QString kLibrarySubfolder = QStringLiteral("Quorvel");

// The enumeration the photo library's copy handler takes as its third argument.
constexpr std::uint32_t kPhotoImportCode = 1;

// False for a null item, an empty path, a missing file or a folder. Callers skip such items
// without counting them as tried or failed.
bool hasFile(const QVTranferFiles::ItemPtr& item)
{
    if (!item || item->filePath().isEmpty())
        return false;
    const QFileInfo info(item->filePath());
    return info.exists() && info.isFile();
}

QString libraryFolder(const QString& key, QStandardPaths::StandardLocation location)
{
    // A folder saved under the key is used as it is; only the default location gets the subfolder.
    const QString chosen = UserDefaults::standardUserDefaults().stringValue(key);
    if (!chosen.isEmpty())
        return QDir::cleanPath(chosen);
    return QDir::cleanPath(QStandardPaths::writableLocation(location) + u'/' + kLibrarySubfolder);
}

} // namespace

QVTranferFiles* QVTranferFiles::transferer()
{
    static std::once_flag once;
    static QVTranferFiles* shared = nullptr;
    // Made on first use and never deleted, so pointers to it stay good until the program ends.
    std::call_once(once, [] { shared = new QVTranferFiles(); });
    return shared;
}

QVTranferFiles::QVTranferFiles(QObject* parent)
    : QObject(parent)
{
}

QVTranferFiles::~QVTranferFiles() = default;

QString QVTranferFiles::videoLibraryFolder()
{
    return libraryFolder(kVideoLibraryFolderKey, QStandardPaths::MoviesLocation);
}

QString QVTranferFiles::photoLibraryFolder()
{
    return libraryFolder(kPhotoLibraryFolderKey, QStandardPaths::PicturesLocation);
}

void QVTranferFiles::setCopyLimits(int timeoutMs, int stallMs)
{
    // Takes effect with the next transfer: tranferMedias hands both limits to the runner when it
    // starts.
    mCopyTimeoutMs = timeoutMs;
    mCopyStallMs = stallMs;
}

bool QVTranferFiles::tranferMedias(const QList<ItemPtr>& items, int type, const QString& collectionName)
{
    // A transfer waiting for an answer keeps its place in its own list: a second one would take its answer.
    if (mTransferring)
        return false;
    // The object outlives each transfer, so whatever the last one left is cleared; an old "apply
    // to all" answer would otherwise decide for the new list.
    mReturnCode = 0;
    mIsRestrictAll = false;
    mAskedAboutRestricted = false;
    mTransferred = 0;
    mTried = 0;
    mFailures.clear();
    mCancelled = false;
    mItems = items;
    mIndex = 0;
    mCollectionName = collectionName;
    // Set before the first step, because answerQuestion ignores answers while it is false, and
    // because that step may already reach finish(), which clears it. With an empty list
    // transferFinished is emitted before this method returns.
    mTransferring = true;

    const bool photos = type == kPhotoLibrary;
    // Read once, so a change of the preference during the transfer doesn't split it over two
    // folders.
    mLibraryFolder = photos ? photoLibraryFolder() : videoLibraryFolder();
    mRunner = QVScriptCommunicator(
        QVScriptCommunicator::scriptPathForName(photos ? kPhotoScript : kVideoScript), kCopyHandler);
    mRunner.setEnvironment({ { kLibraryFolderVariable, mLibraryFolder } });
    mRunner.setTimeoutMs(mCopyTimeoutMs);
    mRunner.setStallMs(mCopyStallMs);
    if (photos) {
        transferNextPhoto();
        return true;
    }
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // With mViewRestricted set, one notice is shown and all restricted videos are skipped. With
    // only mDisplayWarning set, the person is asked. With neither, restricted videos are copied
    // like the others.
    mViewRestricted = defaults.integerValue(kViewRestrictedVideos) != 0;
    mDisplayWarning = defaults.integerValue(kDisplayWarning) != 0;
    transferNextVideo();
    return true;
}

void QVTranferFiles::cancel()
{
    if (!mTransferring)
        return;
    // The flag stops the stepping loops at their next test. A running copy must be cancelled as
    // well, since the next step is taken only when it ends.
    mCancelled = true;
    if (mCopy)
        mCopy->cancel(); // the copy's end finishes the transfer
}

void QVTranferFiles::transferNextPhoto()
{
    while (!mCancelled && mIndex < mItems.size()) {
        // The index moves on before the copy starts, so the callback continues with the next item.
        const ItemPtr item = mItems.at(mIndex++);
        if (!hasFile(item))
            continue;
        QVScriptArguments arguments;
        // The script gets its arguments by position: path, collection, code. The video script
        // takes the collection first.
        arguments.insertText(QFileInfo(item->filePath()).absoluteFilePath());
        arguments.insertText(mCollectionName);
        arguments.insertEnumeration(kPhotoImportCode);
        startCopy(item, arguments, [this] { transferNextPhoto(); });
        return; // the copy's end goes on from here
    }
    finish();
}

void QVTranferFiles::transferNextVideo()
{
    while (!mCancelled && mIndex < mItems.size()) {
        // The index stays on this item while a question is open, because answerQuestion looks the
        // item up there and then moves on.
        const ItemPtr item = mItems.at(mIndex);
        if ((mViewRestricted || mDisplayWarning) && item && item->isRestricted()) {
            if (!mAskedAboutRestricted) {
                mAskedAboutRestricted = true;
                // Worked out once, at the first restricted video. If items 1 and 3 are restricted,
                // the search from item 2 finds item 3 and the check box is shown.
                mShowApplyToAll = checkIfMoreThanOneRestricted(mItems, mIndex + 1);
            }
            if (!mIsRestrictAll) {
                askAboutRestrictedVideo(item, mViewRestricted);
                return; // the answer goes on from here
            }
            // The kept answer was to skip. If it was to transfer, the item falls through to the
            // ordinary copy below.
            if (mReturnCode != kTransferAnswer) {
                ++mIndex;
                continue;
            }
        }
        ++mIndex;
        if (hasFile(item)) {
            transferVideo(item);
            return; // the copy's end goes on from here
        }
    }
    finish();
}

void QVTranferFiles::askAboutRestrictedVideo(const ItemPtr& item, bool viewRestricted)
{
    // Opens the question for exactly one answer; this must happen before the alert or panel can
    // call back.
    mButtonState = 0;
    if (viewRestricted) {
        // The notice has one button; however it is dismissed, restricted videos stay out.
        AlertPresenter::shared().showAlert(Alert::fromKeys(QStringLiteral("RestrictedTitle"),
                                               QStringLiteral("RestrictedMessage"), { QStringLiteral("Ok_Msg") }),
            mWindow, [this](int) { sheetDidEndForRestrictedContent(1); });
        return;
    }
    const QString name = QFileInfo(item->filePath()).fileName();
    // The localized message holds a "*" where the file name goes.
    const QString message = replaceCharacterFromToForString(
        QStringLiteral("*"), name, Localization::string(QStringLiteral("MessageString")));
    auto* panel = new QVRestrictedQuestionPanel(message, Localization::string(QStringLiteral("Information_String")),
        Localization::string(QStringLiteral("Transfer")), Localization::string(QStringLiteral("Cancel")),
        mShowApplyToAll, mWindow);
    // The panel could be destroyed before the callback runs; the guard is null then, and the
    // answer applies to this video only.
    QPointer<QVRestrictedQuestionPanel> guard(panel);
    // Any way the panel closes answers it: Transfer accepts, Cancel, Escape and the close box reject.
    AlertPresenter::shared().openDialog(panel, [this, guard](int result) {
        // Read before the panel is told to delete itself.
        const bool applyToAll = guard && guard->applyToAll();
        if (guard)
            guard->deleteLater();
        answerQuestion(result == QDialog::Accepted ? kTransferAnswer : kSkipAnswer, applyToAll);
    });
}

void QVTranferFiles::sheetDidEndForRestrictedContent(int returnCode)
{
    if (returnCode == 1)
        answerQuestion(kSkipAnswer, true);
}

void QVTranferFiles::answerQuestion(int returnCode, bool applyToAll)
{
    // Drops a second answer to the same question and one that comes after the transfer has ended;
    // either would move mIndex past an item nobody was asked about.
    if (!mTransferring || mButtonState == 1)
        return;
    mButtonState = 1;
    mReturnCode = returnCode;
    mIsRestrictAll = applyToAll;
    // value() gives a null item when the index is out of range, which hasFile rejects. The file is
    // looked for only now, as it may have gone while the question was open.
    const ItemPtr item = mItems.value(mIndex);
    ++mIndex;
    if (mReturnCode == kTransferAnswer && hasFile(item)) {
        transferVideo(item);
        return;
    }
    transferNextVideo();
}

void QVTranferFiles::transferVideo(const ItemPtr& item)
{
    // The library script takes the file's own path: a colon is an ordinary character in names here.
    const QFileInfo file(item->filePath());
    QVScriptArguments arguments;
    arguments.insertText(mCollectionName);
    arguments.insertText(file.absoluteFilePath());
    // Only the last extension goes: "a|b.tar.mp4" is passed as "a_b.tar".
    arguments.insertText(
        replaceCharacterFromToForString(QStringLiteral("|"), QStringLiteral("_"), file.completeBaseName()));
    // A rating of 3 is passed as 60, one of 5 as 100.
    arguments.insertInteger(static_cast<std::int32_t>(item->rating()) * 20);
    arguments.insertText(item->comment());
    startCopy(item, arguments, [this] { transferNextVideo(); });
}

void QVTranferFiles::startCopy(const ItemPtr& item, const QVScriptArguments& arguments, std::function<void()> then)
{
    // Counted before the folder is made, so that a failure there also shows in the "tried" number.
    ++mTried;
    const QString name = QFileInfo(item->filePath()).fileName();
    // A missing Videos or Pictures folder is made, as any folder a copy goes into.
    if (!QDir().mkpath(mLibraryFolder)) {
        mFailures.append(
            Localization::string(QStringLiteral("Transfer_Failed_Item"))
                .arg(name, Localization::string(QStringLiteral("Transfer_No_Folder")).arg(mLibraryFolder)));
        // The next step waits for the event loop. Called directly, each item of a long list would
        // nest inside the one before when the folder can't be made.
        QTimer::singleShot(0, this, std::move(then));
        return;
    }
    // Hidden, inside the library (so the finished copy only has to be linked to its name), and ours alone.
    mPartialFile
        = QDir(mLibraryFolder)
              .filePath(
                  QStringLiteral(".quorvel-transfer-%1.part").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    // Recorded before the script makes it: the next start removes it if this run is killed meanwhile.
    QVPartFileRecord::sharedPartFileRecord().add(mPartialFile);
    mRunner.setWatchedFile(mPartialFile);
    mCopy = mRunner.callScriptLater(arguments, { { kPartialFileVariable, mPartialFile } }, this,
        [this, name, then = std::move(then)](const QVScriptCommunicator::Outcome& outcome) {
            // Cleared before then() runs, since that may start the next copy and set mCopy and
            // mPartialFile anew.
            mCopy = nullptr;
            // Whatever the script managed before it ended, a part of a file is never left behind.
            if (QFile::exists(mPartialFile))
                QFile::remove(mPartialFile);
            // Taken off the record only after the file itself has been removed, so that a kill in
            // between leaves it for the next start to clear up.
            QVPartFileRecord::sharedPartFileRecord().remove(mPartialFile);
            mPartialFile.clear();
            if (outcome.result) {
                ++mTransferred;
            } else {
                // The person reads what happened in words; what the script said is for the log.
                if (!outcome.reason.isEmpty())
                    qCWarning(lcTransfer).noquote() << "the copy of" << name << "failed:" << outcome.reason;
                const QString why = Localization::string(
                    outcome.stopped ? QStringLiteral("Transfer_Copy_Stopped") : QStringLiteral("Transfer_Copy_Failed"));
                mFailures.append(Localization::string(QStringLiteral("Transfer_Failed_Item")).arg(name, why));
            }
            then();
        });
}

void QVTranferFiles::finish()
{
    // Cleared before the signal, so that a receiver may start another transfer at once. The counts
    // and failures are kept, because the report below reads them and the next transfer resets
    // them.
    mTransferring = false;
    mItems.clear();
    mIndex = 0;
    tellTheOutcome();
    Q_EMIT transferFinished(mTransferred);
}

void QVTranferFiles::tellTheOutcome()
{
    if (mTried == 0 && mFailures.isEmpty())
        return; // nothing was to be copied: nothing to tell
    // A cancelled transfer counts as incomplete even if no copy failed.
    const bool failed = !mFailures.isEmpty() || mCancelled;
    Alert alert;
    alert.key = failed ? QStringLiteral("Transfer_Incomplete_Title") : QStringLiteral("Transfer_Done_Title");
    // Every file in its library is news, not a warning.
    alert.tone = failed ? Alert::Tone::Warning : Alert::Tone::Information;
    alert.title = Localization::string(alert.key);
    // Each arg() fills the lowest marker left, so the order here is copied, tried, folder: 2 of 3,
    // say.
    alert.message = Localization::string(QStringLiteral("Transfer_Done_Message"))
                        .arg(mTransferred)
                        .arg(mTried)
                        .arg(QDir::toNativeSeparators(QDir(mLibraryFolder).filePath(mCollectionName)));
    if (mCancelled)
        alert.message += u'\n' + Localization::string(QStringLiteral("Transfer_Stopped"));
    if (!mFailures.isEmpty())
        alert.message += u'\n' + mFailures.join(u'\n');
    alert.buttons = { Localization::string(QStringLiteral("OK")) };
    AlertPresenter::shared().showAlert(alert, mWindow, [](int) {});
}

bool QVTranferFiles::checkIfMoreThanOneRestricted(const QList<ItemPtr>& items, qsizetype index)
{
    // A negative index starts at the first item; one at or past the end gives false, as when the
    // last item is the restricted one.
    for (qsizetype i = std::max<qsizetype>(index, 0); i < items.size(); ++i) {
        if (items.at(i) && items.at(i)->isRestricted())
            return true;
    }
    return false;
}

QString QVTranferFiles::replaceCharacterFromToForString(
    const QString& oldText, const QString& newText, const QString& text)
{
    // replace() changes the string it is called on, so the work is done on a copy. Each occurrence
    // is replaced as plain text: "a|b|c" becomes "a_b_c".
    QString copy = text;
    return copy.replace(oldText, newText, Qt::CaseSensitive);
}
