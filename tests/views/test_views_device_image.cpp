// Pictures made for a device pixel ratio: their pixels are the size in points times the ratio, and they are drawn
// back at their size in points.

#include "views/Controls/QVDeviceImage.h"

#include <QIcon>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(DeviceImage, PixelsAreThePointsTimesTheRatioRoundedUp)
{
    // Each side is rounded by itself: at 1.5, 975 gives 1462.5 and so 1463, while 630 gives
    // exactly 945. A side of 0 stays 0 and is not raised to one pixel.
    const struct {
        QSizeF points;
        qreal ratio;
        QSize pixels;
    } cases[] = {
        { { 100, 30 }, 1.0, { 100, 30 } },
        { { 100, 30 }, 2.0, { 200, 60 } },
        { { 100, 30 }, 3.0, { 300, 90 } },
        { { 975, 630 }, 1.25, { 1219, 788 } }, // 1218.75 x 787.5: a part pixel is a whole one
        { { 975, 630 }, 1.5, { 1463, 945 } },
        { { 100, 10 }, 1.1, { 110, 11 } }, // 110.00000000000001 by arithmetic, no pixel more
        { { 100, 30 }, 0.0, { 100, 30 } }, // no ratio known: 1
        { { 0, 30 }, 2.0, { 0, 60 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points.width() << "x" << c.points.height() << " at " << c.ratio);
        EXPECT_EQ(QVDeviceImage::pixelSize(c.points, c.ratio), c.pixels);
    }
}

TEST(DeviceImage, AnImageCarriesItsRatioAndIsDrawnAtItsPoints)
{
    // At each of these ratios 40 by 24 comes to whole pixels, such as 50 by 30 at 1.25, so
    // dividing by the ratio gives back exactly the points asked for.
    for (const qreal ratio : { 1.0, 1.25, 1.5, 2.0, 3.0 }) {
        SCOPED_TRACE(ratio);
        const QSize points(40, 24);
        const QImage image = QVDeviceImage::image(points, ratio);
        EXPECT_EQ(image.size(), QVDeviceImage::pixelSize(points, ratio));
        EXPECT_DOUBLE_EQ(image.devicePixelRatio(), ratio);
        EXPECT_EQ(image.deviceIndependentSize().toSize(), points);
        // A new QImage holds undefined pixels until it is filled, so a see-through corner means
        // the helper has cleared it.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "made transparent";
    }
}

TEST(DeviceImage, APainterOnTheImageWorksInPoints)
{
    QImage image = QVDeviceImage::image(QSize(10, 10), 2.0);
    QPainter painter(&image);
    // At ratio 2 the image is 20 pixels wide, and x = 5 in points falls on pixel 10. Columns 9 and
    // 10 below are therefore the two sides of the edge.
    painter.fillRect(QRectF(5, 0, 5, 10), Qt::red); // the right half, in points
    painter.end();
    EXPECT_EQ(image.pixelColor(9, 10).alpha(), 0);
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(19, 19), QColor(Qt::red));
}

TEST(DeviceImage, APixmapCarriesItsRatio)
{
    const QPixmap pixmap = QVDeviceImage::pixmap(QSize(16, 16), 2.0);
    // size() counts pixels, so it is twice the 16 points.
    EXPECT_EQ(pixmap.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(16, 16));
}

TEST(DeviceImage, AnIconHasItsOwnPixelsForPlainAndHiDpiScreens)
{
    int drawn = 0;
    const QIcon icon = QVDeviceImage::icon(QSize(16, 16), [&drawn](QPainter& painter) {
        ++drawn;
        painter.fillRect(QRectF(0, 0, 16, 16), Qt::blue); // the whole icon, in points
    });
    // Checked before any pixmap is asked for: the callback runs once for each of the ratios 1, 2
    // and 3 while the icon is made. It may therefore hold references to locals, as it does here.
    EXPECT_EQ(drawn, 3);
    for (const qreal ratio : { 1.0, 2.0, 3.0 }) {
        SCOPED_TRACE(ratio);
        const QPixmap shown = icon.pixmap(QSize(16, 16), ratio);
        EXPECT_EQ(shown.size(), QSize(16, 16) * ratio);
        EXPECT_DOUBLE_EQ(shown.devicePixelRatio(), ratio);
        const QImage pixels = shown.toImage();
        // The far corner is reached only if the painter was scaled: at ratio 3 it is pixel 47, and
        // an unscaled fill of 16 would stop at pixel 15.
        EXPECT_EQ(pixels.pixelColor(pixels.width() - 1, pixels.height() - 1), QColor(Qt::blue))
            << "drawn over all its pixels";
    }
}

} // namespace
