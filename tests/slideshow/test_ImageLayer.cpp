/*
 * Checks how a photo is laid into a slideshow frame: scaled by the smaller side ratio, centred,
 * with black around it. The first test works on the arithmetic of placement alone; the later ones
 * build a layer from an image or a path and compare single pixels of the frame, which needs plain
 * colours and points away from the photo's edges.
 */
#include "slideshow/QVImageLayer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

QImage solid(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(ImageLayer, FitsAndCentresThePhoto)
{
    struct Row {
        QSizeF photo;
        QRectF expected;
    };
    // The scale is the smaller of the two side ratios: 400 x 100 into 640 x 480 gives min(1.6,
    // 4.8) = 1.6, so 640 x 160, with (480 - 160) / 2 = 160 above it.
    const Row rows[] = {
        { { 400, 100 }, { 0, 160, 640, 160 } }, // wider than the frame: bars above and below
        { { 100, 400 }, { 260, 0, 120, 480 } }, // taller: bars at the sides
        { { 320, 240 }, { 0, 0, 640, 480 } }, // same proportions, enlarged
        { { 1280, 960 }, { 0, 0, 640, 480 } }, // same proportions, reduced
    };
    for (const Row& row : rows)
        EXPECT_EQ(QVImageLayer::placement(row.photo, QSizeF(640, 480)), row.expected) << row.photo.width();
    EXPECT_TRUE(QVImageLayer::placement(QSizeF(0, 0), QSizeF(640, 480)).isEmpty());
}

TEST(ImageLayer, AWidePhotoGetsBlackBarsAboveAndBelow)
{
    const QVImageLayer layer(solid(400, 100, qRgb(255, 255, 255)), QSize(640, 480));
    const QImage& frame = layer.layerImage();
    ASSERT_EQ(frame.size(), QSize(640, 480));
    EXPECT_EQ(frame.pixel(320, 10), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(320, 470), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(320, 240), qRgb(255, 255, 255));
    EXPECT_EQ(frame.pixel(2, 240), qRgb(255, 255, 255));
}

TEST(ImageLayer, ATallPhotoGetsBlackBarsAtTheSides)
{
    const QVImageLayer layer(solid(100, 400, qRgb(255, 255, 255)), QSize(640, 480));
    const QImage& frame = layer.layerImage();
    EXPECT_EQ(frame.pixel(10, 240), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(630, 240), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(320, 2), qRgb(255, 255, 255));
}

TEST(ImageLayer, ReadsThePhotoFromItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    // PNG keeps the colour exactly, and 64 x 48 has the frame's proportions, so the pixel can be
    // compared for equality.
    ASSERT_TRUE(solid(64, 48, qRgb(10, 200, 30)).save(path));
    const QVImageLayer layer(path, QSize(640, 480));
    EXPECT_EQ(layer.image().size(), QSize(64, 48));
    EXPECT_EQ(layer.layerImage().pixel(320, 240), qRgb(10, 200, 30));
}

TEST(ImageLayer, AMissingPhotoGivesABlackFrame)
{
    const QVImageLayer layer(QStringLiteral("/nonexistent/photo.jpg"), QSize(160, 120));
    EXPECT_TRUE(layer.image().isNull());
    ASSERT_EQ(layer.layerImage().size(), QSize(160, 120));
    EXPECT_EQ(layer.layerImage().pixel(80, 60), qRgb(0, 0, 0));
}

} // namespace
