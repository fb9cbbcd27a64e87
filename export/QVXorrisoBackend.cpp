#include "export/QVXorrisoBackend.h"

#include "export/QVDriveMonitor.h"

#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <utility>

namespace {

// A probe reads the drive's table of contents: a slow drive may take a while, never minutes.
constexpr int kProbeTimeoutMs = 60000;
constexpr int kEjectTimeoutMs = 60000;
// What xorriso says is kept only up to this much (a burn names every file it adds).
constexpr qsizetype kMaxKeptOutput = qsizetype(256) * 1024;
// xorriso reports once a second while it writes; minutes of silence mean the drive hangs.
constexpr int kBurnStallMs = 300000;
// After the interrupt, xorriso closes the session; then it is killed.
constexpr int kBurnStopGraceMs = 30000;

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

// The words that make xorriso's output machine-readable (every line tagged with its channel), keep it from
// reading any name as a pattern or an option, and stop it at the first failure.
QStringList safetyArguments()
{
    return { QStringLiteral("-pkt_output"), QStringLiteral("on"), QStringLiteral("-abort_on"),
        QStringLiteral("FAILURE"), QStringLiteral("-disk_pattern"), QStringLiteral("off"),
        QStringLiteral("-iso_rr_pattern"), QStringLiteral("off") };
}

// The last failure xorriso reported, for the user; a general text when it said none.
QString failureText(const QString& output, const QString& general = QStringLiteral("The disc could not be written."))
{
    static const QRegularExpression failure(QStringLiteral("^xorriso : (?:FAILURE|SORRY|FATAL) : (.*)$"));
    QString text;
    for (const QString& message : QVXorrisoBackend::channelLines(output, QVXorrisoBackend::kInfoChannel)) {
        const QRegularExpressionMatch match = failure.match(message);
        if (match.hasMatch())
            text = match.captured(1).trimmed();
    }
    return text.isEmpty() ? general : text;
}

} // namespace

QVXorrisoBackend::QVXorrisoBackend(QObject* parent)
    : QVBurnBackend(parent)
{
}

QVXorrisoBackend::~QVXorrisoBackend()
{
    // Deleting the job kills a burn still running and waits for it.
    if (mBurnProcess) {
        mBurnProcess->disconnect(this);
        delete mBurnProcess.data();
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
    // A drive unplugged can no longer be written to; plugged in again, it appears again.
    connect(mDriveMonitor, &QVDriveMonitor::driveRemoved, this, [this](const QVBurnDevice& device) {
        QVBurnMediaStatus status;
        status.problem = QStringLiteral("The disc drive was disconnected.");
        Q_EMIT deviceStatusChanged(device, status);
    });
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
    if (mBurnProcess)
        return; // the drive is busy and its state known while burning
    const bool started = runXorriso(
        { QStringLiteral("-outdev"), device.name, QStringLiteral("-toc"), QStringLiteral("-tell_media_space") },
        kProbeTimeoutMs, [this, device](bool ok, const QString& output) {
            QVBurnMediaStatus status = parseMediaStatus(output);
            // A drive xorriso cannot use (no permission, busy, not a drive) says why in xorriso's words.
            if (!ok && !output.contains(QStringLiteral("Media current:")))
                status.problem = failureText(output, QStringLiteral("The disc drive cannot be read."));
            if (isImageFile(device) && status.state == QVBurnMediaStatus::kMediaPresent) {
                status.rewritable = mImageFilesRewritable;
                if (mImageFreeBlocks > 0)
                    status.freeBlocks = mImageFreeBlocks;
            }
            Q_EMIT deviceStatusChanged(device, status);
        });
    // Without xorriso no disc can be used.
    if (!started) {
        QVBurnMediaStatus status;
        status.problem = QStringLiteral("The xorriso program, which writes discs, is not installed.");
        Q_EMIT deviceStatusChanged(device, status);
    }
}

bool QVXorrisoBackend::runXorriso(
    const QStringList& arguments, int timeoutMs, const std::function<void(bool, const QString&)>& done)
{
    const QString program = xorrisoPath();
    if (program.isEmpty() || arguments.size() < 2 || arguments.at(1).isEmpty())
        return false;
    auto* job = new QVExternalTool::Job(this);
    connect(job, &QVExternalTool::Job::finished, this, [job, done](const QVExternalTool::RunResult& result) {
        job->deleteLater();
        done(result.ok(), QString::fromUtf8(result.standardOutput));
    });
    QVExternalTool::Options options;
    options.timeoutMs = timeoutMs;
    options.mergeErrorIntoOutput = true;
    options.outputCap = kMaxKeptOutput;
    options.stopGraceMs = 0;
    job->start(program, safetyArguments() + arguments, options);
    return true;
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
    mBurnLine.clear();
    mCancelled = false;
    mBurnProcess = new QVExternalTool::Job(this);
    connect(mBurnProcess, &QVExternalTool::Job::outputReceived, this,
        [this](const QByteArray& data) { readBurnOutput(data, false); });
    connect(mBurnProcess, &QVExternalTool::Job::finished, this, &QVXorrisoBackend::burnEnded);
    QVExternalTool::Options options;
    options.timeoutMs = 0; // a full DVD on a slow drive takes long; a burn that goes quiet is stopped
    options.stallMs = kBurnStallMs;
    options.mergeErrorIntoOutput = true;
    options.keepOutput = false; // every line is read as it comes
    // An interrupt lets xorriso end the session it writes.
    options.stopSignal = SIGINT;
    options.stopGraceMs = kBurnStopGraceMs;
    mBurnProcess->start(program, arguments, options);
    // Sent once the burn has been started, so that the caller has taken note of it first.
    QTimer::singleShot(0, this, [this] {
        if (mBurnProcess && mBurnProcess->isRunning())
            Q_EMIT burnProgress({ QVBurnProgress::kPreparing, -1.0, {} });
    });
    return true;
}

void QVXorrisoBackend::burnEnded(const QVExternalTool::RunResult& result)
{
    readBurnOutput({}, true);
    if (mBurnProcess)
        mBurnProcess->deleteLater();
    mBurnProcess = nullptr;
    QVBurnProgress end;
    if (!result.started) {
        end = { QVBurnProgress::kFailed, -1.0, QStringLiteral("xorriso could not be started.") };
    } else if (mCancelled) {
        end = { QVBurnProgress::kFailed, -1.0, QStringLiteral("cancelled") };
    } else if (result.ok()) {
        // xorriso reports progress once a second: a short write may end before any report, yet it is whole.
        Q_EMIT burnProgress({ QVBurnProgress::kWriting, 1.0, {} });
        end = { QVBurnProgress::kDone, 1.0, {} };
    } else if (result.stalled) {
        end = { QVBurnProgress::kFailed, -1.0, QStringLiteral("The drive stopped responding.") };
    } else {
        end = { QVBurnProgress::kFailed, -1.0, failureText(mBurnOutput) };
    }
    Q_EMIT burnProgress(end);
}

void QVXorrisoBackend::readBurnOutput(const QByteArray& data, bool toTheEnd)
{
    mBurnLine += data;
    qsizetype end = 0;
    const auto take = [this](const QByteArray& raw) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (mBurnOutput.size() < kMaxKeptOutput)
            mBurnOutput += line + u'\n';
        if (const std::optional<QVBurnProgress> progress = parseProgressLine(line))
            Q_EMIT burnProgress(*progress);
    };
    while ((end = mBurnLine.indexOf('\n')) >= 0) {
        const QByteArray raw = mBurnLine.left(end);
        mBurnLine.remove(0, end + 1);
        take(raw);
    }
    if (toTheEnd && !mBurnLine.isEmpty())
        take(std::exchange(mBurnLine, {}));
}

void QVXorrisoBackend::cancelBurn()
{
    if (!mBurnProcess || !mBurnProcess->isRunning())
        return;
    mCancelled = true;
    // The end arrives through burnEnded.
    mBurnProcess->cancel();
}

void QVXorrisoBackend::ejectOrCloseTray(const QVBurnDevice& device)
{
    if (isImageFile(device) || mBurnProcess)
        return;
    // An open tray reports no medium: loading closes it; otherwise the disc comes out.
    const bool trayOpen = mDriveMonitor && mDriveMonitor->isTrayOpen(device);
    runXorriso({ QStringLiteral("-outdev"), device.name, trayOpen ? QStringLiteral("-load") : QStringLiteral("-eject"),
                   trayOpen ? QStringLiteral("auto") : QStringLiteral("all") },
        kEjectTimeoutMs, [](bool, const QString&) {});
}

QStringList QVXorrisoBackend::channelLines(const QString& output, QChar channel)
{
    // "C:F: payload": the channel, then a number whose bit 0 says whether the line ends here (1) or the next
    // packet goes on with it (0). Anything else (the banner xorriso writes before it reads its arguments) is
    // not a packet.
    QStringList lines;
    QString pending;
    bool continued = false;
    const QStringList packets = output.split(u'\n');
    for (const QString& packet : packets) {
        if (packet.size() < 5 || packet.at(1) != u':' || packet.at(3) != u':' || packet.at(4) != u' '
            || !packet.at(2).isDigit())
            continue;
        if (packet.at(0) != channel)
            continue;
        pending += packet.mid(5);
        continued = (packet.at(2).digitValue() & 1) == 0;
        if (!continued)
            lines.append(std::exchange(pending, {}));
    }
    if (continued)
        lines.append(pending);
    return lines;
}

QVBurnMediaStatus QVXorrisoBackend::parseMediaStatus(const QString& output)
{
    QVBurnMediaStatus status;
    QString current;
    QString state;
    std::optional<std::uint64_t> space;
    // What -toc and -tell_media_space answer comes on the result channel.
    const QStringList lines = channelLines(output, kResultChannel);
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
    // Reports come on the info channel.
    static const QRegularExpression writing(
        QStringLiteral(R"(^I:\d: xorriso : UPDATE : Writing:\s+\d+s\s+([0-9]+(?:\.[0-9]+)?)%)"));
    const QRegularExpressionMatch match = writing.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double percent = match.captured(1).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return QVBurnProgress { QVBurnProgress::kWriting, std::clamp(percent / 100.0, 0.0, 1.0), {} };
}
