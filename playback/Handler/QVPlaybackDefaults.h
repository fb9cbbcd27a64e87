/*
 * Holds the key strings as inline constants shared by the including sources. They name stored
 * values, so a changed spelling no longer finds what was saved before.
 */
#pragma once

#include <QString>

// The user defaults playback reads and writes.
inline const QString kWindowForVideoDisplay = QStringLiteral("WindowForVideoDisplayNewkey");
inline const QString kPlayPhotoModeKey = QStringLiteral("PhotoDisplayMode");
inline const QString kMovieVolume = QStringLiteral("Movie_Volume");
inline const QString kSeperateWindowFrame = QStringLiteral("SeperateWindowFrame");
inline const QString kViewRestrictedVideos = QStringLiteral("ViewRestrictedVideos");
inline const QString kPlaySoundEffects = QStringLiteral("PlaySoundEffects");
