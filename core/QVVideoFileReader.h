#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Reads a video file's length and its frames in the process, through libavformat, libavcodec and libswscale,
// with the answers the ffprobe and ffmpeg programs give for it (QVExternalTool::duration, frameAt, lastFrame): the
// container's duration after its streams are probed, and the first frame shown at or after a time as ffmpeg's
// input seek picks it, converted to RGB as ffmpeg's PNG output is. One reader opens one file once; a file the
// libraries cannot open leaves it closed (isOpen() false), and the caller asks the outside program instead.
// Blocking (a read that takes longer than the programs' time-out, ten seconds, gives up) and on one thread at a time;
// uses QImage only, so any thread may own one. durationLater runs a reader on a thread of the readers' own and answers
// on the main thread.
class QVVideoFileReader {
public:
    explicit QVVideoFileReader(const QString& path);
    ~QVVideoFileReader();
    QVVideoFileReader(const QVVideoFileReader&) = delete;
    QVVideoFileReader& operator=(const QVVideoFileReader&) = delete;

    bool isOpen() const { return mFile != nullptr; }

    // Seconds, to the microsecond the container gives; unset when it gives none (or the file is not open).
    std::optional<double> duration() const;
    // The first video frame at or after `seconds` from the start (ffmpeg's "-ss seconds -i file -frames:v 1"), in
    // QImage::Format_RGB32; a null image when there is none (past the end, no video, undecodable).
    QImage frameAt(double seconds);
    // The last frame of the video; a null image when there is none.
    QImage lastFrame();

    // What durationLater answers: whether the libraries could open the file, and its duration when they could.
    struct DurationRead {
        bool opened = false;
        std::optional<double> duration;
    };
    // Reads the duration on a thread of the readers' own (at most two files at once); done gets the answer later,
    // on the main thread. Without an application object it reads at once and answers before it returns.
    static void durationLater(const QString& path, std::function<void(DurationRead)> done);

private:
    struct File;
    QImage firstFrameFrom(std::int64_t seekTarget, std::int64_t keepFrom);

    std::unique_ptr<File> mFile;
};
