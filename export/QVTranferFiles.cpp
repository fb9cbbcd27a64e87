#include "export/QVTranferFiles.h"

#include "core/QVMediaItem.h"
#include "export/QVRestrictedQuestionPanel.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <mutex>

namespace {

inline const QString kVideoScript = QStringLiteral("TransferToiTunes");
inline const QString kPhotoScript = QStringLiteral("TransferToiPhoto");
inline const QString kCopyHandler = QStringLiteral("doCopy");
inline const QString kViewRestrictedVideos = QStringLiteral("ViewRestrictedVideos");
inline const QString kDisplayWarning = QStringLiteral("DisplayWarning");
inline const QString kLibrarySubfolder = QStringLiteral("Quorvel");

// The enumeration the photo library's copy handler takes as its third argument.
constexpr std::uint32_t kPhotoImportCode = 1;

bool hasFile(const QVTranferFiles::ItemPtr& item)
{
    if (!item || item->filePath().isEmpty())
        return false;
    const QFileInfo info(item->filePath());
    return info.exists() && info.isFile();
}

QString libraryFolder(const QString& key, QStandardPaths::StandardLocation location)
{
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

bool QVTranferFiles::tranferMedias(const QList<ItemPtr>& items, int type, const QString& collectionName)
{
    // A transfer waiting for an answer keeps its place in its own list: a second one would take its answer.
    if (mTransferring)
        return false;
    mReturnCode = 0;
    mIsRestrictAll = false;
    mAskedAboutRestricted = false;
    mTransferred = 0;
    mItems = items;
    mIndex = 0;
    mCollectionName = collectionName;
    mTransferring = true;

    QProcessEnvironment environment;
    if (type == kPhotoLibrary) {
        environment.insert(kLibraryFolderVariable, photoLibraryFolder());
        mRunner = QVScriptCommunicator(QVScriptCommunicator::scriptPathForName(kPhotoScript), kCopyHandler);
        mRunner.setEnvironment(environment);
        for (const ItemPtr& item : std::as_const(mItems)) {
            if (hasFile(item))
                transferPhoto(item);
        }
        finish();
        return true;
    }

    environment.insert(kLibraryFolderVariable, videoLibraryFolder());
    mRunner = QVScriptCommunicator(QVScriptCommunicator::scriptPathForName(kVideoScript), kCopyHandler);
    mRunner.setEnvironment(environment);
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    mViewRestricted = defaults.integerValue(kViewRestrictedVideos) != 0;
    mDisplayWarning = defaults.integerValue(kDisplayWarning) != 0;
    transferNextVideo();
    return true;
}

void QVTranferFiles::transferNextVideo()
{
    while (mIndex < mItems.size()) {
        const ItemPtr item = mItems.at(mIndex);
        if ((mViewRestricted || mDisplayWarning) && item && item->isRestricted()) {
            if (!mAskedAboutRestricted) {
                mAskedAboutRestricted = true;
                mShowApplyToAll = checkIfMoreThanOneRestricted(mItems, mIndex + 1);
            }
            if (!mIsRestrictAll) {
                askAboutRestrictedVideo(item, mViewRestricted);
                return; // the answer goes on from here
            }
            if (mReturnCode != kTransferAnswer) {
                ++mIndex;
                continue;
            }
        }
        if (hasFile(item))
            transferVideo(item);
        ++mIndex;
    }
    finish();
}

void QVTranferFiles::askAboutRestrictedVideo(const ItemPtr& item, bool viewRestricted)
{
    mButtonState = 0;
    if (viewRestricted) {
        // The notice has one button; however it is dismissed, restricted videos stay out.
        AlertPresenter::shared().showAlert(Alert::fromKeys(QStringLiteral("RestrictedTitle"),
                                               QStringLiteral("RestrictedMessage"), { QStringLiteral("Ok_Msg") }),
            mWindow, [this](int) { sheetDidEndForRestrictedContent(1); });
        return;
    }
    const QString name = QFileInfo(item->filePath()).fileName();
    const QString message = replaceCharacterFromToForString(
        QStringLiteral("*"), name, Localization::string(QStringLiteral("MessageString")));
    auto* panel = new QVRestrictedQuestionPanel(message, Localization::string(QStringLiteral("Information_String")),
        Localization::string(QStringLiteral("Transfer")), Localization::string(QStringLiteral("Cancel")),
        mShowApplyToAll, mWindow);
    QPointer<QVRestrictedQuestionPanel> guard(panel);
    // Any way the panel closes answers it: Transfer accepts, Cancel, Escape and the close box reject.
    AlertPresenter::shared().openDialog(panel, [this, guard](int result) {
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
    if (!mTransferring || mButtonState == 1)
        return;
    mButtonState = 1;
    mReturnCode = returnCode;
    mIsRestrictAll = applyToAll;
    const ItemPtr item = mItems.value(mIndex);
    if (mReturnCode == kTransferAnswer && hasFile(item))
        transferVideo(item);
    ++mIndex;
    transferNextVideo();
}

void QVTranferFiles::transferVideo(const ItemPtr& item)
{
    // The library script takes the file's own path: a colon is an ordinary character in names here.
    const QFileInfo file(item->filePath());
    QVScriptArguments arguments;
    arguments.insertText(mCollectionName);
    arguments.insertText(file.absoluteFilePath());
    arguments.insertText(
        replaceCharacterFromToForString(QStringLiteral("|"), QStringLiteral("_"), file.completeBaseName()));
    arguments.insertInteger(static_cast<std::int32_t>(item->rating()) * 20);
    arguments.insertText(item->comment());
    if (mRunner.callScriptwithArguments(arguments))
        ++mTransferred;
}

void QVTranferFiles::transferPhoto(const ItemPtr& item)
{
    QVScriptArguments arguments;
    arguments.insertText(QFileInfo(item->filePath()).absoluteFilePath());
    arguments.insertText(mCollectionName);
    arguments.insertEnumeration(kPhotoImportCode);
    if (mRunner.callScriptwithArguments(arguments))
        ++mTransferred;
}

void QVTranferFiles::finish()
{
    mTransferring = false;
    mItems.clear();
    mIndex = 0;
    Q_EMIT transferFinished(mTransferred);
}

bool QVTranferFiles::checkIfMoreThanOneRestricted(const QList<ItemPtr>& items, qsizetype index)
{
    for (qsizetype i = std::max<qsizetype>(index, 0); i < items.size(); ++i) {
        if (items.at(i) && items.at(i)->isRestricted())
            return true;
    }
    return false;
}

QString QVTranferFiles::replaceCharacterFromToForString(
    const QString& oldText, const QString& newText, const QString& text)
{
    QString copy = text;
    return copy.replace(oldText, newText, Qt::CaseSensitive);
}
