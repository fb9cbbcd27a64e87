/*
 * Downloads one address into a file or into memory, with pause, resume and cancel, and reports to
 * a delegate. The reply's signals lead from startDownloading to didReceiveResponse, didReceiveData
 * and didFinish; file bytes collect in a temporary file that moveIntoPlace renames once the length
 * is right. mCriticalRegion guards the state and stays held during delegate calls, so it is
 * recursive. mGeneration and mPhase tell a live callback from a stale one, and are checked again
 * after a step that may fail or restart. The object has to be held by std::shared_ptr.
 */
#include "plugins/kit/QVDownloadHelper.h"

#include "core/contract/QVPluginContract.h"
#include "platform/QueuedCall.h"
#include "plugins/kit/QVKitPaths.h"
#include "plugins/kit/QVKitTransport.h"
#include "plugins/kit/QVNetworkAccessManager.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Six letters or digits that make a temporary name unlikely to be taken already.
QString randomSuffix()
{
    // sizeof counts the closing zero byte, so 1 is taken off and bounded() draws from 62
    // characters, which gives about 57 billion suffixes. A clash does no harm, since
    // setDestinationPath creates its file with O_EXCL and draws again.
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    return suffix;
}

// Renames without replacing a file already at the target; errno as rename(2) sets it.
bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Other errors, EEXIST above all, go back with errno as it is, because moveIntoPlace picks its
    // next step by it.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails on an existing target just the same.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

// The MIME type a response announces, without parameters; empty when none.
QString announcedType(QNetworkReply* reply)
{
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    return type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

// "bytes 100-999/1000" or "bytes */1000": start (-1 for "*") and total (-1 for "*").
bool parseContentRange(const QByteArray& value, qint64& start, qint64& total)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(?:(\\d+)-(\\d+)|\\*)/(\\d+|\\*)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(value));
    if (!match.hasMatch())
        return false;
    start = match.captured(1).isEmpty() ? -1 : match.captured(1).toLongLong();
    total = match.captured(3) == QLatin1String("*") ? -1 : match.captured(3).toLongLong();
    return true;
}

} // namespace

QVDownloadHelper::QVDownloadHelper() = default;

QVDownloadHelper::~QVDownloadHelper()
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    const Phase phase = mPhase.load();
    if (phase == Phase::Transferring || phase == Phase::Paused)
        cancelDownload(); // nobody can resume it any more
    stopDownloading();
}

void QVDownloadHelper::setAdoptableFileCheck(std::function<bool(const QString&)> check)
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    mAdoptableFileCheck = std::move(check);
}

// For "/media/clip.mp4" the result is "/media/.clip.mp4" followed by the infix and the suffix.
// With a suffix of six characters the reserve is 7 plus the infix length; the name is shortened by
// that much at need, to leave room for the added parts.
QString QVDownloadHelper::partialFilePath(const QString& finalPath, const QString& suffix)
{
    const qsizetype slash = finalPath.lastIndexOf(QLatin1Char('/'));
    const int reserve = 1 + int(QVContract::kPartialDownloadInfix.size() + suffix.size());
    return finalPath.left(slash + 1) + QLatin1Char('.')
        + QVKitPaths::truncateUtf8(finalPath.mid(slash + 1), QVKitPaths::kMaxFileNameBytes - reserve)
        + QVContract::kPartialDownloadInfix + suffix;
}

// A negative value stands for the video limit, which is looked up when the response arrives.
void QVDownloadHelper::setMaximumContentLength(qint64 bytes)
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    mMaximumContentLength = bytes;
}

void QVDownloadHelper::setRefusesWebPages(bool refuses)
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    mRefusesWebPages = refuses;
}

void QVDownloadHelper::setKeepsBodyInMemory(bool inMemory)
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    mInMemory = inMemory;
}

template <typename F> void QVDownloadHelper::postToTransferThread(F&& fn)
{
    // Without a context there is no thread to run on, and the call is dropped. The weak pointer
    // keeps a queued call from prolonging the helper's life. fn runs without the lock and has to
    // take it itself.
    if (!mContext)
        return;
    std::weak_ptr<QVDownloadHelper> weakSelf = weak_from_this();
    QueuedCall::post(mContext.data(), [weakSelf, fn = std::forward<F>(fn)] {
        if (auto self = weakSelf.lock())
            fn(*self);
    });
}

void QVDownloadHelper::downloadURLDestinationDelegate(
    const QString& url, const QString& destination, const std::shared_ptr<QVDownloadHelperDelegate>& delegate)
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    // cancelDownloading is final: nothing clears this flag, so a cancelled helper cannot start
    // another download.
    if (mDownloadCancelled)
        return;
    Q_ASSERT(!weak_from_this().expired());
    const Phase phase = mPhase.load();
    if (phase == Phase::Transferring || phase == Phase::Paused)
        cancelDownload();
    mDownloadURL = url;
    mDestPath = destination;
    mFinalPath.clear();
    mDelegate = delegate;
    mResumeData.reset();
    // The thread's own manager: no object of its own per transfer (a thumbnail fetch is small enough for one to
    // show), and the replies it makes are its children, so none outlives it.
    if (!mContext || mContext->thread() != QThread::currentThread())
        mContext = QVNetworkAccessManager::forCurrentThread();
    startDownloading(false);
}

// Called with the lock held. A fresh start forgets a partial file without deleting it, so one that
// is left over has to go through cancelDownload first. A resume keeps the file, body, head and
// progress; without saved resume data it counts as a fresh start.
void QVDownloadHelper::startDownloading(bool resuming)
{
    Q_ASSERT(mContext && mContext->thread() == QThread::currentThread());
    stopDownloading();
    const std::uint64_t generation = ++mGeneration;
    mPhase = Phase::Transferring;
    mResponseSeen = false;
    mAlreadyComplete = false;
    mResuming = resuming && mResumeData.has_value();
    if (!mResuming) {
        setProgress(0);
        mIsFileCreated = false;
        mWritten = 0;
        mResumeData.reset();
        mBody.clear();
        mHead.clear();
        mHeadJudged = false;
    }
    mDownloadStartTime.start();

    const std::weak_ptr<QVDownloadHelper> weakSelf = weak_from_this();
    const QUrl url = QVKitTransport::urlFromText(mDownloadURL, QVKitTransport::UrlParsing::Tolerant);
    if (!url.isValid()) {
        // The failure is queued, so the delegate hears of it after the caller has returned, and
        // the generation check drops it if a pause, cancel or new download came first.
        // didDownloadBegin is not sent for such an address.
        postToTransferThread([generation](QVDownloadHelper& self) {
            std::lock_guard<std::recursive_mutex> lock(self.mCriticalRegion);
            if (generation == self.mGeneration && self.mPhase == Phase::Transferring)
                self.failWithText(QVContract::kErrorURLNotFound); // an address that is no address
        });
        return;
    }

    QNetworkRequest request = QVKitTransport::makeRequest(url);
    if (mResuming) {
        // An offset of 400 asks for "bytes=400-", the rest of the body. If-Range makes the server
        // send the whole body instead when the resource has changed, which answerResume takes as a
        // reason to start over.
        request.setRawHeader("Range", "bytes=" + QByteArray::number(mResumeData->offset) + '-');
        if (!mResumeData->validator.isEmpty())
            request.setRawHeader("If-Range", mResumeData->validator);
    }
    QNetworkReply* reply = QVNetworkAccessManager::forCurrentThread()->get(request);
    // Bounds what is held in memory: with its buffer full, the reply reads no more from the socket
    // until didReceiveData takes bytes out.
    reply->setReadBufferSize(QVKitTransport::kDownloadReadBufferSize);
    mURLDownload = reply;
    // The lambdas hold a bare pointer to a reply that may be gone or due for deletion, so the
    // handlers compare the generation before they touch it.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, mContext.data(), [weakSelf, generation, reply] {
        if (auto self = weakSelf.lock())
            self->didReceiveResponse(generation, reply);
    });
    QObject::connect(reply, &QIODevice::readyRead, mContext.data(), [weakSelf, generation, reply] {
        if (auto self = weakSelf.lock())
            self->didReceiveData(generation, reply);
    });
    QObject::connect(reply, &QNetworkReply::finished, mContext.data(), [weakSelf, generation, reply] {
        if (auto self = weakSelf.lock())
            self->didFinish(generation, reply);
    });
    watchRate(generation, reply);

    // Sent for each start that gets as far as a request, resumes and restarts included. It comes
    // last because the delegate may cancel from within it; the local copy keeps the delegate alive
    // if it does.
    if (std::shared_ptr<QVDownloadHelperDelegate> d = mDelegate)
        d->didDownloadBegin();
}

void QVDownloadHelper::watchRate(std::uint64_t generation, QNetworkReply* reply)
{
    // A server that sends a byte now and then never trips the transfer time-out, which counts silence only; six
    // such answers would hold every download worker. The timer goes with the reply (a pause or the end).
    const qint64 window = QVKitTransport::downloadRateWindowMs();
    // A rate of 1,000 bytes a second and a window of 60,000 ms would ask for 60,000 bytes per
    // window. Zero or less turns the check off.
    const qint64 atLeast = QVKitTransport::minimumDownloadRate() * window / 1000;
    if (atLeast <= 0)
        return;
    auto* check = new QTimer(reply);
    const std::weak_ptr<QVDownloadHelper> weakSelf = weak_from_this();
    // mark starts at the bytes already held, so a resumed transfer has to reach the rate with new
    // ones. Waiting for the response counts as well: nothing is stored meanwhile, and the first
    // full window ends the download.
    QObject::connect(check, &QTimer::timeout, reply, [weakSelf, generation, atLeast, mark = mWritten]() mutable {
        auto self = weakSelf.lock();
        if (!self)
            return;
        std::lock_guard<std::recursive_mutex> lock(self->mCriticalRegion);
        if (generation != self->mGeneration || self->mPhase != Phase::Transferring)
            return;
        if (self->mWritten - mark < atLeast) {
            self->failWithText(QVContract::kErrorTimedOut);
            return;
        }
        mark = self->mWritten;
    });
    check->start(int(window));
}

void QVDownloadHelper::didReceiveResponse(std::uint64_t generation, QNetworkReply* reply)
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    // This is reached from metaDataChanged, didReceiveData and didFinish, so mResponseSeen lets
    // the first final status settle the matter once.
    if (generation != mGeneration || mPhase != Phase::Transferring || mResponseSeen)
        return;
    const int status = QVKitTransport::httpStatus(reply);
    if (status == 0 || (status >= 300 && status < 400))
        return; // nothing yet, or a redirect that is being followed
    mResponseSeen = true;

    // If-Range needs a strong validator, which an ETag beginning with "W/" is not. The
    // modification date is used instead, and it may be empty too.
    QByteArray validator = reply->rawHeader("ETag");
    if (validator.isEmpty() || validator.startsWith("W/"))
        validator = reply->rawHeader("Last-Modified");
    const qint64 limit = mMaximumContentLength >= 0
        ? mMaximumContentLength
        : QVKitTransport::maximumDownloadSize(QVKitTransport::DownloadKind::Video);

    // An error status often brings an HTML page as well; it is left to the tests below, so that
    // 404 and 410 keep their own text.
    if (status < 300 && mRefusesWebPages && QVKitTransport::isWebPageType(announcedType(reply))) {
        failWithText(QVContract::kErrorDownloadFileNotFound);
        return;
    }
    if (mResuming && answerResume(status, reply, validator, limit))
        return;
    if (status >= 400) {
        failWithText(status == 404 || status == 410 ? QVKitTransport::kErrorFileDoesntExist
                                                    : QVContract::kErrorDownloadFileNotFound);
        return;
    }
    beginWholeBody(reply, validator, limit);
}

bool QVDownloadHelper::answerResume(int status, QNetworkReply* reply, const QByteArray& validator, qint64 limit)
{
    const ResumeData resume = *mResumeData;
    qint64 start = -1;
    qint64 total = -1;
    const bool hasRange = parseContentRange(reply->rawHeader("Content-Range"), start, total);
    if (status == 206) {
        // With 400 bytes held, a part that starts at 300 or names no range would be joined at the
        // wrong place, so the download begins again.
        if (!hasRange || start != resume.offset) {
            restartFromScratch();
            return true;
        }
        if (total < 0) {
            // When the total is "*" it is worked out from this part: 400 bytes held and a
            // Content-Length of 600 make 1,000. Without a length it stays -1, and
            // continueResumedBody refuses it.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            total = length.isValid() ? resume.offset + length.toLongLong() : -1;
        }
        continueResumedBody(resume.offset, total, validator, limit);
        return true;
    }
    const bool complete = mInMemory ? mBody.size() == resume.offset
                                    : QFileInfo::exists(mDestPath) && QFileInfo(mDestPath).size() == resume.offset;
    if (status == 416 && hasRange && total == resume.offset && complete) {
        mAlreadyComplete = true;
        mWritten = resume.offset;
        mExpectedContentLength = double(total);
        mReceivedContentLength = double(resume.offset);
        return true;
    }
    if (status < 400 || status == 416) {
        // The server sends the whole resource again (or cannot serve the range): begin anew.
        restartFromScratch();
        return true;
    }
    return false;
}

void QVDownloadHelper::continueResumedBody(qint64 offset, qint64 total, const QByteArray& validator, qint64 limit)
{
    if (total < 0 || total > limit) {
        failWithText(QVContract::kErrorDownloadFileNotFound);
        return;
    }
    if (mInMemory) {
        // A body shorter than the offset lacks bytes that this answer does not contain; a longer
        // one is cut back to the offset.
        if (mBody.size() < offset) {
            restartFromScratch();
            return;
        }
        mBody.truncate(offset);
        mBodyOpen = true;
    } else if (!hasRoomFor(total - offset) || !reopenForResume(offset)) {
        return;
    }
    mHead.truncate(offset); // a head still undecided goes on from the byte reached
    mWritten = offset;
    mExpectedContentLength = double(total);
    mReceivedContentLength = double(offset);
    if (!validator.isEmpty())
        mValidator = validator;
}

void QVDownloadHelper::beginWholeBody(QNetworkReply* reply, const QByteArray& validator, qint64 limit)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 announced = length.isValid() ? length.toLongLong() : -1;
    mExpectedContentLength = double(announced);
    // A body without an announced length is refused, because that length is what shows at the end
    // whether the body came whole, and the progress and the disk space check are worked out from
    // it.
    if (announced < 0 || announced > limit) {
        failWithText(QVContract::kErrorDownloadFileNotFound);
        return;
    }
    mValidator = validator;
    if (mInMemory) {
        mBody.clear();
        // The announced length is within the limit; a small reserve still, for a server that announces more than
        // it sends.
        mBody.reserve(qsizetype(std::min<qint64>(announced, qint64(1) << 20)));
        mWritten = 0;
        mBodyOpen = true;
        mIsFileCreated = true; // there is a body to resume
        return;
    }
    // Adoption is tried first, as a file already there needs no more room on the disk. When
    // hasRoomFor says no, it has already reported the failure.
    if (adoptExistingFile(reply, announced) || !hasRoomFor(announced))
        return;
    setDestinationPath();
}

bool QVDownloadHelper::hasRoomFor(qint64 bytes)
{
    const QString folder = mDestPath.left(mDestPath.lastIndexOf(QLatin1Char('/')) + 1);
    const QStorageInfo volume(folder);
    // A volume that cannot be queried passes; if it is full after all, writeChunk fails later.
    if (!volume.isValid() || !volume.isReady() || bytes <= volume.bytesAvailable())
        return true;
    // The item's failure path tells a full disk from a folder that cannot be written.
    failWithText(QVContract::kErrorCannotWriteFile);
    return false;
}

bool QVDownloadHelper::adoptExistingFile(QNetworkReply* reply, qint64 announced)
{
    if (mResuming || !mAdoptableFileCheck || !mFinalPath.isEmpty())
        return false; // only before anything of this download was written
    const qsizetype slash = mDestPath.lastIndexOf(QLatin1Char('/'));
    const QString candidate = mDestPath.left(slash + 1) + QVKitPaths::safeFileName(mDestPath.mid(slash + 1));
    const QFileInfo existing(candidate);
    if (!existing.isFile() || existing.isSymLink() || existing.size() != announced)
        return false;
    // The same kind of file as the one announced: by the type the server gives, else by the name's extension.
    const QMimeDatabase types;
    const QMimeType held = types.mimeTypeForFile(candidate, QMimeDatabase::MatchContent);
    const QString announcedName = announcedType(reply);
    const QMimeType expected = announcedName.isEmpty() || announcedName == QLatin1String("application/octet-stream")
        ? types.mimeTypeForFile(candidate, QMimeDatabase::MatchExtension)
        : types.mimeTypeForName(announcedName);
    // An unknown or generic expected type proves nothing and rules adoption out. The held type may
    // be the expected one or a more special kind of it. The caller's check runs last, once size
    // and type agree.
    if (!expected.isValid() || expected.isDefault() || !held.inherits(expected.name())
        || !mAdoptableFileCheck(candidate))
        return false;
    // This also moves the generation on, so when control returns to didReceiveData or didFinish,
    // they see that their transfer is over.
    stopDownloading(); // nothing more is read
    mDestPath = candidate;
    mFinalPath = candidate;
    mIsFileCreated = false; // the file was there before: no failure or cancel may delete it
    mWritten = announced;
    mExpectedContentLength = double(announced);
    mReceivedContentLength = double(announced);
    std::shared_ptr<QVDownloadHelperDelegate> d = mDelegate;
    markFinished();
    if (d)
        d->downloadDidFinishAtPath(mDestPath);
    setProgress(1.0);
    mDelegate.reset();
    return true;
}

bool QVDownloadHelper::reopenForResume(qint64 offset)
{
    // There is no O_CREAT, so a missing file shows as ENOENT. O_NOFOLLOW makes the open fail when
    // a symbolic link has taken the partial file's place.
    const int fd = ::open(QFile::encodeName(mDestPath).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) { // the partial file went away: start over
            restartFromScratch();
            return false;
        }
        failWithText(QVContract::kErrorCannotOpenFile);
        return false;
    }
    struct stat info { };
    // With an offset of 900, a file of 1,000 bytes is cut to 900 and written on from there. One of
    // 800 lacks bytes and leads to a new start, as does a failed system call or something that is
    // not a regular file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < offset
        || (info.st_size > offset && ::ftruncate(fd, offset) != 0) || ::lseek(fd, offset, SEEK_SET) != offset) {
        ::close(fd);
        restartFromScratch();
        return false;
    }
    mFd = fd;
    return true;
}

void QVDownloadHelper::setDestinationPath()
{
    const qsizetype slash = mDestPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? mDestPath.left(slash) : QString();
    if (!QVKitPaths::isSafeFolder(folder)) {
        failWithText(QVContract::kErrorCannotOpenFile);
        return;
    }
    // A transfer begun anew keeps the name the first one chose; mDestPath is its temporary file by then.
    if (mFinalPath.isEmpty())
        mFinalPath = folder + QLatin1Char('/') + QVKitPaths::safeFileName(mDestPath.mid(slash + 1));
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_EXCL makes the creation fail when the name is taken, so an existing file is not opened
        // by mistake. EEXIST draws a new suffix, up to 100 times in all; other errors end the loop
        // at once.
        const QString path = partialFilePath(mFinalPath, randomSuffix());
        const int fd
            = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            mFd = fd;
            mWritten = 0;
            mDestPath = path;
            mIsFileCreated = true;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    failWithText(QVContract::kErrorCannotOpenFile);
}

bool QVDownloadHelper::moveIntoPlace()
{
    QString base;
    QString extension;
    QVKitPaths::splitExtension(mFinalPath.mid(mFinalPath.lastIndexOf(QLatin1Char('/')) + 1), base, extension);
    const QString folder = mFinalPath.left(mFinalPath.lastIndexOf(QLatin1Char('/')) + 1);
    QString target = mFinalPath;
    // The first free of name, name1, name2, ...: a file already there is never replaced.
    for (int n = 1; n <= 100000; ++n) {
        if (renameNoReplace(mDestPath, target)) {
            mDestPath = target;
            return true;
        }
        if (errno != EEXIST && errno != ENOTEMPTY)
            break;
        const QString digits = QString::number(n);
        // With "clip.mp4" taken, n = 1 gives the digits "1", a reserve of 1 + 3 + 1 = 5 bytes and
        // the target "clip1.mp4". The base is shortened at need, so that the number and the
        // extension still fit.
        const int reserve = int(digits.size()) + (extension.isEmpty() ? 0 : int(extension.toUtf8().size()) + 1);
        target = folder + QVKitPaths::truncateUtf8(base, QVKitPaths::kMaxFileNameBytes - reserve) + digits
            + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    }
    // The folder went away during the transfer, or cannot take the file: the download did not happen.
    failWithText(QVContract::kErrorCannotWriteFile);
    return false;
}

void QVDownloadHelper::didReceiveData(std::uint64_t generation, QNetworkReply* reply)
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    if (generation != mGeneration || mPhase != Phase::Transferring)
        return; // a paused or replaced transfer: its bytes are not ours any more
    if (!mResponseSeen) {
        // The headers have to be handled before any byte is kept, as they open the sink and set
        // the expected length. That step may also fail, restart or adopt a file, hence the second
        // check.
        didReceiveResponse(generation, reply);
        if (generation != mGeneration || mPhase != Phase::Transferring)
            return;
    }
    const QByteArray chunk = reply->readAll();
    if (!mResponseSeen || !isSinkOpen() || chunk.isEmpty())
        return; // a redirect's body, or an answer with nothing to keep
    // Compared before writing: with 900 of 1,000 bytes stored, a chunk of 101 fails the download
    // and nothing of it is stored.
    if (mWritten + chunk.size() > qint64(mExpectedContentLength.load())) {
        failWithText(QVContract::kErrorTimedOut); // more than announced
        return;
    }
    if (isWebPageSoFar(chunk)) {
        failWithText(QVContract::kErrorDownloadFileNotFound);
        return;
    }
    if (!writeChunk(chunk)) {
        failWithText(QVContract::kErrorCannotWriteFile);
        return;
    }
    mReceivedContentLength = double(mWritten);
}

bool QVDownloadHelper::isWebPageSoFar(const QByteArray& chunk)
{
    if (!mRefusesWebPages || mHeadJudged)
        return false;
    // Collects no more than the first kWebPageSniffBytes of the body, over as many chunks as that
    // takes. While the verdict is open, chunks are stored as usual; a later verdict of WebPage
    // fails the download, which discards them.
    mHead.append(chunk.first(std::min(chunk.size(), QVKitTransport::kWebPageSniffBytes - mHead.size())));
    switch (QVKitTransport::sniffWebPage(mHead)) {
    case QVKitTransport::WebPageSniff::WebPage:
        return true;
    case QVKitTransport::WebPageSniff::NeedMore:
        if (mHead.size() < QVKitTransport::kWebPageSniffBytes)
            return false;
        break; // that much white space is no page
    case QVKitTransport::WebPageSniff::NotWebPage:
        break;
    }
    mHeadJudged = true;
    mHead = QByteArray();
    return false;
}

bool QVDownloadHelper::writeChunk(const QByteArray& chunk)
{
    if (mInMemory) {
        mBody.append(chunk);
        mWritten += chunk.size();
        return true;
    }
    const char* data = chunk.constData();
    qint64 left = chunk.size();
    while (left > 0) {
        // write may take fewer bytes than it was given, so data and left move on by n and the loop
        // goes round again. EINTR means that nothing was written, and the same call is repeated.
        const ssize_t n = ::write(mFd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
        mWritten += n;
    }
    return true;
}

void QVDownloadHelper::closeFile()
{
    mBodyOpen = false; // the bytes stay for a resume or the delegate
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
}

void QVDownloadHelper::didFinish(std::uint64_t generation, QNetworkReply* reply)
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    if (generation != mGeneration || mPhase != Phase::Transferring)
        return;
    const QNetworkReply::NetworkError error = reply->error();
    if (!mResponseSeen && error == QNetworkReply::NoError)
        didReceiveResponse(generation, reply);
    if (generation != mGeneration || mPhase != Phase::Transferring)
        return;
    // Bytes can still sit in the reply's buffer when it finishes. Without this last read the
    // length check would take a whole body for a short one.
    if (mResponseSeen && reply->bytesAvailable() > 0) {
        didReceiveData(generation, reply);
        if (generation != mGeneration || mPhase != Phase::Transferring)
            return;
    }
    if (!mResponseSeen) {
        if (error == QNetworkReply::NoError)
            failWithText(QVContract::kErrorDownloadFileNotFound); // no usable answer
        else if (error == QNetworkReply::RemoteHostClosedError)
            failWithText(QVContract::kErrorTimedOut);
        else
            transferFailed(error, reply->errorString());
        return;
    }
    // A connection that closes early ends the transfer like any other; the length check tells a short file.
    if (error != QNetworkReply::NoError && error != QNetworkReply::RemoteHostClosedError) {
        transferFailed(error, reply->errorString());
        return;
    }
    mBodyOpen = false;
    // mFd is cleared before the close, so the failure path does not close the descriptor a second
    // time. The result is checked because some file systems report a failed write only at the
    // close.
    const int fd = mFd;
    mFd = -1;
    if (fd >= 0 && ::close(fd) != 0) {
        failWithText(QVContract::kErrorCannotWriteFile);
        return;
    }
    downloadDidFinish();
}

void QVDownloadHelper::downloadDidFinish()
{
    if (isPartiallyDownloaded()) {
        failWithText(QVContract::kErrorTimedOut);
        return;
    }
    if (!mInMemory && !moveIntoPlace())
        return;
    std::shared_ptr<QVDownloadHelperDelegate> d = mDelegate;
    // The file stops counting as this download's own before the delegate is called, so a cancel
    // from within the callback does not delete the finished file.
    markFinished();
    if (mInMemory) {
        const QByteArray body = std::exchange(mBody, QByteArray());
        if (d)
            d->downloadDidFinishWithData(body);
    } else if (d) {
        d->downloadDidFinishAtPath(mDestPath);
    }
    stopDownloading();
    // Progress turns 1.0 after the delegate call, so whoever polls it sees the request as over
    // once the result has been handed on.
    setProgress(1.0);
    mDelegate.reset();
}

void QVDownloadHelper::markFinished()
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    mPhase = Phase::Finished;
    mIsFileCreated = false;
    mResumeData.reset();
}

void QVDownloadHelper::restartFromScratch()
{
    // Callers have to return at once, as the state now belongs to the new transfer. mFinalPath
    // survives, and once it is set adoptExistingFile does not look for a file again.
    cancelDownload();
    startDownloading(false);
}

void QVDownloadHelper::stopDownloading()
{
    ++mGeneration; // whatever the old transfer still reports is ignored
    if (mURLDownload) {
        mURLDownload->deleteLater(); // deleting an unfinished reply aborts it, on its own thread
        mURLDownload = nullptr;
    }
    closeFile();
}

// Drops the transfer and what it stored, but leaves mPhase to the caller. mIsFileCreated keeps an
// adopted or finished file from being deleted here.
void QVDownloadHelper::cancelDownload()
{
    stopDownloading();
    if (mInMemory)
        mBody = QByteArray();
    else if (mIsFileCreated && !mDestPath.isEmpty())
        ::unlink(QFile::encodeName(mDestPath).constData());
    mIsFileCreated = false;
    mResumeData.reset();
    mWritten = 0;
}

bool QVDownloadHelper::isPartiallyDownloaded() const
{
    // Both are byte counts held as doubles, which are exact for whole numbers up to 2^53, so they
    // can be compared directly. An announced length of 0 passes with nothing received.
    return mReceivedContentLength.load() != mExpectedContentLength.load();
}

void QVDownloadHelper::transferFailed(int code, const QString& transportText)
{
    // The transport's error as it is, but for the two layer texts the application does not know.
    const QVError error = QVKitTransport::layerError(QNetworkReply::NetworkError(code), transportText);
    if (error.localizedDescription() == QVKitTransport::kLayerBadURL)
        failWithText(QVContract::kErrorURLNotFound);
    else if (error.localizedDescription() == QVKitTransport::kLayerConnectionLost)
        failWithText(QVContract::kErrorTimedOut);
    else
        downloadErrorOccured(error);
}

void QVDownloadHelper::failWithText(const QString& text)
{
    downloadErrorOccured(QVError::pluginError(text));
}

void QVDownloadHelper::downloadErrorOccured(const QVError& error)
{
    if (mDownloadCancelled)
        return;
    // The state is reset and the delegate taken out before it is called, so one failure is
    // reported once and the delegate may start a new download on this helper from the callback.
    cancelDownload();
    mPhase = Phase::Idle;
    std::shared_ptr<QVDownloadHelperDelegate> d = std::move(mDelegate);
    mDelegate.reset();
    if (d)
        d->didDownloadErrorOccured(error);
}

void QVDownloadHelper::cancelDownloading()
{
    // The lock waits for a callback running on another thread. The delegate is then dropped, so
    // none follows once this has returned, and the cancel itself is not reported.
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    cancelDownload();
    mDelegate.reset();
    mDownloadCancelled = true;
    mPhase = Phase::Cancelled;
}

void QVDownloadHelper::pauseDownload()
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    if (mDownloadCancelled || mPhase != Phase::Transferring)
        return;
    mPhase = Phase::Paused;
    // Paused with 400 of 1,000 bytes stored, this saves the offset 400, the length 1,000 and the
    // validator. It has to come before stopDownloading, which closes the sink that the test looks
    // at.
    if (mResponseSeen && mIsFileCreated && (isSinkOpen() || mAlreadyComplete))
        mResumeData = ResumeData { mWritten, qint64(mExpectedContentLength.load()), mValidator };
    // Otherwise this transfer wrote nothing yet, and the position saved by an earlier pause still holds.
    stopDownloading();
}

void QVDownloadHelper::resumeDownload()
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    if (mDownloadCancelled || mPhase != Phase::Paused)
        return;
    // The phase changes at once, so a second resume is ignored, while the network work is queued
    // for the transfer's own thread. The new generation lets a pause or cancel overtake the queued
    // call, which then does nothing.
    mPhase = Phase::Transferring;
    const std::uint64_t generation = ++mGeneration;
    postToTransferThread([generation](QVDownloadHelper& self) {
        std::lock_guard<std::recursive_mutex> lock(self.mCriticalRegion);
        if (generation != self.mGeneration || self.mPhase != Phase::Transferring)
            return;
        if (self.mResumeData) {
            self.startDownloading(true);
        } else {
            self.cancelDownload();
            self.startDownloading(false);
        }
    });
}

double QVDownloadHelper::progressOfTheRequest() const
{
    const double expected = mExpectedContentLength.load();
    // The length is 0 on a fresh start and -1 when the response announced none; both read as no
    // progress and are kept out of the division.
    if (expected <= 0)
        return 0.0;
    const double ratio = mReceivedContentLength.load() / expected;
    if (mProgressComplete.load())
        return ratio;
    // Exactly 1.0 tells the worker the request is over; the last byte is not the end of the transfer.
    return std::min(ratio, std::nextafter(1.0, 0.0));
}

double QVDownloadHelper::receivedContentLength() const
{
    return mReceivedContentLength.load();
}
double QVDownloadHelper::totalContentLength() const
{
    return mExpectedContentLength.load();
}

void QVDownloadHelper::setProgress(double value)
{
    // Both counters get the same value: 1.0 makes the ratio 1, and 0 reads as no progress. After
    // the end the two length getters therefore give 1.0 and not a byte count.
    mExpectedContentLength = value;
    mReceivedContentLength = value;
    mProgressComplete = value >= 1.0;
}

QString QVDownloadHelper::destinationPath() const
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    return mDestPath;
}

bool QVDownloadHelper::isPaused() const
{
    // mPhase is atomic, so this does not wait for the lock, which may be held during a delegate
    // call.
    return mPhase.load() == Phase::Paused;
}

std::shared_ptr<QVDownloadHelperDelegate> QVDownloadHelper::delegate() const
{
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    return mDelegate;
}

void QVDownloadHelper::dropDelegate()
{
    // The transfer goes on without a listener: the file is still put in place, or a failure still
    // cleans up, but nobody is told.
    std::lock_guard<std::recursive_mutex> guard(mCriticalRegion);
    mDelegate.reset();
}
