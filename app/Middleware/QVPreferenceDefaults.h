#pragma once

#include <QString>
#include <QVariantMap>

// The preference keys the program registers defaults for, and their values. The preferences controller
// registers them when it is first made, early in start-up; code that reads a key before then sees only stored
// values.
namespace QVPreferenceDefaults {

inline const QString kDownloadLocation = QStringLiteral("DownloadLocation");
inline const QString kCheckForUpdates = QStringLiteral("CheckForUpdates");
inline const QString kKeepOriginalVideos = QStringLiteral("KeepOriginalVideos");
inline const QString kDownladHighQualityVideo = QStringLiteral("DownladHighQualityVideo");
inline const QString kVideoDestinationMedia = QStringLiteral("VideoDestinationMedia");
inline const QString kPhotoDestinationMedia = QStringLiteral("PhotoDestinationMedia");
inline const QString kLastSelectedView = QStringLiteral("LastSelectedView");
inline const QString kPlaySoundEffects = QStringLiteral("PlaySoundEffects");
inline const QString kWindowForVideoDisplayNewkey = QStringLiteral("WindowForVideoDisplayNewkey");
inline const QString kPhotoDisplayMode = QStringLiteral("PhotoDisplayMode");
inline const QString kShowQuicklookButton = QStringLiteral("ShowQuicklookButton");
inline const QString kShowPlayButtonOption = QStringLiteral("ShowPlayButtonOption");
inline const QString kDisplayWarning = QStringLiteral("DisplayWarning");
inline const QString kViewRestrictedVideos = QStringLiteral("ViewRestrictedVideos");

inline const QString kApplicationWindowFrame = QStringLiteral("Application_Window_Frame");

// "Quorvel User Data" below the user's documents folder (not made here).
QString defaultDownloadLocation();

// The fourteen registered keys and their defaults.
QVariantMap defaultPreferenceValues();

// Registers them with the user defaults.
void registerDefaults();

} // namespace QVPreferenceDefaults
