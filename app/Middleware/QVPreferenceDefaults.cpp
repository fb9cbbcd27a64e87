/*
 * Builds the table of preference defaults and hands it to the user defaults in one call. The table
 * is made anew on each call, with the download folder worked out at that moment.
 */
#include "app/Middleware/QVPreferenceDefaults.h"

#include "platform/UserDefaults.h"

#include <QStandardPaths>

namespace QVPreferenceDefaults {

QString defaultDownloadLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quorvel User Data");
}

QVariantMap defaultPreferenceValues()
{
    // Some switches are the numbers 0 and 1, others true booleans, so readers should convert the
    // value and not test its type. The window frame key has no entry and therefore no default.
    return {
        // General
        { kDownloadLocation, defaultDownloadLocation() },
        { kCheckForUpdates, 1 },
        { kKeepOriginalVideos, 0 },
        { kDownladHighQualityVideo, 1 },
        { kVideoDestinationMedia, 0 },
        { kPhotoDestinationMedia, 0 },
        // Playback
        { kPlaySoundEffects, true },
        { kWindowForVideoDisplayNewkey, 0 },
        { kPhotoDisplayMode, 0 },
        { kShowQuicklookButton, 1 },
        { kShowPlayButtonOption, 1 },
        // Parental: while "ViewRestrictedVideos" reads YES, restricted items are refused.
        { kDisplayWarning, true },
        { kViewRestrictedVideos, true },
        { kLastSelectedView, QStringLiteral("General") },
    };
}

void registerDefaults()
{
    UserDefaults::standardUserDefaults().registerDefaults(defaultPreferenceValues());
}

} // namespace QVPreferenceDefaults
