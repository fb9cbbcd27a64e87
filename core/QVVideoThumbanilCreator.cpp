/*
 * Picks one frame of a video and turns it into a fixed-size thumbnail. The sampling time follows
 * from the movie's length, the last frame stands in when that time yields nothing, and the
 * placeholder image covers the rest.
 */
#include "core/QVVideoThumbanilCreator.h"

#include "core/QVExternalTool.h"
#include "core/QVThumbnailsManager.h"
#include "core/QVVideoFileReader.h"

#include <QFileInfo>

double QVVideoThumbanilCreator::frameTimeForDuration(double durationSeconds, bool isRestricted)
{
    if (isRestricted)
        return 11.0;
    // A 0.4 s movie is asked for 2 s, past its end, so the caller falls back to the last frame.
    // The caller passes an unknown length as -1, which lands on 1 s.
    return durationSeconds >= 0.0 && durationSeconds < 1.0 ? 2.0 : 1.0;
}

QImage QVVideoThumbanilCreator::createThumbnailForGivenVideoIsRestricted(const QString& path, bool isRestricted) const
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QVThumbnailsManager::notAvailableImage();

    QImage frame;
    QVVideoFileReader reader(path);
    if (reader.isOpen()) {
        frame = reader.frameAt(frameTimeForDuration(reader.duration().value_or(-1.0), isRestricted));
        if (frame.isNull())
            frame = reader.lastFrame(); // shorter than the sampling time
    } else {
        // A file the libraries cannot open may still be one the programs read.
        const std::optional<double> length = QVExternalTool::duration(path);
        frame = QVExternalTool::frameAt(path, frameTimeForDuration(length.value_or(-1.0), isRestricted));
        if (frame.isNull())
            frame = QVExternalTool::lastFrame(path);
    }
    if (frame.isNull())
        return QVThumbnailsManager::notAvailableImage();

    const QImage scaled
        = frame.scaled(kThumbnailWidth, kThumbnailHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_RGB32);
    // If scaling or conversion fails, the frame goes out in its own size and format.
    return scaled.isNull() ? frame : scaled;
}
