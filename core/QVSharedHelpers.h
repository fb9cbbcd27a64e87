#pragma once

// Small stateless helpers shared by every subsystem: the system-version test, three image-file readers and
// three geometry helpers. Safe on any thread. Geometry takes and gives Qt's types, but all arithmetic is
// done in 32-bit float so every caller gets the same rounding.

#include <QImage>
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

// Photos are measured and shown upright, as their orientation tag (EXIF) says: a portrait photo from a phone,
// stored on its side, is taller than wide wherever it appears. Every reader of a photo goes through these two.

// Pixel width and height as the photo stands upright, from the file's header (no decoding); {0, 0} when
// unreadable.
QSizeF getDimensionsForImageAtPath(const QString& path);

// The photo decoded upright and no larger than `bounds`, keeping its aspect (never enlarged, never 0 pixels wide);
// an invalid `bounds` decodes it whole. Readers that can, like JPEG's, decode straight at the smaller size, so a
// large photo never sits in memory whole. Null when the file cannot be read.
QImage readUprightImage(const QString& path, const QSize& bounds = QSize());

// A rectangle of the given size centred in `rect`; a larger size puts the origin outside `rect`.
QRectF rectCenteredInRect(const QRectF& rect, const QSizeF& size);

// `size` scaled so that its longer side is `length` (it may grow). An empty {0, 0} size stays {0, 0}.
QSizeF scaledSize(const QSizeF& size, float length);

// `size` shrunk to fit in `bounds`, keeping its aspect; a size that fits is returned unchanged, nothing is
// enlarged. An empty {0, 0} size stays {0, 0}.
QSizeF scaledSize(const QSizeF& size, const QSizeF& bounds);
