/*
 * Starts outside programs through QProcess, holds them to time and output limits, and turns what
 * they print into results, media facts and images. Job is the core: start launches the program,
 * the two readers collect its output, a ticker calls checkLimits, and processEnded completes the
 * result and emits finished. The synchronous run wraps one Job in a wait, and the ffprobe and
 * ffmpeg helpers build on it, except probeLater, which uses a Job directly. The path overrides are
 * shared between threads behind one mutex; a Job has no lock and belongs to its own thread.
 */
#include "core/QVExternalTool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <mutex>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
// The category starts at info level, so the debug lines about failed probes and frames appear only
// when a logging rule turns them on.
Q_LOGGING_CATEGORY(lcTool, "quorvel.externaltool", QtInfoMsg)

std::mutex gPathLock;
QString gFfmpegOverride; // guarded by gPathLock
QString gFfprobeOverride; // guarded by gPathLock
QString gPkexecOverride; // guarded by gPathLock

// Debian installs both programs in /usr/bin; a local build may live in /usr/local/bin. $PATH is not
// consulted, so what runs never depends on the caller's environment.
QString systemProgram(const QString& name)
{
    // Searched in this order, so a copy in /usr/bin wins over one in /usr/local/bin. When no
    // folder has the program the answer is empty, which Job::start turns into "program not
    // installed".
    static const QStringList folders
        = { QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/bin") };
    return QStandardPaths::findExecutable(name, folders);
}

// The blocking waits sleep in slices of this length, so that checkLimits gets its turn between
// them.
constexpr int kWaitSliceMs = 50;
constexpr int kTickMinMs = 20;
constexpr int kTickMaxMs = 250;
// The longest the destructor blocks for a killed program to be reaped.
constexpr int kReapWaitMs = 5000;

// Gives ffmpeg and ffprobe a time with three decimals and never a negative one: for a clip of 2 s
// lastFrame asks for 2.0 - 3.0 and gets "0.000".
QString secondsArgument(double seconds)
{
    // QString::number is locale-independent.
    return QString::number(std::max(0.0, seconds), 'f', 3);
}

std::optional<double> parseSeconds(const QJsonValue& value)
{
    bool ok = false;
    const double seconds = value.isString() ? value.toString().toDouble(&ok) : value.toDouble(-1.0);
    if (value.isDouble())
        ok = true;
    if (!ok || !std::isfinite(seconds) || seconds < 0.0)
        return std::nullopt;
    return seconds;
}

// "30000/1001" or "25/1"; nothing for "0/0" and other texts that give no rate.
std::optional<double> parseRate(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    bool okNumerator = false;
    // A text without a slash has no denominator to parse, so it counts as good from the start and
    // 1 is used: "25" gives 25, "30000/1001" about 29.97.
    bool okDenominator = parts.size() == 1;
    const double numerator = parts.value(0).toDouble(&okNumerator);
    const double denominator = parts.size() == 2 ? parts.at(1).toDouble(&okDenominator) : 1.0;
    // The denominator is tested before the division, so "0/0" stops here.
    if (!okNumerator || !okDenominator || parts.size() > 2 || denominator <= 0.0)
        return std::nullopt;
    const double rate = numerator / denominator;
    if (!std::isfinite(rate) || rate <= 0.0)
        return std::nullopt;
    return rate;
}

} // namespace

namespace QVExternalTool {

// The lock covers only the look at the override. The copy to return is made while it is held, and
// the folder search runs after its release, so disk access does not hold up other threads.
QString ffmpegPath()
{
    {
        std::lock_guard guard(gPathLock);
        if (!gFfmpegOverride.isEmpty())
            return gFfmpegOverride;
    }
    return systemProgram(QStringLiteral("ffmpeg"));
}

QString ffprobePath()
{
    {
        std::lock_guard guard(gPathLock);
        if (!gFfprobeOverride.isEmpty())
            return gFfprobeOverride;
    }
    return systemProgram(QStringLiteral("ffprobe"));
}

void setFfmpegPath(const QString& path)
{
    std::lock_guard guard(gPathLock);
    gFfmpegOverride = path;
}

QString pkexecPath()
{
    {
        std::lock_guard guard(gPathLock);
        if (!gPkexecOverride.isEmpty())
            return gPkexecOverride;
    }
    // Unlike the two lookups above, this does not check that the file exists; a missing launcher
    // shows only when a Job fails to start it.
    return QStringLiteral("/usr/bin/pkexec");
}

void setPkexecPath(const QString& path)
{
    std::lock_guard guard(gPathLock);
    gPkexecOverride = path;
}

void setFfprobePath(const QString& path)
{
    std::lock_guard guard(gPathLock);
    gFfprobeOverride = path;
}

QString fileArgument(const QString& path)
{
    // A relative name is resolved against this process's folder, so it still points to the same
    // file when Options::workingDirectory starts the program elsewhere.
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

// ---- Job

Job::Job(QObject* parent)
    : QObject(parent)
{
    // The ticker fires only while the job's thread runs an event loop; the blocking waits call
    // checkLimits themselves.
    connect(&mTicker, &QTimer::timeout, this, &Job::checkLimits);
}

Job::~Job()
{
    if (!mProcess)
        return;
    // Disconnected first, because the wait below would otherwise deliver the end to processEnded
    // and emit finished from a job being destroyed. A job destroyed while running therefore emits
    // no finished.
    mProcess->disconnect(this);
    if (mRunning) {
        // Nothing is left behind: the whole group goes, and the process is reaped here.
        signalGroup(SIGKILL);
        mProcess->kill();
        mProcess->waitForFinished(kReapWaitMs);
    }
    delete mProcess;
}

void Job::start(const QString& program, const QStringList& arguments, const Options& options)
{
    // mProcess stays set after the end, so a job that has run its program refuses a second start
    // and keeps its first result.
    if (mRunning || mProcess) {
        qCWarning(lcTool) << "a job runs one program once";
        return;
    }
    mProgram = program;
    mOptions = options;
    mResult = {};
    if (program.isEmpty()) {
        mResult.errorText = QStringLiteral("program not installed");
        // Reported through the event queue, so the caller gets finished after start has returned,
        // as with a real run.
        finishLater(mResult);
        return;
    }
    mProcess = new QProcess(this);
    mProcess->setProgram(program);
    mProcess->setArguments(arguments);
    if (!options.workingDirectory.isEmpty())
        mProcess->setWorkingDirectory(options.workingDirectory);
    if (!options.environment.isEmpty()) {
        // Setting an environment replaces the inherited one, so the additions go on top of a full
        // copy; without it the program would lose PATH, HOME and the rest.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it)
            environment.insert(it.key(), it.value());
        mProcess->setProcessEnvironment(environment);
    }
    // A closed input: ffmpeg otherwise reads the terminal for commands and prompts.
    if (!options.feedInput)
        mProcess->setStandardInputFile(QProcess::nullDevice());
    mProcess->setProcessChannelMode(
        options.mergeErrorIntoOutput ? QProcess::MergedChannels : QProcess::SeparateChannels);
    // A group of its own: a stop reaches whatever the program started (a script's cp, a shell's children).
    mProcess->setChildProcessModifier([] { ::setpgid(0, 0); });
    // Connected before the start, since QProcess may report a failure while its start call is
    // still running.
    connect(mProcess, &QProcess::readyReadStandardOutput, this, &Job::readOutput);
    connect(mProcess, &QProcess::readyReadStandardError, this, &Job::readErrors);
    connect(mProcess, &QProcess::finished, this, &Job::processEnded);
    connect(mProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is handled here, because no finished signal follows it. A crash also
        // raises an error, but it still ends in processEnded.
        if (error != QProcess::FailedToStart || !mRunning)
            return;
        mRunning = false;
        mTicker.stop();
        // The failure can arrive after start has returned and set this flag, so it is taken back.
        mResult.started = false;
        mResult.errorText = QStringLiteral("cannot start %1: %2").arg(mProgram, mProcess->errorString());
        finishLater(mResult);
    });
    // Set before the process starts: if the failure handler runs inside that call, it must find
    // mRunning true, and what it clears must not be overwritten afterwards.
    mRunning = true;
    mStopping = false;
    // -1 stands for "no such file", so the first appearance of the watched file already counts as
    // progress.
    mWatchedSize = -1;
    mClock.start();
    mQuiet.start();
    // The tick is a fifth of the shorter limit, held between 20 and 250 ms. A time-out of 10000
    // with a stall limit of 1000 gives 200 ms. An unset limit counts as 250, so a time-out of
    // 10000 alone gives 50 ms.
    const int shortest = std::min(
        options.timeoutMs > 0 ? options.timeoutMs : kTickMaxMs, options.stallMs > 0 ? options.stallMs : kTickMaxMs);
    mTicker.start(std::clamp(shortest / 5, kTickMinMs, kTickMaxMs));
    mProcess->start(options.feedInput ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    // Skipped when the start has already failed. The id is kept because QProcess forgets it at the
    // end, while processEnded may still have to signal the group; the child makes itself group
    // leader, so its process id is also the group's id.
    if (mRunning) {
        mResult.started = true;
        mGroup = mProcess->processId();
    }
}

qint64 Job::processId() const
{
    return mProcess && mRunning ? mProcess->processId() : 0;
}

// Returns without waiting; the end comes through processEnded. When a stop is already under way
// nothing changes, so the first reason is the one reported.
void Job::cancel()
{
    if (mRunning && !mStopping)
        stop(&RunResult::cancelled);
}

void Job::write(const QByteArray& data)
{
    // QProcess buffers the data and returns at once, so a caller with much to send paces itself
    // with waitForBytesWritten. Without feedInput, or after the end, the data is dropped.
    if (mProcess && mRunning && mOptions.feedInput)
        mProcess->write(data);
}

qint64 Job::bytesToWrite() const
{
    // What an ended program never took stays counted: it did not take it.
    return mProcess ? mProcess->bytesToWrite() : 0;
}

void Job::closeInput()
{
    // The channel closes only after the bytes already buffered have been written, so this may
    // directly follow the last write.
    if (mProcess && mRunning)
        mProcess->closeWriteChannel();
}

void Job::noteProgress()
{
    mQuiet.restart();
}

// A negative ms sets no limit of its own, but the job's time-out and watchdog still apply. False
// means the program is still running. After a failed start it answers true at once, with
// result().started false.
bool Job::waitForFinished(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (mRunning) {
        if (ms >= 0 && waited.hasExpired(ms))
            return false;
        // QProcess reads output and emits its signals inside this call, so processEnded, and with
        // it finished, can run here and clear mRunning.
        mProcess->waitForFinished(kWaitSliceMs);
        checkLimits();
    }
    return true;
}

// Also true when the run ended with input left over, so a caller that must know whether everything
// was taken checks bytesToWrite() afterwards.
bool Job::waitForBytesWritten(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (mRunning && mProcess->bytesToWrite() > 0) {
        if (ms >= 0 && waited.hasExpired(ms))
            return false;
        const qint64 before = mProcess->bytesToWrite();
        mProcess->waitForBytesWritten(kWaitSliceMs);
        if (mRunning && mProcess->bytesToWrite() < before)
            noteProgress(); // the program takes its input: it is working
        checkLimits();
    }
    return true;
}

void Job::readOutput()
{
    // Read even when the output is not kept, so that it does not pile up inside QProcess.
    const QByteArray data = mProcess->readAllStandardOutput();
    if (data.isEmpty())
        return;
    noteProgress();
    if (mOptions.keepOutput) {
        mResult.standardOutput += data;
        // Tested after appending, so the kept output can exceed the cap by part of the last piece.
        // A run already being stopped keeps its first reason.
        if (mResult.standardOutput.size() > mOptions.outputCap && !mStopping) {
            mResult.outputTooLarge = true;
            // This skips stop(), since there is no grace to time: mStopClock stays invalid and
            // checkLimits leaves the run alone until it ends.
            mStopping = true;
            signalGroup(SIGKILL);
            mProcess->kill();
        }
    }
    Q_EMIT outputReceived(data);
}

void Job::readErrors()
{
    if (mOptions.mergeErrorIntoOutput)
        return; // it all arrives as output
    const QByteArray data = mProcess->readAllStandardError();
    if (data.isEmpty())
        return;
    noteProgress();
    mResult.standardError += data;
    // The end is kept because it usually holds the message that explains the failure. With 5000
    // bytes collected, the first 904 go.
    if (mResult.standardError.size() > kStandardErrorKeep)
        mResult.standardError = mResult.standardError.right(kStandardErrorKeep);
}

// Called by the ticker and by the blocking waits. Once a stop has begun it only watches the grace
// time, so no second reason is recorded. The time-out is tested before the stall, so it is named
// when both have passed.
void Job::checkLimits()
{
    if (!mRunning)
        return;
    if (mStopping) {
        // Past the grace time the kill is repeated on each tick until the end arrives.
        if (mStopClock.isValid() && mStopClock.hasExpired(mOptions.stopGraceMs)) {
            signalGroup(SIGKILL);
            mProcess->kill();
        }
        return;
    }
    if (!mOptions.watchedFile.isEmpty()) {
        const QFileInfo watched(mOptions.watchedFile);
        const qint64 size = watched.exists() ? watched.size() : -1;
        // Any change of size counts, including a file that shrinks or disappears.
        if (size != mWatchedSize) {
            mWatchedSize = size;
            noteProgress();
        }
    }
    if (mOptions.timeoutMs > 0 && mClock.hasExpired(mOptions.timeoutMs))
        stop(&RunResult::timedOut);
    else if (mOptions.stallMs > 0 && mQuiet.hasExpired(mOptions.stallMs))
        stop(&RunResult::stalled);
}

void Job::stop(bool RunResult::*why)
{
    // `why` selects the flag of RunResult to set, for example &RunResult::timedOut; describe later
    // words the error text from it.
    mResult.*why = true;
    mStopping = true;
    mStopClock.start();
    signalGroup(mOptions.stopSignal);
    if (mOptions.stopGraceMs <= 0) {
        signalGroup(SIGKILL);
        mProcess->kill();
    }
}

void Job::signalGroup(int signal)
{
    // A group of 0 must not get through: kill would then signal this program's own process group.
    if (mGroup <= 0)
        return;
    ::kill(-static_cast<pid_t>(mGroup), signal);
    // Also the program itself, in case it has not yet made its group.
    if (mRunning)
        ::kill(static_cast<pid_t>(mGroup), signal);
}

void Job::processEnded()
{
    if (!mRunning)
        return;
    // Cleared before the last reads, so slots they call see an ended job, and signalGroup then
    // leaves out the single process id, which the system may already have given to another
    // process.
    mRunning = false;
    mTicker.stop();
    // Fetches what arrived after the last ready signal. It comes before the stop test and
    // describe, because this piece can pass the cap and the error text quotes the error output.
    readOutput();
    readErrors();
    // Whatever the program left running in its group goes with a stopped run.
    if (mStopping)
        signalGroup(SIGKILL);
    mResult.exitStatus = mProcess->exitStatus();
    mResult.exitCode = mProcess->exitCode();
    mResult.errorText = describe();
    Q_EMIT finished(mResult);
}

// The result is copied into the queued call. The job is its context, so the call is dropped if the
// job is destroyed first.
void Job::finishLater(const RunResult& result)
{
    QMetaObject::invokeMethod(
        this, [this, result] { Q_EMIT finished(result); }, Qt::QueuedConnection);
}

// The reasons for a stop come before the crash test, because a program ended by a signal also
// counts as crashed. Limits are shown in seconds, 2500 ms as 2.5. An empty text means success.
QString Job::describe() const
{
    const QString name = QFileInfo(mProgram).fileName();
    if (mResult.cancelled)
        return QStringLiteral("%1 was stopped").arg(name);
    if (mResult.timedOut)
        return QStringLiteral("%1 took longer than %2 s and was stopped").arg(name).arg(mOptions.timeoutMs / 1000.0);
    if (mResult.stalled)
        return QStringLiteral("%1 made no progress for %2 s and was stopped").arg(name).arg(mOptions.stallMs / 1000.0);
    if (mResult.outputTooLarge)
        return QStringLiteral("%1 wrote more than %2 bytes and was stopped").arg(name).arg(mOptions.outputCap);
    if (mResult.exitStatus != QProcess::NormalExit)
        return QStringLiteral("%1 crashed").arg(name);
    if (mResult.exitCode != 0) {
        const QString said = QString::fromUtf8(mResult.standardError).trimmed();
        return said.isEmpty()
            ? QStringLiteral("%1 exited with status %2").arg(name).arg(mResult.exitCode)
            : QStringLiteral("%1 exited with status %2: %3").arg(name).arg(mResult.exitCode).arg(said);
    }
    return {};
}

// ---- synchronous and detached runs

RunResult run(const QString& program, const QStringList& arguments, int timeoutMs, qint64 outputCap)
{
    Options options;
    options.timeoutMs = timeoutMs;
    options.outputCap = outputCap;
    options.stopGraceMs = 0; // a read-only tool has nothing to finish: it is killed at once
    return run(program, arguments, options);
}

RunResult run(const QString& program, const QStringList& arguments, const Options& options)
{
    Job job;
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        // A caller on the main thread that needs the answer before it goes on: the window keeps painting and its
        // timers keep firing while the program runs; the person's input waits in the queue until the answer is
        // there, so no command can start in the middle of this one.
        QEventLoop loop;
        QObject::connect(&job, &Job::finished, &loop, [&loop] { loop.quit(); });
        job.start(program, arguments, options);
        // A failed start has its finished still in the queue, so the loop must run to receive it.
        // A run that has already ended otherwise has emitted it, and nothing would end the loop.
        if (job.isRunning() || !job.result().started)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Once the application is quitting, a new loop returns at once: the rest is waited for here.
        if (job.isRunning())
            job.waitForFinished(-1);
        return job.result();
    }
    // No event loop is needed here: the wait drives the process, and the result is complete when
    // it returns.
    job.start(program, arguments, options);
    job.waitForFinished(-1);
    return job.result();
}

// No Job is involved, so there are no limits, no captured output and no later word on how the
// program ended.
bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory, qint64* pid)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments, workingDirectory, pid);
}

namespace {

// Asks for just the fields that readProbe reads, and limits the error output to real errors, since
// it ends up in the error text.
QStringList probeArguments(const QString& path)
{
    return { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
        QStringLiteral("format=duration:format_tags=comment:stream=codec_type,width,height,avg_frame_rate"),
        QStringLiteral("-of"), QStringLiteral("json"), fileArgument(path) };
}

constexpr qint64 kProbeOutputCap = qint64 { 1024 } * 1024;

// Nothing comes back only when the run failed or the output is no JSON object. Absent fields leave
// their defaults, so a file without streams still gives a MediaInfo.
std::optional<MediaInfo> readProbe(const RunResult& r)
{
    if (!r.ok()) {
        qCDebug(lcTool).noquote() << "probe failed:" << r.errorText;
        return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(r.standardOutput);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    MediaInfo info;
    info.duration = parseSeconds(root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")));
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    info.comment = format.value(QStringLiteral("tags")).toObject().value(QStringLiteral("comment")).toString();
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    for (const auto& value : streams) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        // hasVideo is updated below this test, so size and rate come from the first video stream,
        // and a later one, such as a cover picture, does not replace them.
        if (type == QLatin1String("video") && !info.hasVideo) {
            info.width = stream.value(QStringLiteral("width")).toInt();
            info.height = stream.value(QStringLiteral("height")).toInt();
            info.frameRate = parseRate(stream.value(QStringLiteral("avg_frame_rate")).toString());
        }
        info.hasVideo = info.hasVideo || type == QLatin1String("video");
        info.hasAudio = info.hasAudio || type == QLatin1String("audio");
    }
    return info;
}

} // namespace

std::optional<MediaInfo> probe(const QString& path, int timeoutMs)
{
    return readProbe(run(ffprobePath(), probeArguments(path), timeoutMs, kProbeOutputCap));
}

Job* probeLater(
    const QString& path, QObject* context, std::function<void(std::optional<MediaInfo>)> done, int timeoutMs)
{
    // The context is both parent and receiver: when it goes, the job and the connection go too. A
    // parent must live on the same thread, so this is called on the context's thread.
    auto* job = new Job(context);
    QObject::connect(job, &Job::finished, context, [job, done = std::move(done)](const RunResult& result) {
        // Deleted later because the job is still emitting and `result` may refer to its member.
        // The pointer handed out must not be used once done has run. A failed or cancelled probe
        // also calls done, with nothing.
        job->deleteLater();
        done(readProbe(result));
    });
    Options options;
    options.timeoutMs = timeoutMs;
    options.outputCap = kProbeOutputCap;
    options.stopGraceMs = 0;
    job->start(ffprobePath(), probeArguments(path), options);
    return job;
}

std::optional<double> duration(const QString& path, int timeoutMs)
{
    const std::optional<MediaInfo> info = probe(path, timeoutMs);
    return info ? info->duration : std::nullopt;
}

QImage frameAt(const QString& path, double seconds, int timeoutMs)
{
    // -ss stands before -i, so ffmpeg seeks in the input instead of decoding everything up to that
    // time. The picture comes back as PNG on the standard output, with no temporary file.
    const RunResult r = run(ffmpegPath(),
        { QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-v"), QStringLiteral("error"),
            QStringLiteral("-ss"), secondsArgument(seconds), QStringLiteral("-i"), fileArgument(path),
            QStringLiteral("-an"), QStringLiteral("-sn"), QStringLiteral("-frames:v"), QStringLiteral("1"),
            QStringLiteral("-f"), QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("png"),
            QStringLiteral("-") },
        timeoutMs);
    // A seek past the end can exit with status 0 and write nothing; that gives a null image
    // without a log line.
    if (!r.ok() || r.standardOutput.isEmpty()) {
        if (!r.ok())
            qCDebug(lcTool).noquote() << "frame extraction failed:" << r.errorText;
        return {};
    }
    return QImage::fromData(r.standardOutput, "PNG");
}

// The time-out applies to each of up to three runs, so the whole call can take about three times
// timeoutMs.
QImage lastFrame(const QString& path, int timeoutMs)
{
    // The time of the last video packet, read from the container (no decoding), then that one frame.
    const std::optional<double> total = duration(path, timeoutMs);
    QStringList args = { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
        QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"),
        QStringLiteral("-of"), QStringLiteral("json") };
    // "57.000%" means from 57 s to the end, for a file of 60 s. Without a known duration the
    // packets of the whole stream are listed, up to the output cap below.
    if (total)
        args << QStringLiteral("-read_intervals") << secondsArgument(*total - 3.0) + QLatin1Char('%');
    args << fileArgument(path);
    const RunResult r = run(ffprobePath(), args, timeoutMs, qint64 { 4 } * 1024 * 1024);
    if (!r.ok())
        return {};
    const QJsonArray packets
        = QJsonDocument::fromJson(r.standardOutput).object().value(QStringLiteral("packets")).toArray();
    // Packets come in decoding order, which differs from display order when frames refer to later
    // ones, so the largest time is taken: 9.92, 10.00, 9.96 gives 10.00.
    std::optional<double> last;
    for (const auto& packet : packets) {
        const std::optional<double> t = parseSeconds(packet.toObject().value(QStringLiteral("pts_time")));
        if (t && (!last || *t > *last))
            last = t;
    }
    if (!last)
        return {};
    // A hair before the frame's time: an exact seek drops frames that start before the seek point.
    return frameAt(path, *last - 0.001, timeoutMs);
}

} // namespace QVExternalTool
