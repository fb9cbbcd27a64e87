#include "slideshow/QVSlideshowCreator.h"

#include "core/QVExternalTool.h"
#include "core/QVPartFileRecord.h"
#include "slideshow/QVImageLayer.h"
#include "slideshow/QVTransitionHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QThread>

#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcCreator, "quorvel.slideshow.export", QtInfoMsg)

// Frame data queued for ffmpeg beyond this is waited for, so memory stays bounded whatever the movie's length.
constexpr qint64 kMaxPendingBytes = qint64(8) * 1024 * 1024;
// How often a wait for ffmpeg looks at the cancel flag.
constexpr int kWaitSliceMs = 100;
constexpr qsizetype kErrorTextKeep = 2048;

QByteArray rawFrame(const QImage& frame)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    const qsizetype lineBytes = qsizetype(rgb.width()) * 3;
    QByteArray data;
    data.reserve(lineBytes * rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        data.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), lineBytes);
    return data;
}

bool transitionFollows(int index, int photoCount, const QList<int>& transitions)
{
    return index + 1 < photoCount && index < transitions.size()
        && QVTransitionHelper::isValidTransition(transitions.at(index));
}

} // namespace

struct QVSlideshowCreator::Job {
    QStringList images;
    QList<int> transitions;
    QString path;
    QString audioFilePath;
    float delay = kDefaultDelay;
    int watchdogMs = kDefaultWatchdogMs;
    std::shared_ptr<std::atomic_bool> cancelled;
};

QVSlideshowCreator::QVSlideshowCreator(QObject* parent)
    : QObject(parent)
    , mCancelled(std::make_shared<std::atomic_bool>(false))
{
}

QVSlideshowCreator::~QVSlideshowCreator()
{
    if (mThread) {
        mCancelled->store(true);
        mThread->wait();
    }
}

int QVSlideshowCreator::stillFrames(float delay)
{
    // The slide duration is kept in tenths of a second: trunc(delay * 10) / 10 s.
    const int tenths = std::isfinite(delay) ? std::max(0, static_cast<int>(delay * 10.0f)) : 0;
    return tenths * kFramesPerSecond / 10;
}

int QVSlideshowCreator::totalFrames(int photoCount, const QList<int>& transitions, float delay)
{
    int frames = photoCount * stillFrames(delay);
    for (int i = 0; i < photoCount; ++i) {
        if (transitionFollows(i, photoCount, transitions))
            frames += kTransitionFrames;
    }
    return frames;
}

bool QVSlideshowCreator::createMovieAt(const QString& path)
{
    const auto refuse = [this](const QString& why) {
        QMetaObject::invokeMethod(
            this, [this, why] { Q_EMIT finished(false, why); }, Qt::QueuedConnection);
        return false;
    };
    if (mThread)
        return refuse(tr("This export has already been started."));
    if (mImages.isEmpty())
        return refuse(tr("The slideshow has no photos to export."));

    mPath = path;
    auto job = std::make_shared<Job>();
    job->images = mImages;
    job->transitions = mTransitions;
    job->path = QFileInfo(path).absoluteFilePath();
    job->audioFilePath = mAudioFilePath;
    job->delay = mDelay;
    job->watchdogMs = mWatchdogMs;
    job->cancelled = mCancelled;
    mThread = QThread::create([job, this] { run(job, this); });
    mThread->setParent(this);
    mThread->start();
    return true;
}

void QVSlideshowCreator::cancel()
{
    mCancelled->store(true);
}

bool QVSlideshowCreator::isRunning() const
{
    return mThread && mThread->isRunning();
}

// The export thread. Reaches the creator only by posting to it; the creator outlives this function. finished is
// posted only after writeMovie has returned, when its temporary file is gone.
void QVSlideshowCreator::run(const std::shared_ptr<Job>& job, QVSlideshowCreator* creator)
{
    const std::pair<bool, QString> result = writeMovie(*job, [creator](int percent) {
        QMetaObject::invokeMethod(
            creator, [creator, percent] { Q_EMIT creator->progress(percent); }, Qt::QueuedConnection);
    });
    const bool ok = result.first;
    const QString text = result.second;
    if (!ok)
        qCWarning(lcCreator).noquote() << "slideshow export to" << job->path << "failed:" << text;
    QMetaObject::invokeMethod(
        creator, [creator, ok, text] { Q_EMIT creator->finished(ok, text); }, Qt::QueuedConnection);
}

std::pair<bool, QString> QVSlideshowCreator::writeMovie(const Job& job, const std::function<void(int)>& progress)
{
    const auto finish = [](bool ok, const QString& text) { return std::make_pair(ok, text); };
    const QString cancelledText = tr("The export was cancelled.");

    const QString ffmpegPath = QVExternalTool::ffmpegPath();
    if (ffmpegPath.isEmpty())
        return finish(false, tr("The movie cannot be made because ffmpeg is not installed."));

    const QFileInfo destination(job.path);
    // Recorded before it exists, so that a kill at any moment leaves nothing the next start does not remove.
    QVPartFileRecord& record = QVPartFileRecord::sharedPartFileRecord();
    const QString partPath = QVPartFileRecord::partFilePath(job.path);
    record.add(partPath);
    bool created = false;
    bool moved = false;
    const auto partGone = qScopeGuard([&] {
        if (created && !moved)
            QFile::remove(partPath);
        record.remove(partPath);
    });
    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return finish(false,
            tr("The movie cannot be written in the folder \"%1\": %2")
                .arg(QDir::toNativeSeparators(destination.absolutePath()), part.errorString()));
    }
    created = true;
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner); // the user's alone until it is whole
    part.close();

    // Music without a sound track, or that cannot be read, leaves the movie silent.
    bool withMusic = false;
    if (!job.audioFilePath.isEmpty()) {
        const auto info = QVExternalTool::probe(job.audioFilePath, job.watchdogMs);
        withMusic = info && info->hasAudio && info->duration.value_or(0.0) > 0.0;
        if (!withMusic)
            qCInfo(lcCreator).noquote() << "no sound in" << job.audioFilePath << "; the movie stays silent";
    }

    const int photoCount = static_cast<int>(job.images.size());
    const int frames = totalFrames(photoCount, job.transitions, job.delay);
    const QString seconds = QString::number(double(frames) / kFramesPerSecond, 'f', 3);
    QStringList arguments { QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-nostats"),
        QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
        QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-s"),
        QStringLiteral("%1x%2").arg(kFrameWidth).arg(kFrameHeight), QStringLiteral("-r"),
        QString::number(kFramesPerSecond), QStringLiteral("-i"), QStringLiteral("pipe:0") };
    if (withMusic) {
        arguments << QStringLiteral("-stream_loop") << QStringLiteral("-1") << QStringLiteral("-i")
                  << QVExternalTool::fileArgument(job.audioFilePath);
    }
    arguments << QStringLiteral("-map") << QStringLiteral("0:v:0");
    if (withMusic)
        arguments << QStringLiteral("-map") << QStringLiteral("1:a:0");
    arguments << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-q:v") << QStringLiteral("2")
              << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (withMusic)
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                  << QStringLiteral("192k");
    arguments << QStringLiteral("-t") << seconds << QStringLiteral("-f") << QStringLiteral("mov")
              << QVExternalTool::fileArgument(partPath);

    // The export thread owns this wait: the runner's waiting form, with the stall watchdog fed by ffmpeg taking
    // frames and by the movie file growing.
    QVExternalTool::Job ffmpeg;
    QVExternalTool::Options options;
    options.timeoutMs = 0;
    options.stallMs = job.watchdogMs;
    options.watchedFile = partPath;
    options.feedInput = true;
    options.keepOutput = false;
    options.stopGraceMs = 0;
    ffmpeg.start(ffmpegPath, arguments, options);

    enum class Wait { Done, Cancelled, Exited };
    // Waits in short slices until `done`, watching the cancel flag and ffmpeg's end (the runner ends a stalled
    // ffmpeg, which shows here as its end).
    const auto waitUntil = [&](auto done) {
        while (!done()) {
            if (job.cancelled->load())
                return Wait::Cancelled;
            if (!ffmpeg.isRunning())
                return Wait::Exited;
            if (ffmpeg.bytesToWrite() > 0)
                ffmpeg.waitForBytesWritten(kWaitSliceMs);
            else
                ffmpeg.waitForFinished(kWaitSliceMs);
        }
        return Wait::Done;
    };
    const auto fail = [&](Wait why) {
        ffmpeg.cancel();
        ffmpeg.waitForFinished(-1);
        if (why == Wait::Cancelled)
            return finish(false, cancelledText);
        const QVExternalTool::RunResult& result = ffmpeg.result();
        if (!result.started)
            return finish(false, tr("The movie encoder could not be started: %1").arg(result.errorText));
        if (result.stalled)
            return finish(false, tr("The movie encoder stopped responding and was stopped."));
        const QString output = QString::fromUtf8(result.standardError.right(kErrorTextKeep)).trimmed();
        if (output.isEmpty())
            return finish(false, tr("The movie encoder stopped with status %1.").arg(result.exitCode));
        return finish(false, tr("The movie encoder failed: %1").arg(output));
    };
    const auto write = [&](const QByteArray& frame) {
        // A program that ended before the movie is whole has failed, whatever its status.
        if (!ffmpeg.isRunning())
            return job.cancelled->load() ? Wait::Cancelled : Wait::Exited;
        ffmpeg.write(frame);
        return waitUntil([&] { return ffmpeg.bytesToWrite() <= kMaxPendingBytes; });
    };

    // Each photo's layer is made once: it serves first as the target of the transition into it, then as the
    // still.
    const QSize frameSize(kFrameWidth, kFrameHeight);
    QVTransitionHelper transition(frameSize);
    std::optional<QVImageLayer> current;
    std::optional<QVImageLayer> next;
    const int still = stillFrames(job.delay);
    for (int i = 0; i < photoCount; ++i) {
        if (!current)
            current.emplace(job.images.at(i), frameSize);
        if (!next && i + 1 < photoCount)
            next.emplace(job.images.at(i + 1), frameSize);

        const QByteArray stillFrame = rawFrame(current->layerImage());
        for (int k = 0; k < still; ++k) {
            if (const Wait w = write(stillFrame); w != Wait::Done)
                return fail(w);
        }
        if (transitionFollows(i, photoCount, job.transitions)) {
            transition.startTransition(job.transitions.at(i), current->layerImage(), next->layerImage());
            for (int k = 0; k < kTransitionFrames; ++k) {
                const float t = float(k) / float(kTransitionFrames);
                if (const Wait w = write(rawFrame(transition.transitionImageAtTime(t))); w != Wait::Done)
                    return fail(w);
            }
            transition.stopTransition();
        }
        current = std::exchange(next, std::nullopt);

        progress((100 * i + 100) / photoCount);
    }

    ffmpeg.closeInput();
    if (const Wait w = waitUntil([&] { return !ffmpeg.isRunning(); }); w != Wait::Done)
        return fail(w);
    if (!ffmpeg.result().ok())
        return fail(Wait::Exited);

    // A movie is an ordinary document: readable by others like any file the user saves.
    QFile::setPermissions(
        partPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    std::error_code error;
    // Replaces a file of that name in one step: the user chose to replace it in the save panel.
    std::filesystem::rename(
        QFile::encodeName(partPath).toStdString(), QFile::encodeName(job.path).toStdString(), error);
    if (error) {
        return finish(false,
            tr("The finished movie cannot be moved to \"%1\": %2")
                .arg(QDir::toNativeSeparators(job.path), QString::fromStdString(error.message())));
    }
    moved = true;
    return finish(true, QString());
}
