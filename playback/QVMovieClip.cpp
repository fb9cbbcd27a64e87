/*
 * Builds ffmpeg command lines that re-encode a movie either with a clip joined in front or with
 * its first seconds cut off, then swaps the result in for the original. Both public operations
 * probe the movie first and look at the tag in its container comment to decide whether the work
 * applies. Each then fills a Rewrite job, and rewrite() carries it out the same way for both:
 * encode to a temporary file, probe that file, rename it. The tag is what links the two
 * operations, since adding stores the clip's length in it and deleting uses that length as the cut
 * point.
 */
#include "playback/QVMovieClip.h"

#include "core/QVExternalTool.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using QVExternalTool::MediaInfo;

struct Container {
    // ffmpeg's name for the format, passed to -f. It can differ from the file extension: "mkv"
    // needs "matroska".
    QString muxer;
    QStringList codecs; // video and sound encoder arguments
};

// The files the program downloads and converts; each is written back in its own container.
std::optional<Container> containerFor(const QString& path)
{
    // Only the part after the last dot counts, in any case, so "Trip.MP4" is taken as mp4. A name
    // without an extension matches nothing and is refused.
    const QString ext = QFileInfo(path).suffix().toLower();
    const QStringList h264 = { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
        QStringLiteral("veryfast"), QStringLiteral("-crf"), QStringLiteral("18"), QStringLiteral("-c:a"),
        QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("192k") };
    if (ext == QLatin1String("mp4") || ext == QLatin1String("m4v"))
        return Container { QStringLiteral("mp4"), h264 };
    if (ext == QLatin1String("mov"))
        return Container { QStringLiteral("mov"), h264 };
    if (ext == QLatin1String("mkv"))
        return Container { QStringLiteral("matroska"), h264 };
    if (ext == QLatin1String("flv"))
        return Container { QStringLiteral("flv"), h264 };
    if (ext == QLatin1String("ogv") || ext == QLatin1String("ogg"))
        return Container { QStringLiteral("ogg"),
            { QStringLiteral("-c:v"), QStringLiteral("libtheora"), QStringLiteral("-q:v"), QStringLiteral("8"),
                QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-q:a"), QStringLiteral("6") } };
    return std::nullopt;
}

QString seconds(double value)
{
    // Fixed notation with three decimals, never an exponent: 12.3456 becomes "12.346". The same
    // text serves as filter argument, seek position and tag value, and a negative value becomes
    // "0.000".
    return QString::number(std::max(0.0, value), 'f', 3);
}

QVMovieClip::Result failure(const QString& text)
{
    return { false, text, std::nullopt };
}

QString clipPath(const QString& clipName)
{
    // An empty return means the name was refused; addClipToMovie reports that like a clip that
    // cannot be read.
    if (QFileInfo(clipName).isAbsolute())
        return clipName;
    // A plain resource name only: nothing outside the resources folder.
    if (clipName.isEmpty() || clipName.contains(QLatin1Char('/')) || clipName.startsWith(QLatin1Char('.')))
        return {};
    return QDir(AppPaths::resourcesDir()).filePath(clipName);
}

int timeoutFor(double mediaSeconds)
{
    // Grows with the media: 90 seconds give 60000 + 1800000 = 1860000. The cap at 36000 seconds
    // keeps the largest result at 720060000, which fits an int; without it, lengths above roughly
    // 107000 seconds would overflow.
    return 60000 + static_cast<int>(std::min(mediaSeconds, 36000.0) * 20000);
}

// Everything the new version is made of is checked before it replaces the movie.
struct Rewrite {
    QString moviePath;
    Container container;
    QStringList inputsAndFilters;
    // The length the output must have, compared with the probed one. Cutting a 10 second clip from
    // a 600 second movie expects 590, while workSeconds stays 600 because the timeout follows the
    // input.
    double expectedSeconds = 0;
    double workSeconds = 0;
    bool expectTag = false;
};

QVMovieClip::Result rewrite(const Rewrite& job, const QString& tagText)
{
    const QFileInfo movie(job.moviePath);
    // "My.Show.mp4" gives ".My.Show.XXXXXX.mp4", with the X's replaced by unique characters. Until
    // auto-removal is switched off below, every early return deletes this file through the
    // destructor.
    QTemporaryFile temp(movie.dir().filePath(
        QLatin1Char('.') + movie.completeBaseName() + QStringLiteral(".XXXXXX.") + movie.suffix()));
    if (!temp.open())
        return failure(QStringLiteral("Cannot write beside \"%1\": %2").arg(movie.fileName(), temp.errorString()));
    // Closing keeps the empty file on disk, so its name stays reserved; ffmpeg therefore needs -y
    // to overwrite it.
    temp.close();

    QStringList args = { QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-v"),
        QStringLiteral("error"), QStringLiteral("-y") };
    args << job.inputsAndFilters << job.container.codecs;
    // Passed even when tagText is empty: ffmpeg copies the input's global metadata by default, so
    // the old tag would survive a deletion. An empty value drops the key.
    args << QStringLiteral("-metadata") << QStringLiteral("comment=") + tagText;
    args << QStringLiteral("-f") << job.container.muxer << QVExternalTool::fileArgument(temp.fileName());
    const QVExternalTool::RunResult run
        = QVExternalTool::run(QVExternalTool::ffmpegPath(), args, timeoutFor(job.workSeconds), 1024 * 1024);
    if (!run.ok())
        return failure(
            QStringLiteral("The video \"%1\" could not be rewritten: %2").arg(movie.fileName(), run.errorText));

    const std::optional<MediaInfo> written = QVExternalTool::probe(temp.fileName());
    // The length may be off by one second or 5 percent, whichever is more: 600 expected accepts
    // 570 to 630, 10 expected accepts 9 to 11. The tag must be readable after adding and absent
    // after deleting.
    const bool complete = written && written->hasVideo && written->duration && *written->duration > 0.0
        && std::abs(*written->duration - job.expectedSeconds) <= std::max(1.0, job.expectedSeconds * 0.05)
        && QVMovieClip::taggedClipLength(written->comment).has_value() == job.expectTag;
    if (!complete)
        return failure(QStringLiteral("The video \"%1\" could not be rewritten: the new version is incomplete.")
                           .arg(movie.fileName()));

    // A temporary file is created for its owner alone, so the movie's permissions are copied over
    // before the rename.
    QFile::setPermissions(temp.fileName(), QFile::permissions(job.moviePath));
    // rename(2) replaces the original in one step; both lie in the same folder.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(job.moviePath).constData()) != 0)
        return failure(QStringLiteral("The video \"%1\" could not be replaced.").arg(movie.fileName()));
    temp.setAutoRemove(false);
    return { true, QString(), written->duration };
}

std::optional<MediaInfo> probeVideo(const QString& path)
{
    // Callers dereference the duration and use the width and height without checking, relying on
    // the tests here. Frame rate and sound may still be missing.
    std::optional<MediaInfo> info = QVExternalTool::probe(path);
    if (!info || !info->hasVideo || !info->duration || *info->duration <= 0.0 || info->width <= 0 || info->height <= 0)
        return std::nullopt;
    return info;
}

struct EditableMovie {
    Container container;
    MediaInfo info;
};

// A movie in a container we can write back, with a picture and a play time; else the reason in `problem`.
std::optional<EditableMovie> readEditableMovie(const QString& path, QString& problem)
{
    const QString name = QFileInfo(path).fileName();
    const std::optional<Container> container = containerFor(path);
    // Tested before probing, so an unsupported format is refused without reading the file.
    if (!container) {
        problem = QStringLiteral("The video \"%1\" is in a format that cannot be edited.").arg(name);
        return std::nullopt;
    }
    const std::optional<MediaInfo> info = probeVideo(path);
    if (!info) {
        problem = QStringLiteral("The video \"%1\" cannot be read.").arg(name);
        return std::nullopt;
    }
    return EditableMovie { *container, *info };
}

// Returns one filter chain ending in the pad named by label. The concat filter needs the same
// streams from both parts in matching formats, so real sound is converted to 44100 Hz stereo and a
// part without sound gets silence of its own length, such as
// "anullsrc=r=44100:cl=stereo,atrim=duration=5.000[a0]".
QString audioChain(bool present, int input, double duration, const QString& label)
{
    if (present)
        return QStringLiteral("[%1:a:0]aresample=44100,aformat=sample_fmts=fltp:channel_layouts=stereo[%2]")
            .arg(input)
            .arg(label);
    return QStringLiteral("anullsrc=r=44100:cl=stereo,atrim=duration=%1[%2]").arg(seconds(duration), label);
}

} // namespace

std::optional<double> QVMovieClip::taggedClipLength(const QString& comment)
{
    if (!comment.startsWith(kClipTagPrefix))
        return std::nullopt;
    bool ok = false;
    const double length = comment.mid(kClipTagPrefix.size()).toDouble(&ok);
    if (!ok || !std::isfinite(length) || length <= 0.0)
        return std::nullopt;
    return length;
}

QVMovieClip::Result QVMovieClip::addClipToMovie(const QString& moviePath, const QString& clipName)
{
    const QString name = QFileInfo(moviePath).fileName();
    QString problem;
    const std::optional<EditableMovie> editable = readEditableMovie(moviePath, problem);
    if (!editable)
        return failure(problem);
    const Container* container = &editable->container;
    const MediaInfo* movie = &editable->info;
    if (taggedClipLength(movie->comment))
        return failure(QStringLiteral("The video \"%1\" already begins with the restriction clip.").arg(name));
    const QString clipFile = clipPath(clipName);
    const std::optional<MediaInfo> clip = clipFile.isEmpty() ? std::nullopt : probeVideo(clipFile);
    if (!clip)
        return failure(QStringLiteral("The restriction clip \"%1\" cannot be read.").arg(clipName));

    // Every picture takes the larger width and the larger height of the two (even, as the encoders need).
    const int width = (std::max(movie->width, clip->width) + 1) & ~1;
    // Adding one and clearing the lowest bit rounds up to even: 405 becomes 406, 480 stays 480.
    const int height = (std::max(movie->height, clip->height) + 1) & ~1;
    // The movie's own rate is kept for both parts; an unknown one, or one above 120, becomes 25.
    const double fps = movie->frameRate && *movie->frameRate <= 120.0 ? *movie->frameRate : 25.0;
    const QString picture = QStringLiteral("scale=%1:%2,setsar=1,fps=%3,format=yuv420p")
                                .arg(width)
                                .arg(height)
                                .arg(QString::number(fps, 'f', 3));
    const bool withSound = clip->hasAudio || movie->hasAudio;
    // Input 0 is the clip and input 1 the movie, matching the order of the -i arguments below.
    // Swapping one without the other would put the clip at the end.
    QStringList filter = { QStringLiteral("[0:v:0]%1[v0]").arg(picture), QStringLiteral("[1:v:0]%1[v1]").arg(picture) };
    QString concat;
    if (withSound) {
        filter << audioChain(clip->hasAudio, 0, *clip->duration, QStringLiteral("a0"))
               << audioChain(movie->hasAudio, 1, *movie->duration, QStringLiteral("a1"));
        concat = QStringLiteral("[v0][a0][v1][a1]concat=n=2:v=1:a=1[v][a]");
    } else {
        concat = QStringLiteral("[v0][v1]concat=n=2:v=1:a=0[v]");
    }
    filter << concat;

    Rewrite job { moviePath, *container, {}, *clip->duration + *movie->duration, *clip->duration + *movie->duration,
        true };
    job.inputsAndFilters = { QStringLiteral("-i"), QVExternalTool::fileArgument(clipFile), QStringLiteral("-i"),
        QVExternalTool::fileArgument(moviePath), QStringLiteral("-filter_complex"), filter.join(QLatin1Char(';')),
        QStringLiteral("-map"), QStringLiteral("[v]") };
    if (withSound)
        job.inputsAndFilters << QStringLiteral("-map") << QStringLiteral("[a]");
    return rewrite(job, kClipTagPrefix + seconds(*clip->duration));
}

QVMovieClip::Result QVMovieClip::deleteClipFromMovie(const QString& moviePath, const QString& clipName)
{
    Q_UNUSED(clipName); // the file itself says how long its clip is
    const QString name = QFileInfo(moviePath).fileName();
    QString problem;
    const std::optional<EditableMovie> editable = readEditableMovie(moviePath, problem);
    if (!editable)
        return failure(problem);
    const Container* container = &editable->container;
    const MediaInfo* movie = &editable->info;
    const std::optional<double> clipLength = taggedClipLength(movie->comment);
    if (!clipLength)
        return failure(QStringLiteral("The video \"%1\" does not begin with the restriction clip.").arg(name));
    // Also refuses equal lengths, so the expected length of the job below is always above zero.
    if (*clipLength >= *movie->duration)
        return failure(QStringLiteral("The video \"%1\" has nothing after the restriction clip.").arg(name));

    Rewrite job { moviePath, *container, {}, *movie->duration - *clipLength, *movie->duration, false };
    // Placed before -i, -ss seeks in the input, and because the streams are re-encoded the cut
    // need not fall on a key frame. The trailing "?" makes the sound optional, so a movie without
    // any does not fail.
    job.inputsAndFilters
        = { QStringLiteral("-ss"), seconds(*clipLength), QStringLiteral("-i"), QVExternalTool::fileArgument(moviePath),
              QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-map"), QStringLiteral("0:a:0?") };
    return rewrite(job, QString());
}
