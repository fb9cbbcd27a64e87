#pragma once

#include "plugins/kit/QVDownloadHelperDelegate.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QNetworkReply;
class QObject;

// Downloads the resource at one address into one file of its own. The bytes go to a hidden temporary file in the
// destination's folder ("." + name + QVContract::kPartialDownloadInfix + six characters, claimed with an exclusive
// create), which is renamed, never over another file, to the destination's name when whole, or to the first free
// of clip1.flv, clip2.flv, ...; a folder that went away meanwhile fails the download with "Cannot write file". A
// destination that is already there, adoptable (setAdoptableFileCheck), of the announced length and type, is
// taken as the download without a transfer. A transfer can be paused and resumed (a range
// request from the byte reached); it fails when the server announces no length, answers an error status, sends
// fewer bytes than announced or too slowly (below QVKitTransport's minimum rate), both "timed out", or more than
// the size limit allows. An announced length beyond the size limit fails with "Download File Not Found", one
// beyond the free space of the destination's disk with "Cannot write file", both before a byte is written. The
// network layer holds at most QVKitTransport::kDownloadReadBufferSize of the body, so a server sends no faster
// than the file is written. A failed or cancelled transfer leaves no file.
//
// Always held by std::shared_ptr (its transfer callbacks hold it weakly). downloadURLDestinationDelegate runs the
// transfer on the calling thread's event loop; pause, resume and cancel may come from any thread and are carried
// out on the transfer's thread.
class QVDownloadHelper : public std::enable_shared_from_this<QVDownloadHelper> {
public:
    QVDownloadHelper();
    virtual ~QVDownloadHelper();
    QVDownloadHelper(const QVDownloadHelper&) = delete;
    QVDownloadHelper& operator=(const QVDownloadHelper&) = delete;

    void downloadURLDestinationDelegate(
        const QString& url, const QString& destination, const std::shared_ptr<QVDownloadHelperDelegate>& delegate);
    void cancelDownloading();
    // A pause while nothing is transferring (a second pause) changes nothing, so the saved position is kept.
    void pauseDownload();
    void resumeDownload();

    // received / announced length, below 1.0 while the transfer runs; exactly 1.0 once the file is complete.
    double progressOfTheRequest() const;
    double receivedContentLength() const;
    double totalContentLength() const;
    void setProgress(double value);

    // The destination as given, then the path of the file as created.
    QString destinationPath() const;
    bool isPaused() const;

    // The largest body accepted; without one, the kit's limit for videos.
    void setMaximumContentLength(qint64 bytes);
    // Refuse an answer that is a web page (QVKitTransport::isWebPageType or sniffWebPage) as "Download File Not
    // Found": a site that answers a media address with a page of its own has not sent the file. Set before
    // downloadURLDestinationDelegate.
    void setRefusesWebPages(bool refuses);
    // Keep the body in memory instead of a file (the destination is then ignored) and hand it to the delegate's
    // downloadDidFinishWithData. Pause and resume work the same; the limit above bounds the memory. Set before
    // downloadURLDestinationDelegate.
    void setKeepsBodyInMemory(bool inMemory);

    // Whether an existing file at the destination may be taken as the result (see above); none by default. Set
    // before downloadURLDestinationDelegate.
    void setAdoptableFileCheck(std::function<bool(const QString&)> check);
    // The temporary name of a download to `finalPath`, with `suffix` as its six characters.
    static QString partialFilePath(const QString& finalPath, const QString& suffix);

protected:
    // The transfer completed and the file is closed; called on the transfer's thread with the lock held.
    // The default checks the length, hands the path to the delegate and sets the progress to 1.0.
    virtual void downloadDidFinish();

    // For subclasses' completion steps (lock held).
    std::shared_ptr<QVDownloadHelperDelegate> delegate() const;
    void dropDelegate();
    void stopDownloading(); // ends the transfer, keeps the file
    void cancelDownload(); // ends the transfer, deletes a file it created
    bool isPartiallyDownloaded() const;
    void downloadErrorOccured(const QVError& error);
    // The transfer is over and its file belongs to the caller: no later cancel or destruction deletes it.
    void markFinished();
    // The whole temporary file to its name; false (the download failed, the delegate told) when it could not be
    // moved. A subclass that finishes on its own calls it before it hands the path on.
    bool moveIntoPlace();

    mutable std::recursive_mutex mCriticalRegion; // guards every field below; held while the delegate is told

private:
    enum class Phase { Idle, Transferring, Paused, Finished, Cancelled };
    struct ResumeData {
        qint64 offset = 0; // bytes in the file
        qint64 total = 0; // the whole resource
        QByteArray validator; // ETag, else Last-Modified: the range must come from the same version
    };

    void startDownloading(bool resuming);
    void setDestinationPath();
    // Takes the adoptable destination as the finished download when its size and type are those announced.
    bool adoptExistingFile(QNetworkReply* reply, qint64 announced);
    // Opens the partial file at `offset` for a resume; false when it failed or started over instead.
    bool reopenForResume(qint64 offset);
    void failWithText(const QString& text);
    void transferFailed(int code, const QString& transportText);
    // Fails the transfer as "timed out" when a window passes with too few bytes (QVKitTransport's minimum rate).
    void watchRate(std::uint64_t generation, QNetworkReply* reply);
    void didReceiveResponse(std::uint64_t generation, QNetworkReply* reply);
    // The answer to a resumed transfer: true when it was settled here (continued, found complete, begun anew or
    // failed), false when it is an error the caller reports.
    bool answerResume(int status, QNetworkReply* reply, const QByteArray& validator, qint64 limit);
    void continueResumedBody(qint64 offset, qint64 total, const QByteArray& validator, qint64 limit);
    void beginWholeBody(QNetworkReply* reply, const QByteArray& validator, qint64 limit);
    void didReceiveData(std::uint64_t generation, QNetworkReply* reply);
    void didFinish(std::uint64_t generation, QNetworkReply* reply);
    void restartFromScratch();
    // Whether the destination's disk has room for `bytes` more; fails the download with "Cannot write file"
    // when not. A disk whose space cannot be told is taken to have room.
    bool hasRoomFor(qint64 bytes);
    // Whether the body's first bytes so far make it a web page (only with setRefusesWebPages).
    bool isWebPageSoFar(const QByteArray& chunk);
    bool writeChunk(const QByteArray& chunk);
    void closeFile();
    bool isSinkOpen() const { return mInMemory ? mBodyOpen : mFd >= 0; }
    template <typename F> void postToTransferThread(F&& fn);

    QString mDownloadURL;
    QString mDestPath; // the temporary file while the transfer writes it
    QString mFinalPath; // where the whole file goes
    std::function<bool(const QString&)> mAdoptableFileCheck;
    std::shared_ptr<QVDownloadHelperDelegate> mDelegate;
    QPointer<QNetworkReply> mURLDownload; // dereferenced on the transfer's thread only
    QPointer<QObject> mContext; // the transfer thread's network manager: parent of the replies
    QElapsedTimer mDownloadStartTime;
    std::atomic<double> mExpectedContentLength { 0.0 };
    std::atomic<double> mReceivedContentLength { 0.0 };
    std::optional<ResumeData> mResumeData;
    bool mIsFileCreated = false;
    std::atomic<bool> mDownloadCancelled { false };
    std::atomic<bool> mProgressComplete { false }; // setProgress(1.0) came: the delegate has been told

    std::atomic<Phase> mPhase { Phase::Idle };
    std::uint64_t mGeneration = 0; // callbacks of a replaced transfer carry an older value and are ignored
    bool mResponseSeen = false;
    bool mResuming = false; // the running transfer continues mResumeData
    bool mAlreadyComplete = false; // a resume found every byte already there
    int mFd = -1; // the destination file while the transfer writes it
    qint64 mWritten = 0; // bytes in the file
    QByteArray mValidator;
    qint64 mMaximumContentLength = -1;
    bool mRefusesWebPages = false;
    QByteArray mHead; // the body's first bytes while it is not yet told whether they are a web page
    bool mHeadJudged = false;
    bool mInMemory = false; // the body goes to mBody, not to a file
    bool mBodyOpen = false; // in memory: the running transfer appends to mBody
    QByteArray mBody;
};
