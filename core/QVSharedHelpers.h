#pragma once

// Small stateless helpers shared by every subsystem: the system-version test, two image-file readers and
// three geometry helpers. Safe on any thread. Geometry takes and gives Qt's types, but all arithmetic is
// done in 32-bit float so every caller gets the same rounding.

#include <QRectF>
#include <QSizeF>
#include <QString>

// True when the system offers everything the newer code paths need (the version test the callers were
// written against: 10.5, 0x1050, or later). This platform has one generation, and it has all of them, so the
// answer is always yes.
bool isRunningLeapord();

// The rule behind isRunningLeapord() for a version in binary-coded decimal (10.4.11 is 0x104B).
bool isLeapordOrLaterSystemVersion(int bcdVersion);

// Short image type decided from the file's content ("jpeg", "png", "gif", "bmp", "tiff" where a reader for
// it is installed ...); a null QString when the path is missing or not a readable image.
QString getImageKind(const QString& path);

// Pixel width and height from the file's header (without applying any orientation); {0, 0} when unreadable.
QSizeF getDimensionsForImageAtPath(const QString& path);

// A rectangle of the given size centred in `rect`; a larger size puts the origin outside `rect`.
QRectF rectCenteredInRect(const QRectF& rect, const QSizeF& size);

// `size` scaled so that its longer side is `length` (it may grow). An empty {0, 0} size stays {0, 0}.
QSizeF scaledSize(const QSizeF& size, float length);

// `size` shrunk to fit in `bounds`, keeping its aspect; a size that fits is returned unchanged, nothing is
// enlarged. An empty {0, 0} size stays {0, 0}.
QSizeF scaledSize(const QSizeF& size, const QSizeF& bounds);
