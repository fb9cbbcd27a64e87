#pragma once

#include <QString>

#include <optional>

// Puts the restriction clip in front of a video file or takes it out again, as the item commands need it. The
// program gives the movie-clip editor of playback; tests give a fake. Runs on the caller's thread.
class QVRestrictionClip {
public:
    struct Result {
        bool ok = false;
        QString errorText; // readable, when !ok
        std::optional<double> duration; // the play time afterwards, in seconds
    };
    inline static const QString kClipName = QStringLiteral("640x480.mov");

    virtual ~QVRestrictionClip() = default;
    virtual Result addClipToMovie(const QString& moviePath, const QString& clipName) = 0;
    virtual Result deleteClipFromMovie(const QString& moviePath, const QString& clipName) = 0;
};
