#pragma once

#include <QString>

// The site keys of the plug-ins the tests load (each plug-in's own property list names its key).
namespace qvtest {

inline const QString kClipwell = QStringLiteral("http://www.clipwell.example");
inline const QString kAlbumora = QStringLiteral("http://www.albumora.example");
inline const QString kVomaro = QStringLiteral("http://www.vomaro.example");
inline const QString kImbrook = QStringLiteral("http://www.imbrook.example");
inline const QString kPictarn = QStringLiteral("http://www.pictarn.example");

} // namespace qvtest
