#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

// The one way this program starts an outside program (ffmpeg, ffprobe, its scripts, xorriso, the install and
// relaunch helpers, the desktop's tools): always by path with an argument list (never a shell), input closed
// unless the caller feeds it, output drained into a bounded buffer, the end of the error output kept for the
// error text, in a process group of its own so that a stop ends everything it started, and under a time-out and
// a stall watchdog.
//
// `Job` is the asynchronous form: its signals arrive on the thread that made it (the main thread for the
// windows' work), which never waits. The synchronous `run` and the helpers built on it are for worker threads
// that already own such a wait (the thumbnail pool, the slideshow export); called on the main thread they wait
// in a local event loop that keeps painting and firing timers but holds the person's input back, which no
// window path does.
namespace QVExternalTool {

struct RunResult {
    bool started = false; // false: the program is missing or could not be started
    bool timedOut = false; // the time-out ended it
    bool stalled = false; // the stall watchdog ended it: no output and no progress for too long
    bool cancelled = false; // the caller stopped it
    bool outputTooLarge = false; // it wrote more than the cap and was killed
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError; // its end only (the last few kilobytes)
    QString errorText; // a readable reason when !ok()

    bool ok() const
    {
        return started && !timedOut && !stalled && !cancelled && !outputTooLarge && exitStatus == QProcess::NormalExit
            && exitCode == 0;
    }
    // The program ran to its own end (whatever its status): it was neither stopped nor crashed.
    bool endedByItself() const
    {
        return started && !timedOut && !stalled && !cancelled && !outputTooLarge && exitStatus == QProcess::NormalExit;
    }
};

// Where the programs are. The default is found in the system's program folders by absolute path, never
// through $PATH; empty when not installed. setFfmpegPath/setFfprobePath replace it (an empty text restores
// the default); tests use them for fake or missing encoders.
QString ffmpegPath();
QString ffprobePath();
void setFfmpegPath(const QString& path);
void setFfprobePath(const QString& path);
// The administrator's launcher: polkit's pkexec at its fixed place, never another found first. setPkexecPath
// replaces it (an empty text restores it); tests use it for a stand-in.
QString pkexecPath();
void setPkexecPath(const QString& path);

// A file name as ffmpeg and ffprobe must receive it: absolute, and behind the "file:" protocol, so that a
// name can never be read as an option ("-...") or as another protocol ("http:", "concat:", ...).
QString fileArgument(const QString& path);

inline constexpr int kDefaultTimeoutMs = 10000;
inline constexpr qint64 kDefaultOutputCap = qint64 { 64 } * 1024 * 1024;
inline constexpr qsizetype kStandardErrorKeep = 4096;

// How one run goes.
struct Options {
    int timeoutMs = kDefaultTimeoutMs; // the whole run; 0: no limit
    int stallMs = 0; // no output, no growth of watchedFile and no noteProgress() for this long; 0: no watchdog
    QString watchedFile; // a file the program writes: its growth counts as progress
    QHash<QString, QString> environment; // added to the program's own environment
    QString workingDirectory; // empty: the caller's
    bool feedInput = false; // write() feeds the program's input; otherwise it is closed
    bool mergeErrorIntoOutput = false; // one stream (for programs that report on their error output)
    bool keepOutput = true; // collect the output for the result (a reader of outputReceived may not need it)
    qint64 outputCap = kDefaultOutputCap; // more kept output than this ends the run
    int stopSignal = 15; // SIGTERM: what a stop sends first (xorriso ends its session on SIGINT)
    int stopGraceMs = 3000; // then the whole group is killed
};

// One run of an outside program, asynchronous. Every start() ends in exactly one finished(), later on the
// thread that owns the job (also when the program cannot be started). cancel(), the time-out and the stall
// watchdog end the program's whole process group: first with the stop signal, then killed. Destroying a job
// kills a program still running and waits briefly for it. Live on one thread; the waits below are for worker
// threads only.
class Job : public QObject {
    Q_OBJECT

public:
    explicit Job(QObject* parent = nullptr);
    ~Job() override;

    void start(const QString& program, const QStringList& arguments, const Options& options = {});
    void cancel();
    bool isRunning() const { return mRunning; }
    qint64 processId() const;
    const RunResult& result() const { return mResult; }

    // Feeding the program (Options::feedInput): what is written and not yet taken by it, and the end of input.
    void write(const QByteArray& data);
    qint64 bytesToWrite() const;
    void closeInput();
    // The program made progress in a way the job cannot see (it restarts the stall watchdog).
    void noteProgress();

    // For worker threads that own the wait: block until the condition, the end of the run or the time is up,
    // checking the time-out and the watchdog meanwhile. True when the condition (or the end) was reached.
    bool waitForFinished(int ms);
    bool waitForBytesWritten(int ms);

Q_SIGNALS:
    // Each piece of the program's output as it comes (also while it is collected for the result).
    void outputReceived(const QByteArray& data);
    void finished(const QVExternalTool::RunResult& result);

private:
    void readOutput();
    void readErrors();
    void checkLimits();
    void stop(bool QVExternalTool::RunResult::*why);
    void signalGroup(int signal);
    void processEnded();
    void finishLater(const RunResult& result);
    QString describe() const;

    QProcess* mProcess = nullptr;
    QString mProgram;
    Options mOptions;
    RunResult mResult;
    bool mRunning = false;
    bool mStopping = false;
    qint64 mGroup = 0; // the process group of the run (its first process's id)
    QTimer mTicker;
    QElapsedTimer mClock; // since start
    QElapsedTimer mQuiet; // since the last sign of progress
    QElapsedTimer mStopClock; // since the stop signal
    qint64 mWatchedSize = -1;
};

// Runs the program to its end and answers how it went. Waits: see above.
RunResult run(const QString& program, const QStringList& arguments, int timeoutMs = kDefaultTimeoutMs,
    qint64 outputCap = kDefaultOutputCap);
RunResult run(const QString& program, const QStringList& arguments, const Options& options);

// Starts a program that outlives this one (the relaunch helper, the schedule daemon), in a session of its own.
// Answers whether it started; pid gets its process id.
bool startDetached(
    const QString& program, const QStringList& arguments, const QString& workingDirectory = {}, qint64* pid = nullptr);

// What ffprobe says about a media file (JSON output).
struct MediaInfo {
    std::optional<double> duration; // seconds; unset when the file has none
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0; // of the first video stream; 0 when unknown
    int height = 0;
    std::optional<double> frameRate; // of the first video stream (frames per second)
    QString comment; // the container's "comment" tag
};
std::optional<MediaInfo> probe(const QString& path, int timeoutMs = kDefaultTimeoutMs);
// The same without waiting: done gets the answer later, on context's thread (never when context is gone).
// The job is owned by context and may be cancelled through the pointer answered.
Job* probeLater(const QString& path, QObject* context, std::function<void(std::optional<MediaInfo>)> done,
    int timeoutMs = kDefaultTimeoutMs);

// The file's duration in seconds, or nothing when it cannot be read or has none.
std::optional<double> duration(const QString& path, int timeoutMs = kDefaultTimeoutMs);

// One video frame at `seconds` from the start; a null image when there is none (past the end, unreadable).
QImage frameAt(const QString& path, double seconds, int timeoutMs = kDefaultTimeoutMs);

// The last frame of the video (a short way before its end); a null image when there is none.
QImage lastFrame(const QString& path, int timeoutMs = kDefaultTimeoutMs);

} // namespace QVExternalTool
