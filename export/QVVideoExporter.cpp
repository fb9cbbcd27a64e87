#include "export/QVVideoExporter.h"

#include "core/QVExternalTool.h"
#include "export/QVExportTarget.h"
#include "platform/Localization.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr qsizetype kErrorsKept = 4096;
constexpr int kAbandonWaitMs = 5000;

QString text(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

} // namespace

QVVideoExporter::QVVideoExporter(QObject* parent)
    : QObject(parent)
{
    mWatchdog.setSingleShot(true);
    connect(&mWatchdog, &QTimer::timeout, this, [this] {
        if (mProcess && mProcess->state() != QProcess::NotRunning) {
            mStalled = true;
            mProcess->kill();
        }
    });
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
    mStalled = false;
    mErrors.clear();
    mProgressLine.clear();
    mTargetPath = targetPath;
    mTemporaryPath.clear();

    const QString program = QVExternalTool::ffmpegPath();
    if (program.isEmpty()) {
        finishLater(kFailed, {}, text("Export_Encoder_Missing"));
        return true;
    }
    if (!QFileInfo(sourcePath).isFile()) {
        finishLater(kFailed, {}, text("Export_Source_Missing").arg(sourcePath));
        return true;
    }
    mDurationSeconds = QVExternalTool::duration(sourcePath, kProbeTimeoutMs).value_or(0.0);
    mTemporaryPath = QVExportTarget::temporaryPath(targetPath);

    mProcess = new QProcess(this);
    mProcess->setProgram(program);
    mProcess->setArguments(format.ffmpegArguments(sourcePath, mTemporaryPath));
    mProcess->setStandardInputFile(QProcess::nullDevice());
    connect(mProcess, &QProcess::readyReadStandardOutput, this, &QVVideoExporter::readProgress);
    connect(mProcess, &QProcess::readyReadStandardError, this, &QVVideoExporter::readErrors);
    connect(mProcess, &QProcess::finished, this, &QVVideoExporter::processEnded);
    connect(mProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            processFailedToStart();
    });
    mWatchdog.start(mStallMs);
    mProcess->start();
    return true;
}

void QVVideoExporter::cancel()
{
    if (!mRunning || mCancelled)
        return;
    mCancelled = true;
    if (mProcess && mProcess->state() != QProcess::NotRunning)
        mProcess->kill(); // the end arrives through processEnded
}

void QVVideoExporter::abandon()
{
    mWatchdog.stop();
    if (mProcess) {
        mProcess->disconnect(this);
        if (mProcess->state() != QProcess::NotRunning) {
            mProcess->kill();
            mProcess->waitForFinished(kAbandonWaitMs);
        }
        delete mProcess;
    }
    removeTemporaryFile();
    mRunning = false;
}

void QVVideoExporter::readProgress()
{
    mWatchdog.start(mStallMs);
    mProgressLine += mProcess->readAllStandardOutput();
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

void QVVideoExporter::readErrors()
{
    mWatchdog.start(mStallMs);
    mErrors += mProcess->readAllStandardError();
    if (mErrors.size() > kErrorsKept)
        mErrors = mErrors.right(kErrorsKept);
}

QString QVVideoExporter::failureReason(int exitCode) const
{
    if (mStalled)
        return text("Export_Stalled");
    // ffmpeg's last complaint names the cause ("No space left on device", "Invalid data found ..."); its
    // "[muxer @ 0x...]" prefix says nothing to a person.
    const QList<QByteArray> lines = mErrors.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        QString reason = QString::fromUtf8(*line).trimmed();
        reason.remove(QRegularExpression(QStringLiteral("^\\[[^\\]]*@ 0x[0-9a-fA-F]+\\]\\s*")));
        if (!reason.isEmpty())
            return reason;
    }
    return exitCode == 0 ? text("Export_Unreadable") : text("Export_Encoder_Failed").arg(exitCode);
}

void QVVideoExporter::processEnded(int exitCode, QProcess::ExitStatus status)
{
    mWatchdog.stop();
    readErrors();
    if (mProcess)
        mProcess->deleteLater();
    if (mCancelled) {
        removeTemporaryFile();
        finishLater(kCancelled, {}, {});
        return;
    }
    if (mStalled || status != QProcess::NormalExit || exitCode != 0 || !isCompleteMovie()) {
        const QString reason = failureReason(exitCode);
        removeTemporaryFile();
        finishLater(kFailed, {}, reason);
        return;
    }
    // QFile::rename never replaces an existing file: one that appeared meanwhile is kept as it is.
    QFile written(mTemporaryPath);
    if (!written.rename(mTargetPath)) {
        const QString reason = QFileInfo::exists(mTargetPath)
            ? text("Export_Target_Exists").arg(QFileInfo(mTargetPath).fileName())
            : written.errorString();
        removeTemporaryFile();
        finishLater(kFailed, {}, reason);
        return;
    }
    mTemporaryPath.clear();
    finishLater(kExported, mTargetPath, {});
}

bool QVVideoExporter::isCompleteMovie() const
{
    // ffmpeg may end with success although its last writes failed (a full disk while writing the index), so
    // its complaints about writing are believed, and the movie must read back.
    if (mErrors.contains("Error writing trailer") || mErrors.contains("Error closing file"))
        return false;
    const auto written = QVExternalTool::probe(mTemporaryPath, kProbeTimeoutMs);
    return written && written->hasVideo;
}

void QVVideoExporter::processFailedToStart()
{
    mWatchdog.stop();
    const QString reason = mProcess ? mProcess->errorString() : QString();
    if (mProcess)
        mProcess->deleteLater();
    removeTemporaryFile();
    finishLater(kFailed, {}, text("Export_Encoder_Missing") + QLatin1Char(' ') + reason);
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
    if (!mTemporaryPath.isEmpty())
        QFile::remove(mTemporaryPath);
    mTemporaryPath.clear();
}
