#include "export/QVXorrisoBackend.h"

#include "export/QVDriveMonitor.h"

#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>

namespace {

// A probe reads the drive's table of contents: a slow drive may take a while, never minutes.
constexpr int kProbeTimeoutMs = 60000;
constexpr int kEjectTimeoutMs = 60000;
// What xorriso says is kept only up to this much (a burn names every file it adds).
constexpr qsizetype kMaxKeptOutput = 256 * 1024;

QMutex gPathLock;
QString gXorrisoPath; // guarded by gPathLock; empty: the installed one

QString installedXorriso()
{
    for (const char* folder : { "/usr/bin", "/usr/local/bin", "/bin" }) {
        const QFileInfo candidate(QString::fromLatin1(folder) + QStringLiteral("/xorriso"));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.filePath();
    }
    return {};
}

bool isImageFile(const QVBurnDevice& device)
{
    return device.name.startsWith(QStringLiteral("stdio:"));
}

// The words that keep xorriso from reading any name as a pattern or an option, and stop it at the first failure.
QStringList safetyArguments()
{
    return { QStringLiteral("-abort_on"), QStringLiteral("FAILURE"), QStringLiteral("-disk_pattern"),
        QStringLiteral("off"), QStringLiteral("-iso_rr_pattern"), QStringLiteral("off") };
}

// The last failure xorriso reported, for the user; a general text when it said none.
QString failureText(const QString& output)
{
    static const QRegularExpression failure(
        QStringLiteral("^xorriso : (?:FAILURE|SORRY|FATAL) : (.*)$"), QRegularExpression::MultilineOption);
    QString text;
    QRegularExpressionMatchIterator it = failure.globalMatch(output);
    while (it.hasNext())
        text = it.next().captured(1).trimmed();
    return text.isEmpty() ? QStringLiteral("The disc could not be written.") : text;
}

} // namespace

QVXorrisoBackend::QVXorrisoBackend(QObject* parent)
    : QVBurnBackend(parent)
{
}

QVXorrisoBackend::~QVXorrisoBackend()
{
    if (mBurnProcess) {
        mBurnProcess->disconnect(this);
        mBurnProcess->kill();
        mBurnProcess->waitForFinished(5000);
    }
}

QString QVXorrisoBackend::xorrisoPath()
{
    QMutexLocker locker(&gPathLock);
    return gXorrisoPath.isEmpty() ? installedXorriso() : gXorrisoPath;
}

void QVXorrisoBackend::setXorrisoPath(const QString& path)
{
    QMutexLocker locker(&gPathLock);
    gXorrisoPath = path;
}

void QVXorrisoBackend::startWatchingDevices()
{
    if (mDriveMonitor)
        return;
    mDriveMonitor = new QVDriveMonitor(this);
    connect(mDriveMonitor, &QVDriveMonitor::driveAppeared, this,
        [this](const QVBurnDevice& device) { Q_EMIT deviceAppeared(device); });
    connect(mDriveMonitor, &QVDriveMonitor::mediaChanged, this,
        [this](const QVBurnDevice& device) { probeDevice(device); });
    mDriveMonitor->start();
}

void QVXorrisoBackend::addDevice(const QVBurnDevice& device)
{
    Q_EMIT deviceAppeared(device);
}

void QVXorrisoBackend::setImageFilesCountAsRewritable(bool rewritable, std::uint64_t freeBlocks)
{
    mImageFilesRewritable = rewritable;
    mImageFreeBlocks = freeBlocks;
}

void QVXorrisoBackend::probeDevice(const QVBurnDevice& device)
{
    const QString program = xorrisoPath();
    if (program.isEmpty() || !device.isValid() || mBurnProcess) {
        // Without xorriso no disc can be used; while burning the drive is busy and its state is known.
        if (!mBurnProcess)
            Q_EMIT deviceStatusChanged(device, {});
        return;
    }
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto* watchdog = new QTimer(process);
    watchdog->setSingleShot(true);
    connect(watchdog, &QTimer::timeout, process, [process] { process->kill(); });
    connect(process, &QProcess::finished, this, [this, process, device](int exitCode, QProcess::ExitStatus exitStatus) {
        const QString output = QString::fromUtf8(process->readAll());
        process->deleteLater();
        QVBurnMediaStatus status;
        if (exitStatus == QProcess::NormalExit && exitCode == 0)
            status = parseMediaStatus(output);
        if (isImageFile(device) && status.state == QVBurnMediaStatus::kMediaPresent) {
            status.rewritable = mImageFilesRewritable;
            if (mImageFreeBlocks > 0)
                status.freeBlocks = mImageFreeBlocks;
        }
        Q_EMIT deviceStatusChanged(device, status);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, device](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        Q_EMIT deviceStatusChanged(device, {});
    });
    process->start(program,
        safetyArguments()
            + QStringList {
                QStringLiteral("-outdev"), device.name, QStringLiteral("-toc"), QStringLiteral("-tell_media_space") });
    watchdog->start(kProbeTimeoutMs);
}

bool QVXorrisoBackend::burn(const QVBurnDevice& device, const QString& volumeLabel, const QList<QVBurnFile>& files)
{
    const QString program = xorrisoPath();
    if (program.isEmpty() || !device.isValid() || files.isEmpty() || mBurnProcess)
        return false;
    QStringList arguments = safetyArguments();
    arguments << QStringLiteral("-outdev") << device.name << QStringLiteral("-volid") << volumeLabel
              << QStringLiteral("-joliet") << QStringLiteral("on");
    for (const QVBurnFile& file : files)
        arguments << QStringLiteral("-map") << file.sourcePath << file.discPath;
    arguments << QStringLiteral("-commit");

    mBurnOutput.clear();
    mCancelled = false;
    mBurnProcess = new QProcess(this);
    mBurnProcess->setProcessChannelMode(QProcess::MergedChannels);
    mBurnProcess->setStandardInputFile(QProcess::nullDevice());
    connect(mBurnProcess, &QProcess::readyRead, this, [this] {
        while (mBurnProcess && mBurnProcess->canReadLine()) {
            const QString line = QString::fromUtf8(mBurnProcess->readLine());
            if (mBurnOutput.size() < kMaxKeptOutput)
                mBurnOutput += line;
            if (const std::optional<QVBurnProgress> progress = parseProgressLine(line))
                Q_EMIT burnProgress(*progress);
        }
    });
    connect(mBurnProcess, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
        QProcess* process = mBurnProcess;
        mBurnProcess = nullptr;
        mBurnOutput += QString::fromUtf8(process->readAll());
        process->deleteLater();
        QVBurnProgress end;
        if (mCancelled) {
            end = { QVBurnProgress::kFailed, -1.0, QStringLiteral("cancelled") };
        } else if (exitStatus == QProcess::NormalExit && exitCode == 0) {
            end = { QVBurnProgress::kDone, 1.0, {} };
        } else {
            end = { QVBurnProgress::kFailed, -1.0, failureText(mBurnOutput) };
        }
        Q_EMIT burnProgress(end);
    });
    connect(mBurnProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || !mBurnProcess)
            return;
        mBurnProcess->deleteLater();
        mBurnProcess = nullptr;
        Q_EMIT burnProgress({ QVBurnProgress::kFailed, -1.0, QStringLiteral("xorriso could not be started.") });
    });
    mBurnProcess->start(program, arguments);
    // Sent once the burn has been started, so that the caller has taken note of it first.
    QTimer::singleShot(0, this, [this] {
        if (mBurnProcess)
            Q_EMIT burnProgress({ QVBurnProgress::kPreparing, -1.0, {} });
    });
    return true;
}

void QVXorrisoBackend::cancelBurn()
{
    if (!mBurnProcess || mBurnProcess->processId() <= 0)
        return;
    mCancelled = true;
    // An interrupt lets xorriso end the session it writes; the end arrives through finished.
    ::kill(static_cast<pid_t>(mBurnProcess->processId()), SIGINT);
}

void QVXorrisoBackend::ejectOrCloseTray(const QVBurnDevice& device)
{
    const QString program = xorrisoPath();
    if (program.isEmpty() || !device.isValid() || isImageFile(device) || mBurnProcess)
        return;
    auto* process = new QProcess(this);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto* watchdog = new QTimer(process);
    watchdog->setSingleShot(true);
    connect(watchdog, &QTimer::timeout, process, [process] { process->kill(); });
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    // An open tray reports no medium: loading closes it; otherwise the disc comes out.
    const bool trayOpen = mDriveMonitor && mDriveMonitor->isTrayOpen(device);
    process->start(program,
        safetyArguments()
            + QStringList { QStringLiteral("-outdev"), device.name,
                trayOpen ? QStringLiteral("-load") : QStringLiteral("-eject"),
                trayOpen ? QStringLiteral("auto") : QStringLiteral("all") });
    watchdog->start(kEjectTimeoutMs);
}

QVBurnMediaStatus QVXorrisoBackend::parseMediaStatus(const QString& output)
{
    QVBurnMediaStatus status;
    QString current;
    QString state;
    std::optional<std::uint64_t> space;
    const QStringList lines = output.split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("Media current:")))
            current = line.mid(14).trimmed();
        else if (line.startsWith(QStringLiteral("Media status :")))
            state = line.mid(14).trimmed();
        else if (line.startsWith(QStringLiteral("Media space  :"))) {
            QString value = line.mid(14).trimmed();
            if (value.endsWith(u's'))
                value.chop(1);
            bool ok = false;
            const qulonglong blocks = value.toULongLong(&ok);
            if (ok)
                space = blocks;
        }
    }
    if (current.isEmpty() || current.contains(QStringLiteral("is not present"))
        || state.contains(QStringLiteral("is not present")))
        return status;
    status.state = QVBurnMediaStatus::kMediaPresent;
    status.rewritable = current.startsWith(QStringLiteral("CD-RW")) || current.startsWith(QStringLiteral("DVD-RW"));
    status.blank = state.contains(QStringLiteral("is blank"));
    status.freeBlocks = space.value_or(0);
    return status;
}

std::optional<QVBurnProgress> QVXorrisoBackend::parseProgressLine(const QString& line)
{
    static const QRegularExpression writing(
        QStringLiteral(R"(^xorriso : UPDATE : Writing:\s+\d+s\s+([0-9]+(?:\.[0-9]+)?)%)"));
    const QRegularExpressionMatch match = writing.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double percent = match.captured(1).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return QVBurnProgress { QVBurnProgress::kWriting, std::clamp(percent / 100.0, 0.0, 1.0), {} };
}
