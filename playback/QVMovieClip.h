#pragma once

#include <QString>

#include <optional>

// Puts the restriction clip in front of a video file, or takes it out again, with ffmpeg. The file is rewritten
// in place: the new version is written beside it under a unique name, checked, and only then renamed over the
// original, so a failure anywhere leaves the original as it was. A clipped file carries a tag with the clip's
// length, and only a tagged file has a clip taken out: cutting the start of a video that never had one would
// lose part of it. Runs on the caller's thread and may take a while for a long video.
class QVMovieClip {
public:
    struct Result {
        bool ok = false;
        QString errorText; // readable, when !ok
        std::optional<double> duration; // the file's play time afterwards, in seconds, when ok
    };

    // The tag's text in the container's comment, followed by the clip's length in seconds.
    static inline const QString kClipTagPrefix = QStringLiteral("qv-restriction-clip=");

    // clipName: a file of the program's resources (such as "640x480.mov"), or an absolute path.
    static Result addClipToMovie(const QString& moviePath, const QString& clipName);
    static Result deleteClipFromMovie(const QString& moviePath, const QString& clipName);

    // The clip length a tagged file declares; nothing for an untagged file.
    static std::optional<double> taggedClipLength(const QString& comment);
};
