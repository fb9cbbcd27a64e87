#pragma once

#include "core/QVMediaItem.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

// The media item of a video: a media item with a play time, as the site gave it or, once the video is downloaded
// and converted, as read from the file ("HH:MM:SS", the hours within the day).
class QVVideoItem : public QVMediaItem {
public:
    QVVideoItem() = default;

    QString playTime() const;
    void setPlayTime(const QString& playTime);

    // Reads the play time from the downloaded file (state 3 or 4); any other state, or a file without a
    // readable duration, clears it. Main thread; the file is read in the process on a thread of the readers'
    // (QVVideoFileReader), or by ffprobe when the libraries cannot open it, without holding the main thread, and
    // then (may be empty) follows once the time is set. A later read supersedes one still under way.
    void setPlayTimeForMovie(std::function<void()> then = {});

    // "HH:MM:SS" of a duration in seconds: days and the fraction of a second dropped; nothing for a negative or
    // non-finite duration.
    static std::optional<QString> playTimeStringForDuration(double seconds);

    void capSiteTexts() override;

    void serializeWithObject(QVSaveDataConversion& adapter) override;
    void deserializeWithObject(QVSaveDataConversion& adapter) override;

protected:
    void conversionCompleted() override;

private:
    mutable std::mutex mPlayTimeLock; // guards mPlayTime
    QString mPlayTime;
    std::atomic<int> mPlayTimeRead { 0 }; // the latest read from the file; an older answer is dropped
};
