#include "export/QVVideoExporter.h"

#include "core/QVExternalTool.h"
#include "core/QVPartFileRecord.h"
#include "platform/Localization.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

// ffmpeg ends its file on a stop signal; a moment is enough before it is killed.
constexpr int kStopGraceMs = 1000;

QString text(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

} // namespace

QVVideoExporter::QVVideoExporter(QObject* parent)
    : QObject(parent)
{
}

QVVideoExporter::~QVVideoExporter()
{
    abandon();
}

bool QVVideoExporter::start(const QString& sourcePath, const QString& targetPath, const QVVideoExportFormat& format)
{
    if (mRunning)
        return false;
    mRunning = true;
    mCancelled = false;
    mProgressLine.clear();
    mTargetPath = targetPath;
    mTemporaryPath.clear();
    mDurationSeconds = 0.0;

    const QString program = QVExternalTool::ffmpegPath();
    if (program.isEmpty()) {
        finishLater(kFailed, {}, text("Export_Encoder_Missing"));
        return true;
    }
    if (!QFileInfo(sourcePath).isFile()) {
        finishLater(kFailed, {}, text("Export_Source_Missing").arg(sourcePath));
        return true;
    }
    // The length only measures the progress: the export starts at once and the answer comes when it comes.
    mProbe = QVExternalTool::probeLater(
        sourcePath, this,
        [this](const std::optional<QVExternalTool::MediaInfo>& info) {
            if (info && info->duration)
                mDurationSeconds = *info->duration;
        },
        kProbeTimeoutMs);
    // Recorded before ffmpeg makes it: the next start removes it if this run is killed meanwhile.
    mTemporaryPath = QVPartFileRecord::partFilePath(targetPath);
    QVPartFileRecord::sharedPartFileRecord().add(mTemporaryPath);

    mEncoder = new QVExternalTool::Job(this);
    connect(mEncoder, &QVExternalTool::Job::outputReceived, this, &QVVideoExporter::readProgress);
    connect(mEncoder, &QVExternalTool::Job::finished, this, &QVVideoExporter::encoderEnded);
    QVExternalTool::Options options;
    options.timeoutMs = 0; // a long film takes long; the watchdog catches one that hangs
    options.stallMs = mStallMs;
    options.keepOutput = false;
    options.stopGraceMs = kStopGraceMs;
    mEncoder->start(program, format.ffmpegArguments(sourcePath, mTemporaryPath), options);
    return true;
}

void QVVideoExporter::cancel()
{
    if (!mRunning || mCancelled)
        return;
    mCancelled = true;
    if (mEncoder)
        mEncoder->cancel(); // the end arrives through encoderEnded
    else if (mProbe)
        mProbe->cancel(); // the written copy was being read back: its answer ends the export
}

void QVVideoExporter::abandon()
{
    dropJobs();
    removeTemporaryFile();
    mRunning = false;
}

void QVVideoExporter::dropJobs()
{
    // Deleting a job kills its program and waits for it.
    for (QPointer<QVExternalTool::Job>* job : { &mEncoder, &mProbe }) {
        if (*job) {
            (*job)->disconnect(this);
            delete job->data();
        }
    }
}

void QVVideoExporter::readProgress(const QByteArray& data)
{
    mProgressLine += data;
    qsizetype end = 0;
    while ((end = mProgressLine.indexOf('\n')) >= 0) {
        const QByteArray line = mProgressLine.left(end).trimmed();
        mProgressLine.remove(0, end + 1);
        if (line == "progress=end") {
            Q_EMIT progressChanged(1.0);
        } else if (line.startsWith("out_time_us=") && mDurationSeconds > 0.0) {
            bool ok = false;
            const qint64 microseconds = line.mid(12).toLongLong(&ok);
            if (ok)
                Q_EMIT progressChanged(std::clamp(microseconds / 1e6 / mDurationSeconds, 0.0, 1.0));
        }
    }
}

QString QVVideoExporter::failureReason(const QVExternalTool::RunResult& result) const
{
    if (result.stalled)
        return text("Export_Stalled");
    if (!result.started)
        return text("Export_Encoder_Missing") + QLatin1Char(' ') + result.errorText;
    // ffmpeg's last complaint names the cause ("No space left on device", "Invalid data found ..."); its
    // "[muxer @ 0x...]" prefix says nothing to a person.
    const QList<QByteArray> lines = result.standardError.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        QString reason = QString::fromUtf8(*line).trimmed();
        reason.remove(QRegularExpression(QStringLiteral("^\\[[^\\]]*@ 0x[0-9a-fA-F]+\\]\\s*")));
        if (!reason.isEmpty())
            return reason;
    }
    return result.exitCode == 0 ? text("Export_Unreadable") : text("Export_Encoder_Failed").arg(result.exitCode);
}

void QVVideoExporter::encoderEnded(const QVExternalTool::RunResult& result)
{
    if (mEncoder)
        mEncoder->deleteLater();
    mEncoder = nullptr;
    if (mProbe && mProbe->isRunning())
        mProbe->cancel(); // the length is of no more use
    if (mCancelled) {
        removeTemporaryFile();
        finishLater(kCancelled, {}, {});
        return;
    }
    // ffmpeg may end with success although its last writes failed (a full disk while writing the index), so
    // its complaints about writing are believed, and the movie must read back.
    const bool complaints
        = result.standardError.contains("Error writing trailer") || result.standardError.contains("Error closing file");
    if (!result.ok() || complaints) {
        const QString reason = failureReason(result);
        removeTemporaryFile();
        finishLater(kFailed, {}, reason);
        return;
    }
    mProbe = QVExternalTool::probeLater(
        mTemporaryPath, this,
        [this](const std::optional<QVExternalTool::MediaInfo>& written) { checkWritten(written); }, kProbeTimeoutMs);
}

void QVVideoExporter::checkWritten(const std::optional<QVExternalTool::MediaInfo>& written)
{
    mProbe = nullptr;
    if (mCancelled) {
        removeTemporaryFile();
        finishLater(kCancelled, {}, {});
        return;
    }
    if (!written || !written->hasVideo) {
        removeTemporaryFile();
        finishLater(kFailed, {}, text("Export_Unreadable"));
        return;
    }
    // QFile::rename never replaces an existing file: one that appeared meanwhile is kept as it is.
    QFile moved(mTemporaryPath);
    if (!moved.rename(mTargetPath)) {
        const QString reason = QFileInfo::exists(mTargetPath)
            ? text("Export_Target_Exists").arg(QFileInfo(mTargetPath).fileName())
            : moved.errorString();
        removeTemporaryFile();
        finishLater(kFailed, {}, reason);
        return;
    }
    QVPartFileRecord::sharedPartFileRecord().remove(mTemporaryPath);
    mTemporaryPath.clear();
    finishLater(kExported, mTargetPath, {});
}

void QVVideoExporter::finishLater(int outcome, const QString& path, const QString& reason)
{
    // Always after the caller's turn: the one who started sees the end the same way whatever happened.
    QTimer::singleShot(0, this, [this, outcome, path, reason] {
        if (!mRunning)
            return; // abandoned meanwhile
        mRunning = false;
        Q_EMIT finished(mCancelled && outcome != kExported ? kCancelled : outcome, path, reason);
    });
}

void QVVideoExporter::removeTemporaryFile()
{
    if (!mTemporaryPath.isEmpty()) {
        QFile::remove(mTemporaryPath);
        QVPartFileRecord::sharedPartFileRecord().remove(mTemporaryPath);
    }
    mTemporaryPath.clear();
}
