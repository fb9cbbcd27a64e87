#pragma once

#include <QImage>
#include <QString>

// Makes a video's thumbnail from one of its frames, read in the process (QVVideoFileReader); a file the libraries
// cannot open goes to the ffprobe and ffmpeg programs instead. Every media item has its own. Synchronous (the
// programs bounded by their watchdog); uses QImage only, so it may run on any thread.
class QVVideoThumbanilCreator {
public:
    static constexpr int kThumbnailWidth = 172;
    static constexpr int kThumbnailHeight = 134;

    // The frame at 1 s (2 s for a movie shorter than 1 s; 11 s for a restricted item), scaled to 172 x 134
    // without keeping the aspect ratio, smoothly, fully opaque. A movie with no frame at that time (shorter
    // than the sampling time) gives its last frame; a file with no frame at all (missing, corrupt, not a
    // video, or, for a file only the programs could read, ffmpeg missing) gives the "thumbnail not available" image.
    QImage createThumbnailForGivenVideoIsRestricted(const QString& path, bool isRestricted) const;

    // The sampling time for a movie of the given length (unknown: 1 s).
    static double frameTimeForDuration(double durationSeconds, bool isRestricted);
};
