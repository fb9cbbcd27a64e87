#pragma once

#include "core/QVExternalTool.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTemporaryFile;

// Puts the restriction clip in front of a video file, or takes it out again, with ffmpeg. The file is rewritten
// in place: the new version is written beside it under a unique name, checked, and only then renamed over the
// original, so a failure anywhere leaves the original as it was. A clipped file carries a tag with the clip's
// length, and only a tagged file has a clip taken out: cutting the start of a video that never had one would
// lose part of it. ffprobe and ffmpeg run without holding the caller's thread; the result comes later.
class QVMovieClip : public QObject {
    Q_OBJECT

public:
    struct Result {
        bool ok = false;
        QString errorText; // readable, when !ok
        std::optional<double> duration; // the file's play time afterwards, in seconds, when ok
    };
    using Done = std::function<void(const Result& result)>;

    // The tag's text in the container's comment, followed by the clip's length in seconds.
    static inline const QString kClipTagPrefix = QStringLiteral("qv-restriction-clip=");

    // Starts the edit and answers it; done gets the result later, on context's thread, and the edit then goes.
    // The edit is a child of context: when context goes first, the tools are stopped, the half-written version
    // removed, the movie left as it was and done never called. clipName: a file of the program's resources (such
    // as "640x480.mov"), or an absolute path.
    static QVMovieClip* addClipToMovie(const QString& moviePath, const QString& clipName, QObject* context, Done done);
    static QVMovieClip* deleteClipFromMovie(
        const QString& moviePath, const QString& clipName, QObject* context, Done done);

    // Stops the edit: the tool under way ends, the movie stays as it was and done gets a failure.
    void cancel();

    // The clip length a tagged file declares; nothing for an untagged file.
    static std::optional<double> taggedClipLength(const QString& comment);

    ~QVMovieClip() override;

private:
    struct Movie;
    struct Rewrite;

    QVMovieClip(const QString& moviePath, QObject* context, Done done);
    // Reads a movie the edit can write back: its container and what ffprobe says; nothing (after a failure was
    // told) otherwise.
    void readEditable(const QString& path, std::function<void(const Movie& movie)> next);
    void readVideo(const QString& path, std::function<void(std::optional<QVExternalTool::MediaInfo>)> next);
    void add(const QString& clipName);
    void remove();
    void rewrite(const Rewrite& job, const QString& tagText);
    void fail(const QString& text);
    void finish(const Result& result);
    // True (after the failure was told) when the edit was stopped while a tool ran.
    bool stopped();

    QString mMoviePath;
    Done mDone;
    QPointer<QVExternalTool::Job> mTool; // the tool under way
    std::unique_ptr<QTemporaryFile> mNewVersion; // removed unless it replaced the movie
    bool mCancelled = false;
    bool mFinished = false;
};
