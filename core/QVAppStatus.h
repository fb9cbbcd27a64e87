#pragma once

#include <QLatin1String>

#include <atomic>

// Posted whenever the activity bits change and whenever the play display mode changes to anything but
// full screen. Object: the activity bits after the change (int); no userInfo.
inline constexpr QLatin1String kQVAppStatusChangedNotification { "QVAppStatusChangedNotification" };

// The one record of the long activities in progress and of how playback is displayed. Whoever starts or
// ends an activity sets or resets its bit; whoever must hold back reads the bits or observes the
// notification.
class QVAppStatus {
public:
    // Activity bits.
    enum Status : int {
        kBurning = 1,
        kPlaying = 2,
        kSlideshowPlaying = 4,
        kUpdateInstalling = 8,
        kVideoExporting = 16,
    };

    // Play display modes.
    enum Mode : int {
        kModeMainWindow = 0,
        kModeFullScreen = 1,
        kModeSeparateWindow = 2,
        kModeNoPlayback = 3,
    };

    // The shared instance, made on first use (thread-safe); it lives until the process ends.
    static QVAppStatus& appStatus();

    int getAppStatus() const;
    // Adds the bits to the set and posts the notification.
    void setAppStatus(int bits);
    // Takes the bits out of the set (passing the whole current set clears everything) and posts the
    // notification, even when nothing was set.
    void resetAppStatus(int bits);

    int appMode() const;
    // Stores the mode; posts the notification (with the bits, not the mode) unless the mode is full screen.
    void setAppMode(int mode);

    QVAppStatus(const QVAppStatus&) = delete;
    QVAppStatus& operator=(const QVAppStatus&) = delete;

private:
    QVAppStatus() = default;
    void postChanged(int bits);

    // Atomic: activities may start or end on worker threads while the main thread reads.
    std::atomic<int> mAppStatus { 0 };
    std::atomic<int> mAppMode { kModeNoPlayback };
};
