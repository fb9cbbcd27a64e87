#pragma once

#include <QString>

#include <functional>
#include <optional>

// Puts the restriction clip in front of a video file or takes it out again, as the item commands need it. The
// program gives the movie-clip editor of playback; tests give a fake. Main thread; the edit runs without
// holding it, and its result comes later, never within the call.
class QVRestrictionClip {
public:
    struct Result {
        bool ok = false;
        QString errorText; // readable, when !ok
        std::optional<double> duration; // the play time afterwards, in seconds
    };
    inline static const QString kClipName = QStringLiteral("640x480.mov");
    using Done = std::function<void(const Result& result)>;

    virtual ~QVRestrictionClip() = default;
    virtual void addClipToMovie(const QString& moviePath, const QString& clipName, Done done) = 0;
    virtual void deleteClipFromMovie(const QString& moviePath, const QString& clipName, Done done) = 0;
};
