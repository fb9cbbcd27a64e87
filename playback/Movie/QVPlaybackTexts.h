#pragma once

#include <QString>

// The messages playback shows in place of a movie or photo that cannot be shown.
namespace QVPlaybackTexts {

QString fileMissing();
QString unsupportedFormat();
QString cannotPlay(const QString& detail);
QString itemDeleted();

} // namespace QVPlaybackTexts
