#pragma once

// Guards for the places where a site-provided text becomes part of a local path.

#include <QString>

namespace QVKitPaths {

// The longest file name the file systems we write to accept, in bytes.
inline constexpr int kMaxFileNameBytes = 255;

// A file name made safe from a site-provided text: control characters (NUL among them) and bidirectional
// formatting characters (U+202A-202E, U+2066-2069) dropped, "/" and "\"
// replaced by "_", a name that is empty or only dots replaced by `fallback`, and at most
// kMaxFileNameBytes - reserveBytes bytes of UTF-8, cut on a character boundary and keeping a short extension.
QString safeFileName(const QString& name, int reserveBytes = 0, const QString& fallback = QStringLiteral("untitled"));

// Base name and extension of a file name: the extension follows the last "." that is not the name's first
// character ("clip.flv" -> "clip", "flv"; ".hidden" -> ".hidden", "").
void splitExtension(const QString& fileName, QString& base, QString& extension);

// The extension of the last path component of an address, taken from its encoded path, kept only when it is
// 1 to 10 ASCII letters and digits; empty otherwise.
QString urlExtension(const QString& urlText);

// The last path component of an address, decoded; empty when there is none.
QString urlFileName(const QString& urlText);

// The longest prefix of `text` whose UTF-8 form fits in `maxBytes`, never splitting a character.
QString truncateUtf8(const QString& text, int maxBytes);

// A destination folder that downloads may use: absolute, without "." or ".." components.
bool isSafeFolder(const QString& folder);

} // namespace QVKitPaths
