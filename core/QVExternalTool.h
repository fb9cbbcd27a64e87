#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// Runs the ffmpeg and ffprobe programs: always by absolute path with an argument list (never a shell), input
// closed, output drained into a bounded buffer, and under a watchdog that kills a run that takes too long.
// Every function here is synchronous and may be called on any thread.
namespace QVExternalTool {

struct RunResult {
    bool started = false; // false: the program is missing or could not be started
    bool timedOut = false; // the watchdog killed it
    bool outputTooLarge = false; // it wrote more than the cap and was killed
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray standardOutput;
    QString errorText; // a readable reason when !ok()

    bool ok() const
    {
        return started && !timedOut && !outputTooLarge && exitStatus == QProcess::NormalExit && exitCode == 0;
    }
};

// Where the programs are. The default is found in the system's program folders by absolute path, never
// through $PATH; empty when not installed. setFfmpegPath/setFfprobePath replace it (an empty text restores
// the default); tests use them for fake or missing encoders.
QString ffmpegPath();
QString ffprobePath();
void setFfmpegPath(const QString& path);
void setFfprobePath(const QString& path);

// A file name as ffmpeg and ffprobe must receive it: absolute, and behind the "file:" protocol, so that a
// name can never be read as an option ("-...") or as another protocol ("http:", "concat:", ...).
QString fileArgument(const QString& path);

inline constexpr int kDefaultTimeoutMs = 10000;
inline constexpr qint64 kDefaultOutputCap = 64 * 1024 * 1024;

RunResult run(const QString& program, const QStringList& arguments, int timeoutMs = kDefaultTimeoutMs,
    qint64 outputCap = kDefaultOutputCap);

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

// The file's duration in seconds, or nothing when it cannot be read or has none.
std::optional<double> duration(const QString& path, int timeoutMs = kDefaultTimeoutMs);

// One video frame at `seconds` from the start; a null image when there is none (past the end, unreadable).
QImage frameAt(const QString& path, double seconds, int timeoutMs = kDefaultTimeoutMs);

// The last frame of the video (a short way before its end); a null image when there is none.
QImage lastFrame(const QString& path, int timeoutMs = kDefaultTimeoutMs);

} // namespace QVExternalTool
