#pragma once

#include "core/QVScriptCommunicator.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QVMediaItem;
class QVRestrictedQuestionPanel;
class QWidget;

// Hands downloaded item files to the video library (videos) or the photo library (photos) through the program's
// scripts "TransferToiTunes" and "TransferToiPhoto" (handler "doCopy"), which copy each file into a folder of
// the collection's name below the library folder, never over an existing file. Before a restricted video goes,
// the parental settings apply: with "ViewRestrictedVideos" on, one notice and every restricted video is left
// out; else with "DisplayWarning" on, the user is asked per video, with the choice to apply the answer to every
// restricted video that follows. Questions are asked without blocking: the transfer goes on when the answer
// comes. Each copy runs as a script through the program's runner and never blocks the window: it is written
// under a hidden name inside the library and takes its name only when whole; a copy that fails, stops making
// progress or takes too long leaves nothing behind. When the transfer ends the person is told how it went.
// One transfer runs at a time. Main thread only.
class QVTranferFiles : public QObject {
    Q_OBJECT

public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;
    enum TransferType : int { kVideoLibrary = 0, kPhotoLibrary = 1 };
    // Answers to the restricted-video question.
    enum Answer : int { kTransferAnswer = 1000, kSkipAnswer = 1001 };

    // Settings of the library folders (a missing or empty one: "Quorvel" below the user's videos or pictures
    // folder).
    inline static const QString kVideoLibraryFolderKey = QStringLiteral("TransferVideoLibraryFolder");
    inline static const QString kPhotoLibraryFolderKey = QStringLiteral("TransferPhotoLibraryFolder");
    // The environment variable through which the scripts learn the library folder.
    inline static const QString kLibraryFolderVariable = QStringLiteral("QUORVEL_LIBRARY_FOLDER");
    // ... and the hidden name the copy is written under until it is whole.
    inline static const QString kPartialFileVariable = QStringLiteral("QUORVEL_PARTIAL_FILE");
    static constexpr int kDefaultCopyTimeoutMs = 3600000; // an hour for one file, however large
    static constexpr int kDefaultCopyStallMs = 60000; // a copy that grows no more for a minute has stalled

    // The shared transfer object, made on first use; it lives as long as the program.
    static QVTranferFiles* transferer();

    explicit QVTranferFiles(QObject* parent = nullptr);
    ~QVTranferFiles() override;

    // Transfers the items' existing files (type 1 photos, otherwise videos) from the named collection. Answers
    // false, doing nothing, while another transfer is still waiting for an answer.
    bool tranferMedias(const QList<ItemPtr>& items, int type, const QString& collectionName);
    bool isTransferring() const { return mTransferring; }
    // Stops the copy under way and the transfer with it; the partial copy is removed.
    void cancel();
    void setCopyLimits(int timeoutMs, int stallMs);

    // Where sheets open (the main window); none: application-modal.
    void setWindow(QWidget* window) { mWindow = window; }

    // Any item from index on is restricted.
    static bool checkIfMoreThanOneRestricted(const QList<ItemPtr>& items, qsizetype index);
    // The string with every occurrence of oldText replaced by newText.
    static QString replaceCharacterFromToForString(const QString& oldText, const QString& newText, const QString& text);
    static QString videoLibraryFolder();
    static QString photoLibraryFolder();

Q_SIGNALS:
    // The transfer ended; count is the number of files the library took. Sent after the person was told.
    void transferFinished(int count);

private:
    void transferNextVideo();
    // Asks about the restricted video at mIndex; the answer continues the transfer.
    void askAboutRestrictedVideo(const ItemPtr& item, bool viewRestricted);
    void sheetDidEndForRestrictedContent(int returnCode);
    void answerQuestion(int returnCode, bool applyToAll);
    void transferVideo(const ItemPtr& item);
    void transferNextPhoto();
    // Starts one copy; then runs when it has ended, whatever the outcome.
    void startCopy(const ItemPtr& item, const QVScriptArguments& arguments, std::function<void()> then);
    void finish();
    void tellTheOutcome();

    int mButtonState = 0;
    int mReturnCode = 0;
    bool mIsRestrictAll = false;
    bool mTransferring = false;
    bool mAskedAboutRestricted = false; // the first restricted video of this transfer was met
    QList<ItemPtr> mItems;
    qsizetype mIndex = 0;
    QString mCollectionName;
    bool mViewRestricted = false;
    bool mDisplayWarning = false;
    bool mShowApplyToAll = false;
    int mTransferred = 0;
    int mTried = 0;
    QStringList mFailures; // "file: why", one per copy that did not arrive
    QString mLibraryFolder;
    QString mPartialFile; // the hidden copy under way
    QPointer<QVExternalTool::Job> mCopy;
    bool mCancelled = false;
    int mCopyTimeoutMs = kDefaultCopyTimeoutMs;
    int mCopyStallMs = kDefaultCopyStallMs;
    QVScriptCommunicator mRunner;
    QPointer<QWidget> mWindow;
};
