/*
 * Edits a movie through a chain of asynchronous ffprobe and ffmpeg runs, each started from the
 * callback of the one before. Adding probes the movie and the clip and builds a filter graph that
 * joins them; removing probes the movie and seeks past the length in its tag. Both hand a Rewrite
 * to rewrite(), which encodes into a temporary file, probes that and renames it over the movie.
 * Each tool's callback asks stopped() before going on, and success and failure both end in
 * finish(), which reports once and deletes the edit.
 */
#include "playback/Services/QVMovieClip.h"

#include "core/QVExternalTool.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using QVExternalTool::MediaInfo;

// The output side of an ffmpeg command: muxer is the value of -f, and codecs must follow the
// inputs to apply to the output.
struct Container {
    QString muxer;
    QStringList codecs; // video and sound encoder arguments
};

// The files the program downloads and converts; each is written back in its own container.
std::optional<Container> containerFor(const QString& path)
{
    // The extension alone decides, in any case: "Film.MP4" counts as mp4, whatever the file really
    // holds.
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
    // Ogg files get Theora and Vorbis because ffmpeg's Ogg muxer does not take H.264 or AAC.
    if (ext == QLatin1String("ogv") || ext == QLatin1String("ogg"))
        return Container { QStringLiteral("ogg"),
            { QStringLiteral("-c:v"), QStringLiteral("libtheora"), QStringLiteral("-q:v"), QStringLiteral("8"),
                QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-q:a"), QStringLiteral("6") } };
    return std::nullopt;
}

QString seconds(double value)
{
    // Fixed notation with a dot in every locale, as ffmpeg reads it: 12.3456 gives "12.346", and a
    // negative value gives "0.000".
    return QString::number(std::max(0.0, value), 'f', 3);
}

// An empty answer means the name was refused; add() then reports the clip as unreadable.
QString clipPath(const QString& clipName)
{
    if (QFileInfo(clipName).isAbsolute())
        return clipName;
    // A plain resource name only: nothing outside the resources folder.
    if (clipName.isEmpty() || clipName.contains(QLatin1Char('/')) || clipName.startsWith(QLatin1Char('.')))
        return {};
    return QDir(AppPaths::resourcesDir()).filePath(clipName);
}

int timeoutFor(double mediaSeconds)
{
    // One minute plus 20 seconds for each second of media: 90 s of video may take 1,860,000 ms.
    // The cap of 36000 s keeps the result near 720 million, well within an int.
    return 60000 + static_cast<int>(std::min(mediaSeconds, 36000.0) * 20000);
}

// add() and remove() dereference the duration without asking again, relying on this check.
bool isPlayableVideo(const std::optional<MediaInfo>& info)
{
    return info && info->hasVideo && info->duration && *info->duration > 0.0 && info->width > 0 && info->height > 0;
}

// A filter chain ending in the given label. Both segments must bring sound of the same format to
// be joined, so a silent one gets generated silence of its own length; anullsrc has no end by
// itself and is cut by atrim.
QString audioChain(bool present, int input, double duration, const QString& label)
{
    if (present)
        return QStringLiteral("[%1:a:0]aresample=44100,aformat=sample_fmts=fltp:channel_layouts=stereo[%2]")
            .arg(input)
            .arg(label);
    return QStringLiteral("anullsrc=r=44100:cl=stereo,atrim=duration=%1[%2]").arg(seconds(duration), label);
}

} // namespace

// A movie in a container we can write back, with a picture and a play time.
struct QVMovieClip::Movie {
    Container container;
    MediaInfo info;
};

// Everything the new version is made of is checked before it replaces the movie.
struct QVMovieClip::Rewrite {
    Container container;
    QStringList inputsAndFilters;
    // The play time the new version must have, against which the finished file is checked.
    double expectedSeconds = 0;
    // The play time the timeout is reckoned from. Taking a 5 s clip out of a 65 s file expects 60
    // s but allows time for 65.
    double workSeconds = 0;
    // Whether the new version's comment must carry the clip tag (after adding) or must not (after
    // removing).
    bool expectTag = false;
};

QVMovieClip::QVMovieClip(const QString& moviePath, QObject* context, Done done)
    : QObject(context)
    , mMoviePath(moviePath)
    , mDone(std::move(done))
{
}

QVMovieClip::~QVMovieClip() = default; // a job still running is stopped with its child, the new version removed

std::optional<double> QVMovieClip::taggedClipLength(const QString& comment)
{
    if (!comment.startsWith(kClipTagPrefix))
        return std::nullopt;
    bool ok = false;
    const double length = comment.mid(kClipTagPrefix.size()).toDouble(&ok);
    // A length that is not a positive finite number counts as no tag, so remove() never cuts by
    // it.
    if (!ok || !std::isfinite(length) || length <= 0.0)
        return std::nullopt;
    return length;
}

// The edit deletes itself after reporting, so the returned pointer must not be used once done has
// run.
QVMovieClip* QVMovieClip::addClipToMovie(const QString& moviePath, const QString& clipName, QObject* context, Done done)
{
    auto* edit = new QVMovieClip(moviePath, context, std::move(done));
    edit->add(clipName);
    return edit;
}

QVMovieClip* QVMovieClip::deleteClipFromMovie(const QString& moviePath, const QString&, QObject* context, Done done)
{
    // The file itself says how long its clip is.
    auto* edit = new QVMovieClip(moviePath, context, std::move(done));
    edit->remove();
    return edit;
}

void QVMovieClip::cancel()
{
    if (mFinished || mCancelled)
        return;
    // Set before the tool is told to stop, because the tool's callback learns of the cancellation
    // from this flag through stopped().
    mCancelled = true;
    if (mTool && mTool->isRunning())
        mTool->cancel(); // its end tells the failure
    else
        stopped();
}

bool QVMovieClip::stopped()
{
    if (!mCancelled)
        return false;
    fail(QStringLiteral("The change to the video \"%1\" was stopped.").arg(QFileInfo(mMoviePath).fileName()));
    return true;
}

void QVMovieClip::fail(const QString& text)
{
    finish({ false, text, std::nullopt });
}

void QVMovieClip::finish(const Result& result)
{
    // The first end wins; a later failure or cancellation is dropped, so done runs at most once.
    if (std::exchange(mFinished, true))
        return;
    // Destroying the temporary file also deletes it from disk, unless rewrite() switched that off
    // after the rename.
    mNewVersion.reset();
    // Always later, never within the call that started the edit: the caller sees every end the same way.
    QTimer::singleShot(0, this, [this, result] {
        if (mDone)
            mDone(result);
        deleteLater();
    });
}

// next receives nothing both when the probe failed and when the file has no usable picture or play
// time; it is not called at all once the edit was cancelled.
void QVMovieClip::readVideo(const QString& path, std::function<void(std::optional<MediaInfo>)> next)
{
    // The probe is kept in mTool so that cancel() can reach it.
    mTool
        = QVExternalTool::probeLater(path, this, [this, next = std::move(next)](const std::optional<MediaInfo>& info) {
              if (stopped())
                  return;
              next(isPlayableVideo(info) ? info : std::nullopt);
          });
}

void QVMovieClip::readEditable(const QString& path, std::function<void(const Movie& movie)> next)
{
    const QString name = QFileInfo(path).fileName();
    const std::optional<Container> container = containerFor(path);
    // Checked before probing, so an unsupported format fails without a tool being started.
    if (!container) {
        fail(QStringLiteral("The video \"%1\" is in a format that cannot be edited.").arg(name));
        return;
    }
    readVideo(path, [this, name, container = *container, next = std::move(next)](std::optional<MediaInfo> info) {
        if (!info) {
            fail(QStringLiteral("The video \"%1\" cannot be read.").arg(name));
            return;
        }
        next(Movie { container, *info });
    });
}

void QVMovieClip::add(const QString& clipName)
{
    readEditable(mMoviePath, [this, clipName](const Movie& movie) {
        const QString name = QFileInfo(mMoviePath).fileName();
        // The tag holds a single length. With a second clip in front, remove() could cut only the
        // newer one and would leave the older one in an untagged file.
        if (taggedClipLength(movie.info.comment)) {
            fail(QStringLiteral("The video \"%1\" already begins with the restriction clip.").arg(name));
            return;
        }
        const QString clipFile = clipPath(clipName);
        const auto clipUnreadable
            = [this, clipName] { fail(QStringLiteral("The restriction clip \"%1\" cannot be read.").arg(clipName)); };
        if (clipFile.isEmpty()) {
            clipUnreadable();
            return;
        }
        readVideo(clipFile, [this, movie, clipFile, clipUnreadable](std::optional<MediaInfo> clip) {
            if (!clip) {
                clipUnreadable();
                return;
            }
            // Every picture takes the larger width and the larger height of the two (even, as the encoders need).
            const MediaInfo& video = movie.info;
            // Adding 1 and clearing the lowest bit rounds odd sizes up: 853 becomes 854, while 640
            // stays 640. A 640x480 clip and an 853x360 movie both become 854x480.
            const int width = (std::max(video.width, clip->width) + 1) & ~1;
            const int height = (std::max(video.height, clip->height) + 1) & ~1;
            // The movie's own rate is kept, not the clip's; a missing rate or one above 120 is
            // replaced by 25.
            const double fps = video.frameRate && *video.frameRate <= 120.0 ? *video.frameRate : 25.0;
            // concat needs segments of equal size and pixel aspect, so clip and movie pass through
            // the same chain.
            const QString picture = QStringLiteral("scale=%1:%2,setsar=1,fps=%3,format=yuv420p")
                                        .arg(width)
                                        .arg(height)
                                        .arg(QString::number(fps, 'f', 3));
            // Sound on either side is enough to give the result a sound track; audioChain() fills
            // in the silent side.
            const bool withSound = clip->hasAudio || video.hasAudio;
            // Input 0 is the clip and input 1 the movie. The order of the -i arguments below must
            // match, or the clip would land at the end.
            QStringList filter
                = { QStringLiteral("[0:v:0]%1[v0]").arg(picture), QStringLiteral("[1:v:0]%1[v1]").arg(picture) };
            QString concat;
            if (withSound) {
                filter << audioChain(clip->hasAudio, 0, *clip->duration, QStringLiteral("a0"))
                       << audioChain(video.hasAudio, 1, *video.duration, QStringLiteral("a1"));
                concat = QStringLiteral("[v0][a0][v1][a1]concat=n=2:v=1:a=1[v][a]");
            } else {
                concat = QStringLiteral("[v0][v1]concat=n=2:v=1:a=0[v]");
            }
            filter << concat;

            const double total = *clip->duration + *video.duration;
            Rewrite job { movie.container, {}, total, total, true };
            job.inputsAndFilters = { QStringLiteral("-i"), QVExternalTool::fileArgument(clipFile), QStringLiteral("-i"),
                QVExternalTool::fileArgument(mMoviePath), QStringLiteral("-filter_complex"),
                filter.join(QLatin1Char(';')), QStringLiteral("-map"), QStringLiteral("[v]") };
            // The [a] label exists only in the graph with sound; mapping it otherwise would make
            // ffmpeg fail.
            if (withSound)
                job.inputsAndFilters << QStringLiteral("-map") << QStringLiteral("[a]");
            // The length is stored to the millisecond, and remove() later cuts exactly this much:
            // a 5 s clip is tagged "5.000".
            rewrite(job, kClipTagPrefix + seconds(*clip->duration));
        });
    });
}

void QVMovieClip::remove()
{
    readEditable(mMoviePath, [this](const Movie& movie) {
        const QString name = QFileInfo(mMoviePath).fileName();
        const std::optional<double> clipLength = taggedClipLength(movie.info.comment);
        if (!clipLength) {
            fail(QStringLiteral("The video \"%1\" does not begin with the restriction clip.").arg(name));
            return;
        }
        // Without this check the seek would go to or past the end and leave no picture to encode.
        if (*clipLength >= *movie.info.duration) {
            fail(QStringLiteral("The video \"%1\" has nothing after the restriction clip.").arg(name));
            return;
        }
        Rewrite job { movie.container, {}, *movie.info.duration - *clipLength, *movie.info.duration, false };
        // -ss stands before -i so that it seeks in the input; as the video is encoded anew, the
        // cut need not fall on a key frame. The question mark lets a movie without sound through.
        job.inputsAndFilters = { QStringLiteral("-ss"), seconds(*clipLength), QStringLiteral("-i"),
            QVExternalTool::fileArgument(mMoviePath), QStringLiteral("-map"), QStringLiteral("0:v:0"),
            QStringLiteral("-map"), QStringLiteral("0:a:0?") };
        rewrite(job, QString());
    });
}

void QVMovieClip::rewrite(const Rewrite& job, const QString& tagText)
{
    const QFileInfo movie(mMoviePath);
    // The unique name keeps the movie's suffix and folder: "film.mp4" gives ".film.", six random
    // characters and ".mp4".
    mNewVersion = std::make_unique<QTemporaryFile>(movie.dir().filePath(
        QLatin1Char('.') + movie.completeBaseName() + QStringLiteral(".XXXXXX.") + movie.suffix()));
    if (!mNewVersion->open()) {
        fail(QStringLiteral("Cannot write beside \"%1\": %2").arg(movie.fileName(), mNewVersion->errorString()));
        return;
    }
    // Closing keeps the file and its name on disk for ffmpeg to write into.
    mNewVersion->close();
    const QString written = mNewVersion->fileName();

    // -y is needed because the temporary file already exists, and -nostdin keeps ffmpeg from
    // waiting for keyboard input.
    QStringList args = { QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-v"),
        QStringLiteral("error"), QStringLiteral("-y") };
    args << job.inputsAndFilters << job.container.codecs;
    args << QStringLiteral("-metadata") << QStringLiteral("comment=") + tagText;
    args << QStringLiteral("-f") << job.container.muxer << QVExternalTool::fileArgument(written);

    auto* encoder = new QVExternalTool::Job(this);
    mTool = encoder;
    connect(encoder, &QVExternalTool::Job::finished, this,
        [this, encoder, job, written, name = movie.fileName()](const QVExternalTool::RunResult& run) {
            // Deleted later, since this code runs inside the encoder's own signal.
            encoder->deleteLater();
            if (stopped())
                return;
            if (!run.ok()) {
                fail(QStringLiteral("The video \"%1\" could not be rewritten: %2").arg(name, run.errorText));
                return;
            }
            mTool = QVExternalTool::probeLater(
                written, this, [this, job, written, name](const std::optional<MediaInfo>& result) {
                    if (stopped())
                        return;
                    // A successful exit is not enough: the play time may differ by 5% or one
                    // second, whichever is more (3.25 s for 65 s, 1 s for 10 s), and the tag must
                    // be there or absent as expected.
                    const bool complete = result && result->hasVideo && result->duration && *result->duration > 0.0
                        && std::abs(*result->duration - job.expectedSeconds)
                            <= std::max(1.0, job.expectedSeconds * 0.05)
                        && taggedClipLength(result->comment).has_value() == job.expectTag;
                    if (!complete) {
                        fail(QStringLiteral("The video \"%1\" could not be rewritten: the new version is incomplete.")
                                 .arg(name));
                        return;
                    }
                    // QTemporaryFile creates its file for the owner only, so the movie's
                    // permissions are copied before it takes the movie's place.
                    QFile::setPermissions(written, QFile::permissions(mMoviePath));
                    // rename(2) replaces the original in one step; both lie in the same folder.
                    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(mMoviePath).constData())
                        != 0) {
                        fail(QStringLiteral("The video \"%1\" could not be replaced.").arg(name));
                        return;
                    }
                    // The temporary name is gone after the rename, so finish() must not have it
                    // removed.
                    mNewVersion->setAutoRemove(false);
                    finish({ true, QString(), result->duration });
                });
        });
    QVExternalTool::Options options;
    options.timeoutMs = timeoutFor(job.workSeconds);
    options.outputCap = qint64 { 1024 } * 1024;
    options.stopGraceMs = 0; // a half-written version is removed anyway
    // Started only after finished is connected, so that an early end is not missed.
    encoder->start(QVExternalTool::ffmpegPath(), args, options);
}
