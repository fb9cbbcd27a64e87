#pragma once

// Photos stored on their side with an EXIF orientation tag, as cameras and phones write them, and what each of
// the eight orientations looks like once stood upright. Header only: it needs Qt Gui, which the base kit does
// not link.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace qvtest {

// The corners of a photo as it is stored; each quarter of a stored photo has a colour of its own.
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

inline QRgb cornerColour(Corner corner)
{
    switch (corner) {
    case Corner::TopLeft:
        return qRgb(230, 30, 30);
    case Corner::TopRight:
        return qRgb(30, 200, 30);
    case Corner::BottomLeft:
        return qRgb(30, 30, 230);
    case Corner::BottomRight:
        return qRgb(240, 240, 30);
    }
    return 0;
}

// One orientation tag value and where the stored corners go when the photo stands upright.
struct Orientation {
    int tag; // 1 to 8
    bool turned; // a quarter turn: width and height swap
    Corner topLeft, topRight; // the stored corners that end up top left and top right
};

inline const std::array<Orientation, 8>& allOrientations()
{
    using C = Corner;
    static const std::array<Orientation, 8> rows { {
        { 1, false, C::TopLeft, C::TopRight }, { 2, false, C::TopRight, C::TopLeft }, // mirrored left to right
        { 3, false, C::BottomRight, C::BottomLeft }, // half a turn
        { 4, false, C::BottomLeft, C::BottomRight }, // mirrored top to bottom
        { 5, true, C::TopLeft, C::BottomLeft }, // mirrored along the diagonal
        { 6, true, C::BottomLeft, C::TopLeft }, // to be turned clockwise: a phone held upright
        { 7, true, C::BottomRight, C::TopRight }, // mirrored along the other diagonal
        { 8, true, C::TopRight, C::BottomRight }, // to be turned anticlockwise
    } };
    return rows;
}

inline QSize uprightSize(const Orientation& orientation, const QSize& stored)
{
    return orientation.turned ? stored.transposed() : stored;
}

// Writes a JPEG of the stored size, one colour a quarter, with an EXIF segment carrying the orientation tag.
inline bool writeOrientedJpeg(const QString& path, const QSize& stored, int tag)
{
    QImage image(stored, QImage::Format_RGB32);
    const int halfW = stored.width() / 2;
    const int halfH = stored.height() / 2;
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x) {
            const Corner corner = y < halfH ? (x < halfW ? Corner::TopLeft : Corner::TopRight)
                                            : (x < halfW ? Corner::BottomLeft : Corner::BottomRight);
            image.setPixel(x, y, cornerColour(corner));
        }
    QByteArray jpeg;
    {
        QFile buffer(path);
        if (!image.save(path, "JPEG", 95) || !buffer.open(QIODevice::ReadOnly))
            return false;
        jpeg = buffer.readAll();
    }
    // APP1 right after the start marker: "Exif", a big-endian TIFF header, one IFD holding Orientation (0x0112).
    QByteArray exif = QByteArrayLiteral("\xFF\xE1\x00\x22"
                                        "Exif\x00\x00"
                                        "MM\x00\x2A\x00\x00\x00\x08"
                                        "\x00\x01"
                                        "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00"
                                        "\x00\x00\x00\x00");
    exif[29] = static_cast<char>(tag);
    jpeg.insert(2, exif);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(jpeg) == jpeg.size();
}

// Whether `shown` is the stored photo stood upright (and perhaps scaled to `size`): its size, and the colours at
// the middle of its top-left and top-right quarters. JPEG blurs colours a little, hence the tolerance.
inline ::testing::AssertionResult standsUpright(const QImage& shown, const Orientation& orientation, const QSize& size)
{
    if (shown.size() != size)
        return ::testing::AssertionFailure() << "size " << shown.width() << "x" << shown.height() << ", expected "
                                             << size.width() << "x" << size.height();
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 60 && std::abs(qGreen(a) - qGreen(b)) < 60
            && std::abs(qBlue(a) - qBlue(b)) < 60;
    };
    const int y = size.height() / 4;
    if (!near(shown.pixel(size.width() / 4, y), cornerColour(orientation.topLeft)))
        return ::testing::AssertionFailure() << "wrong picture at the top left";
    if (!near(shown.pixel(size.width() * 3 / 4, y), cornerColour(orientation.topRight)))
        return ::testing::AssertionFailure() << "wrong picture at the top right";
    return ::testing::AssertionSuccess();
}

} // namespace qvtest
