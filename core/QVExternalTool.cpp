#include "core/QVExternalTool.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {
Q_LOGGING_CATEGORY(lcTool, "quorvel.externaltool", QtInfoMsg)

std::mutex gPathLock;
QString gFfmpegOverride; // guarded by gPathLock
QString gFfprobeOverride; // guarded by gPathLock

// Debian installs both programs in /usr/bin; a local build may live in /usr/local/bin. $PATH is not
// consulted, so what runs never depends on the caller's environment.
QString systemProgram(const QString& name)
{
    static const QStringList folders
        = { QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/bin") };
    return QStandardPaths::findExecutable(name, folders);
}

constexpr qsizetype kStandardErrorKeep = 4096;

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
    bool okDenominator = parts.size() == 1;
    const double numerator = parts.value(0).toDouble(&okNumerator);
    const double denominator = parts.size() == 2 ? parts.at(1).toDouble(&okDenominator) : 1.0;
    if (!okNumerator || !okDenominator || parts.size() > 2 || denominator <= 0.0)
        return std::nullopt;
    const double rate = numerator / denominator;
    if (!std::isfinite(rate) || rate <= 0.0)
        return std::nullopt;
    return rate;
}

} // namespace

namespace QVExternalTool {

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

void setFfprobePath(const QString& path)
{
    std::lock_guard guard(gPathLock);
    gFfprobeOverride = path;
}

QString fileArgument(const QString& path)
{
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

RunResult run(const QString& program, const QStringList& arguments, int timeoutMs, qint64 outputCap)
{
    RunResult result;
    if (program.isEmpty()) {
        result.errorText = QStringLiteral("program not installed");
        return result;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // A closed input: ffmpeg otherwise reads the terminal for commands and prompts.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) {
        result.errorText = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return result;
    }
    result.started = true;

    QByteArray standardError;
    const auto drain = [&] {
        result.standardOutput += process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        if (standardError.size() < kStandardErrorKeep)
            standardError += err.left(kStandardErrorKeep - standardError.size());
    };

    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Short slices, so that output is taken out of the pipes as it comes and the limits are checked often.
        const bool finished = process.waitForFinished(50);
        drain();
        if (finished || process.state() == QProcess::NotRunning)
            break;
        if (result.standardOutput.size() > outputCap) {
            result.outputTooLarge = true;
        } else if (clock.hasExpired(timeoutMs)) {
            result.timedOut = true;
        } else {
            continue;
        }
        process.kill();
        process.waitForFinished(-1);
        drain();
        break;
    }

    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    if (result.timedOut)
        result.errorText = QStringLiteral("%1 took longer than %2 ms and was stopped").arg(program).arg(timeoutMs);
    else if (result.outputTooLarge)
        result.errorText = QStringLiteral("%1 wrote more than %2 bytes and was stopped").arg(program).arg(outputCap);
    else if (result.exitStatus != QProcess::NormalExit)
        result.errorText = QStringLiteral("%1 crashed").arg(program);
    else if (result.exitCode != 0)
        result.errorText = QStringLiteral("%1 exited with status %2: %3")
                               .arg(program)
                               .arg(result.exitCode)
                               .arg(QString::fromUtf8(standardError).trimmed());
    return result;
}

std::optional<MediaInfo> probe(const QString& path, int timeoutMs)
{
    const RunResult r = run(ffprobePath(),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format=duration:format_tags=comment:stream=codec_type,width,height,avg_frame_rate"),
            QStringLiteral("-of"), QStringLiteral("json"), fileArgument(path) },
        timeoutMs, 1024 * 1024);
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
    for (const QJsonValue& value : streams) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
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

std::optional<double> duration(const QString& path, int timeoutMs)
{
    const std::optional<MediaInfo> info = probe(path, timeoutMs);
    return info ? info->duration : std::nullopt;
}

QImage frameAt(const QString& path, double seconds, int timeoutMs)
{
    const RunResult r = run(ffmpegPath(),
        { QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-v"), QStringLiteral("error"),
            QStringLiteral("-ss"), secondsArgument(seconds), QStringLiteral("-i"), fileArgument(path),
            QStringLiteral("-an"), QStringLiteral("-sn"), QStringLiteral("-frames:v"), QStringLiteral("1"),
            QStringLiteral("-f"), QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("png"),
            QStringLiteral("-") },
        timeoutMs);
    if (!r.ok() || r.standardOutput.isEmpty()) {
        if (!r.ok())
            qCDebug(lcTool).noquote() << "frame extraction failed:" << r.errorText;
        return {};
    }
    return QImage::fromData(r.standardOutput, "PNG");
}

QImage lastFrame(const QString& path, int timeoutMs)
{
    // The time of the last video packet, read from the container (no decoding), then that one frame.
    const std::optional<double> total = duration(path, timeoutMs);
    QStringList args = { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
        QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"),
        QStringLiteral("-of"), QStringLiteral("json") };
    if (total)
        args << QStringLiteral("-read_intervals") << secondsArgument(*total - 3.0) + QLatin1Char('%');
    args << fileArgument(path);
    const RunResult r = run(ffprobePath(), args, timeoutMs, 4 * 1024 * 1024);
    if (!r.ok())
        return {};
    const QJsonArray packets
        = QJsonDocument::fromJson(r.standardOutput).object().value(QStringLiteral("packets")).toArray();
    std::optional<double> last;
    for (const QJsonValue& packet : packets) {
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
