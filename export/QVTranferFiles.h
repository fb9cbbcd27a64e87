#pragma once

#include "export/QVScriptCommunicator.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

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
// comes. One transfer runs at a time. Main thread only.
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

    // The shared transfer object, made on first use; it lives as long as the program.
    static QVTranferFiles* transferer();

    explicit QVTranferFiles(QObject* parent = nullptr);
    ~QVTranferFiles() override;

    // Transfers the items' existing files (type 1 photos, otherwise videos) from the named collection. Answers
    // false, doing nothing, while another transfer is still waiting for an answer.
    bool tranferMedias(const QList<ItemPtr>& items, int type, const QString& collectionName);
    bool isTransferring() const { return mTransferring; }

    // Where sheets open (the main window); none: application-modal.
    void setWindow(QWidget* window) { mWindow = window; }

    // Any item from index on is restricted.
    static bool checkIfMoreThanOneRestricted(const QList<ItemPtr>& items, qsizetype index);
    // The string with every occurrence of oldText replaced by newText.
    static QString replaceCharacterFromToForString(const QString& oldText, const QString& newText, const QString& text);
    static QString videoLibraryFolder();
    static QString photoLibraryFolder();

Q_SIGNALS:
    // The transfer ended; count is the number of files the library took.
    void transferFinished(int count);

private:
    void transferNextVideo();
    // Asks about the restricted video at mIndex; the answer continues the transfer.
    void askAboutRestrictedVideo(const ItemPtr& item, bool viewRestricted);
    void sheetDidEndForRestrictedContent(int returnCode);
    void answerQuestion(int returnCode, bool applyToAll);
    void transferVideo(const ItemPtr& item);
    void transferPhoto(const ItemPtr& item);
    void finish();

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
    QVScriptCommunicator mRunner;
    QPointer<QWidget> mWindow;
};
