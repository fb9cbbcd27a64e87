/*
 * Draws one grid cell and finds what lies under a point in the same pass, so that buttons are hit
 * where they are painted. drawStateAndControlsForItem lays out the cell, gets the picture, paints
 * it with its captions and marks, and hands over to drawOverlay for the buttons; without a painter
 * it only tests the point, and without a point it only draws. prepareItemForDraw belongs before
 * it, since in original-image mode the picture's place comes from the dimension text stored there.
 * Scaled pictures are kept in a cache between calls.
 */
#include "views/Grid/QVItemDrawClass.h"

#include "core/QVAggregate.h"
#include "core/QVImageStore.h"
#include "core/QVMediaItem.h"
#include "core/QVSharedHelpers.h"
#include "core/QVVideoItem.h"
#include "views/Controls/QVNamedImage.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

inline const QString kButtonsImage = QStringLiteral("Buttons.png");
inline const QString kStreamImage = QStringLiteral("Stream1.png");
inline const QString kDownloadImage = QStringLiteral("Download.png");
inline const QString kCancelDownloadImage = QStringLiteral("Stop.png");
inline const QString kPlayImage = QStringLiteral("Arrow.png");
inline const QString kViewImage = QStringLiteral("View.png");
inline const QString kNetWorkDisconnectedImage = QStringLiteral("NetworkBreak.png");
inline const QString kNotViewedImage = QStringLiteral("download_alert.png");
inline const QString kRestrictedImage = QStringLiteral("Restricted_Video_Icon30.png");

// The overlay's words are the cell's own artwork, not looked up.
inline const QString kStreamText = QStringLiteral("Stream");
inline const QString kDownloadText = QStringLiteral("Download");
inline const QString kCancelText = QStringLiteral("Cancel");
inline const QString kPlayText = QStringLiteral("Play");
inline const QString kQuickLookText = QStringLiteral("Quick Look");
inline const QString kNoNetworkText = QStringLiteral("No network available");

constexpr double kCellInset = 6.0;
// Room kept between a button's word and its right edge.
constexpr double kLabelMargin = 3.0;
constexpr double kCaptionHeight = 39.0;
constexpr double kWellInset = 3.0;
constexpr double kFrameInset = 0.75;
constexpr double kTallThumbnailLength = 134.0;
// The cache counts cost in KiB, so this limit is 96 MiB of pixels.
constexpr int kScaledCacheKiB = 96 * 1024;

const QColor kCaptionColor = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.7f);
const QColor kWellShade = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f);
const QColor kProgressTrack = QColor::fromRgbF(0.6392f, 0.3647f, 0.3216f, 0.5f);
const QColor kProgressDone = QColor::fromRgbF(0.902f, 0.4392f, 0.3216f, 1.0f);

bool isDownloaded(int state)
{
    return state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed;
}

bool isDownloading(int state)
{
    // A paused download counts as running here: it keeps its progress bar and its Cancel button.
    return state == QVMediaItem::kDownloading || state == QVMediaItem::kDownloadPaused;
}

bool hasPoint(const QPointF& point)
{
    // The point (0, 0) stands for no point at all, so a position exactly at the origin hits
    // nothing.
    return !point.isNull();
}

// The caption font: the system face at 10 points.
QFont captionFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    return font;
}

// A frame drawn inside the rectangle, as wide as asked; hairlines fade rather than vanish.
void frameRect(QPainter& painter, const QRectF& rect, double width, QColor color)
{
    if (rect.isEmpty())
        return;
    if (width < 1.0) {
        // The line is drawn one unit wide and the thinness is turned into transparency: a width of
        // 0.2 gives half the colour's alpha, 0.3 gives three quarters.
        color.setAlphaF(color.alphaF() * std::max(width, 0.2) * 2.5);
        width = 1.0;
    }
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), width), color);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - width, rect.width(), width), color);
    // The side strips leave out the corners, which the top and bottom strips have covered; a
    // translucent colour painted twice would show darker there.
    painter.fillRect(QRectF(rect.left(), rect.top() + width, width, rect.height() - 2 * width), color);
    painter.fillRect(QRectF(rect.right() - width, rect.top() + width, width, rect.height() - 2 * width), color);
}

void shadeWell(QPainter& painter, const QRectF& well)
{
    // This darkens whatever is already in the well, so the picture must be painted before it and
    // the buttons after.
    painter.fillRect(well, kWellShade);
    frameRect(painter, well, 0.3, Qt::gray);
}

void textAt(QPainter& painter, const QPointF& point, const QString& text)
{
    // The box is just roomy; with left and top alignment the text starts at the point itself.
    painter.drawText(QRectF(point, QSizeF(400.0, 40.0)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// A button's word, from the point to the button's right edge: a face whose word runs wider is drawn smaller.
void labelIn(QPainter& painter, const QPointF& point, const QRectF& button, const QString& text)
{
    // The font is put back at the end, so a word that had to shrink does not make the next one
    // smaller too.
    const QFont before = painter.font();
    painter.setFont(QVItemDrawClass::labelFont(before, text, button.right() - kLabelMargin - point.x()));
    textAt(painter, point, text);
    painter.setFont(before);
}

} // namespace

QFont QVItemDrawClass::labelFont(const QFont& font, const QString& text, double width)
{
    constexpr int kSmallestPixelSize = 7;
    QFont fitted = font;
    // A font set in points reports a pixel size of -1; QFontInfo then gives the size really in
    // use, from which the steps down can start.
    int size = fitted.pixelSize() > 0 ? fitted.pixelSize() : QFontInfo(fitted).pixelSize();
    // The word shrinks one pixel at a time and stops at 7 even if it is still too wide. A font
    // that already fits comes back unchanged.
    while (size > kSmallestPixelSize && QFontMetricsF(fitted).horizontalAdvance(text) > width) {
        --size;
        fitted.setPixelSize(size);
    }
    return fitted;
}

// ---- geometry ----

QVCellGeometry QVCellGeometry::forCell(const QRectF& cell, bool video)
{
    // The rectangles are nested, each made from the one before, so the order of these lines
    // matters. A 200 by 200 cell at the origin gives an inner area of 188 by 188 at (6, 6), a
    // picture area 149 high above a caption of 39, a well of 182 by 143 and a frame of 180.5 by
    // 141.5 at (9.75, 9.75).
    QVCellGeometry g;
    g.cell = cell;
    g.inner = cell.adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
    g.picture = QRectF(g.inner.x(), g.inner.y(), g.inner.width(), g.inner.height() - kCaptionHeight);
    g.caption = QRectF(g.inner.x(), g.inner.y() + g.inner.height() - kCaptionHeight, g.inner.width(), kCaptionHeight);
    g.well = g.picture.adjusted(kWellInset, kWellInset, -kWellInset, -kWellInset);
    g.frame = g.well.adjusted(kFrameInset, kFrameInset, -kFrameInset, -kFrameInset);
    const QRectF& f = g.frame;
    // The height follows the frame's: with a frame 141.5 high the bar is 45.5 high and starts 40
    // above the frame's bottom.
    g.wideBar = QRectF(f.x() + 1, f.y() + f.height() - 40, f.width() - 2, f.height() - 96);
    g.offlineText = QRectF(f.x() + 21, f.y() + f.height() - 72, f.width() - 42, 25);
    const double half = f.width() / 2;
    const QRectF left(g.wideBar.x(), g.wideBar.y(), half, g.wideBar.height());
    const QRectF right(g.wideBar.x() + half, g.wideBar.y(), half - 2, g.wideBar.height());
    // The insets leave a gap of 10 between the buttons. In the 200 by 200 cell the left one ends
    // at x = 96 and the right one starts at 106.
    g.leftButton = left.adjusted(5, 4, -5, -4);
    g.rightButton = right.adjusted(5, 4, -5, -4);
    const QRectF& t = g.caption;
    // A video's title gives up 78 so that it ends before the info column: in the same cell it ends
    // at 117 and the info starts at 121.
    g.title = QRectF(t.x() + 3, t.y(), t.width() - 2 - (video ? 78 : 0), 12);
    g.info = QRectF(t.x() + t.width() - 73, t.y(), 70, 39);
    return g;
}

QRectF QVCellGeometry::thumbnailRect(const QSizeF& imageSize) const
{
    if (imageSize.isEmpty())
        return QRectF(frame.center(), QSizeF(0, 0));
    const double length = imageSize.width() > imageSize.height() ? frame.width() : kTallThumbnailLength;
    QRectF image
        = QVItemDrawClass::rectCenteredInRectWithSize(frame, QVItemDrawClass::scaledSizeWithSize(imageSize, length));
    // A nearly square wide picture can come out too high: 400 by 360 in a frame of 180.5 by 141.5
    // becomes 180.5 by 162.45. Its height is then cut to the frame's while the width stays, so it
    // is drawn slightly flattened.
    if (image.height() > frame.height()) {
        // setY moves the top edge and keeps the bottom one, which changes the height; the height
        // must therefore be set after it.
        image.setY(frame.y());
        image.setHeight(frame.height());
    }
    return image;
}

QRectF QVCellGeometry::fullImageRect(const QSizeF& imageSize) const
{
    // The picture is only ever made smaller, first to the frame's width and then to its height.
    // With a frame of 180.5 by 141.5, a 361 by 566 picture becomes 180.5 by 283 and then 90.25 by
    // 141.5; one that fits keeps its size.
    QSizeF size = imageSize;
    if (size.width() > frame.width() && size.width() > 0) {
        size = QSizeF(frame.width(), size.height() * frame.width() / size.width());
    }
    if (size.height() > frame.height() && size.height() > 0) {
        size = QSizeF(size.width() * frame.height() / size.height(), frame.height());
    }
    return QVItemDrawClass::rectCenteredInRectWithSize(frame, size);
}

QRectF QVCellGeometry::centredBar(const QRectF& image, const QSizeF& barSize) const
{
    QRectF bar = QVItemDrawClass::rectCenteredInRectWithSize(image, barSize);
    // Only the horizontal centring on the picture is kept. The top is tied to the frame, so the
    // buttons of a row line up whatever the shape of their pictures.
    bar.moveTop(frame.y() + frame.height() - 30);
    return bar;
}

// ---- helpers ----

QSizeF QVItemDrawClass::scaledSizeWithSize(const QSizeF& size, double length)
{
    const double larger = size.height() > size.width() ? size.height() : size.width();
    // Guards the division: an empty size gives an empty result.
    if (larger <= 0.0)
        return QSizeF(0, 0);
    const double factor = length / larger;
    return QSizeF(size.width() * factor, size.height() * factor);
}

QRectF QVItemDrawClass::rectCenteredInRectWithSize(const QRectF& rect, const QSizeF& size)
{
    return QRectF(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2,
        size.width(), size.height());
}

void QVItemDrawClass::drawProgressInRectForItem(QPainter& painter, const QRectF& rect, double progress)
{
    painter.fillRect(rect, kProgressTrack);
    // Progress outside 0 to 1 is clamped, so the filled part cannot run past the track.
    painter.fillRect(
        QRectF(rect.x(), rect.y(), rect.width() * std::clamp(progress, 0.0, 1.0), rect.height()), kProgressDone);
}

QSizeF QVItemDrawClass::sizeFromDimension(const QString& dimension)
{
    const QStringList parts = dimension.split(QLatin1Char('x'));
    // "640 x 480" gives 640 by 480. Text without exactly one small x gives an empty size, and a
    // part that is not a number counts as 0.
    if (parts.size() != 2)
        return QSizeF(0, 0);
    return QSizeF(parts[0].trimmed().toDouble(), parts[1].trimmed().toDouble());
}

QString QVItemDrawClass::infoTextForItem(const QVMediaItem& item)
{
    if (item.itemType() != QVMediaItem::kVideoItem)
        return {};
    if (const auto* video = dynamic_cast<const QVVideoItem*>(&item)) {
        QString playTime = video->playTime();
        if (!playTime.isEmpty())
            return playTime;
    }
    const QString size = item.size();
    return size.isEmpty() ? QString() : size + QStringLiteral(" MB");
}

// ---- the cell ----

QVItemDrawClass::QVItemDrawClass()
{
    mScaledPictures.setMaxCost(kScaledCacheKiB);
}

QPixmap QVItemDrawClass::scaledPicture(const QImage& image, const QSize& pixelSize)
{
    if (image.isNull() || pixelSize.isEmpty())
        return {};
    // An image's cache key changes when its pixels are altered, so a changed picture is scaled
    // afresh. The size is in the key because the same picture may be needed at several sizes.
    const ScaledKey key { image.cacheKey(), pixelSize.width(), pixelSize.height() };
    if (const QPixmap* cached = mScaledPictures.object(key))
        return *cached;
    auto* scaled = new QPixmap(QPixmap::fromImage(
        image.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), Qt::NoFormatConversion));
    // Copied before the insert: the cache takes ownership of the pointer and deletes it at once if
    // its cost is above the limit. The copy shares the pixels and stays valid.
    QPixmap result = *scaled;
    // Four bytes a pixel, in KiB: 361 by 203 pixels cost 286. Tiny pictures still cost 1, so that
    // they count towards the limit.
    mScaledPictures.insert(key, scaled, std::max(1, pixelSize.width() * pixelSize.height() * 4 / 1024));
    return result;
}

void QVItemDrawClass::prepareItemForDraw(const std::shared_ptr<QVMediaItem>& item)
{
    if (!item)
        return;
    if (!bNetworkPresent && item->state() == QVMediaItem::kDownloading)
        item->pauseDownload();
    if (mShowOriginalImage && item->dimension().isEmpty()) {
        const QString path = item->filePath();
        const QSize known = path.isEmpty() ? QSize(0, 0) : getDimensionsForImageAtPath(path).toSize();
        // The text is stored even when nothing was found. "0x0" is not empty, so the file is not
        // measured again at each draw.
        item->setDimension(QStringLiteral("%1x%2").arg(known.width()).arg(known.height()));
    }
}

QRectF QVItemDrawClass::pictureForItem(const std::shared_ptr<QVMediaItem>& item, const QVCellGeometry& g,
    QVItemDrawDelegate& delegate, QImage* image) const
{
    if (mShowOriginalImage) {
        *image = delegate.getOriginalImageForItem(item);
        // The place comes from the stored dimension, not from the image just fetched; an item with
        // no dimension text gets an empty rectangle and no picture is painted.
        return g.fullImageRect(sizeFromDimension(item->dimension()));
    }
    // Drawing never starts a fetch: the grid asks for missing thumbnails once scrolling rests.
    *image = item->getThumbnailImageForDelegateAndCreateIfNotExists(delegate.thumbnailReceiver(), false);
    return g.thumbnailRect(QSizeF(image->size()) / std::max<qreal>(image->devicePixelRatio(), 1.0));
}

int QVItemDrawClass::drawStateAndControlsForItem(QPainter* painter, const std::shared_ptr<QVMediaItem>& item,
    const QRectF& cell, const QPointF& point, bool selected, QVItemDrawDelegate& delegate, bool create, bool keepGlow)
{
    int hit = kHitNothing;
    bLoadingThumbNail = false;
    // Done before the item is checked, so a cell without an item is still painted black.
    if (painter)
        painter->fillRect(cell, Qt::black);
    if (!item)
        return hit;

    const int type = item->itemType();
    const bool video = type == QVMediaItem::kVideoItem;
    const int state = item->state();
    const QVCellGeometry g = QVCellGeometry::forCell(cell, video);
    if (painter)
        frameRect(*painter, g.frame, 0.2, Qt::white);

    QImage image;
    const QRectF imageRect = pictureForItem(item, g, delegate, &image);
    // Despite its name, the flag is true once the item has its real thumbnail, and the overlay
    // below appears only then.
    bLoadingThumbNail = item->isActualThumbnailImage();

    if (painter) {
        if (!imageRect.isEmpty() && !image.isNull()) {
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            // Scaled to device pixels and then marked with the ratio, so that the picture stays
            // sharp on a dense screen while keeping its size in the cell.
            const QSize pixels(qRound(imageRect.width() * ratio), qRound(imageRect.height() * ratio));
            QPixmap picture = scaledPicture(image, pixels);
            picture.setDevicePixelRatio(ratio);
            painter->drawPixmap(imageRect.topLeft(), picture);
        }
        if (selected)
            frameRect(*painter, g.picture, 2.0, mSelectionRectColor);
        frameRect(*painter, imageRect, 0.2, Qt::white);

        painter->setFont(captionFont());
        painter->setPen(kCaptionColor);
        const QFontMetricsF metrics(painter->font());
        const QString title = metrics.elidedText(item->titleForDisplay(), Qt::ElideRight, g.title.width());
        painter->drawText(g.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
        if (video) {
            const QString info = infoTextForItem(*item);
            if (!info.isEmpty())
                painter->drawText(g.info, Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, info);
        }

        if (isDownloading(state)) {
            const QRectF bar(imageRect.x(), imageRect.y() + imageRect.height() - 6, imageRect.width(), 6);
            drawProgressInRectForItem(*painter, bar, item->progressOfTheDownload());
            frameRect(*painter, bar, 1.0, Qt::gray);
        }
        if (video && item->isRestricted()) {
            QVNamedImage::drawInto(*painter, kRestrictedImage,
                QRectF(imageRect.x() + imageRect.width() - 21, imageRect.y() + imageRect.height() - 25, 25, 25));
        }
    }

    const int collectionType = delegate.shownAggregateType();
    const bool trashOrBurn
        = collectionType == QVAggregate::kTrashAggregate || collectionType == QVAggregate::kBurnAggregate;
    // Only a downloaded item can be hit on its picture, and not in the trash or burn collections.
    if (hasPoint(point) && imageRect.contains(point) && isDownloaded(state) && !trashOrBurn)
        hit = kHitPicture;

    // An item in the viewed state is also downloaded but no longer carries this mark.
    if (painter && state == QVMediaItem::kDownloaded)
        QVNamedImage::drawAt(*painter, kNotViewedImage, QPointF(g.well.x() + g.well.width() - 20, g.well.y() - 10));

    // Leaving here skips both the drawing and the hit test of the buttons, so a button that is not
    // shown cannot be clicked.
    if (!bLoadingThumbNail || !(bGlowPreview || keepGlow) || trashOrBurn || !create)
        return hit;
    const int overlayHit = drawOverlay(painter, *item, g, imageRect, point);
    // A button wins over the picture beneath it: a point on Play reports the button, and one
    // beside it on the same picture still reports the picture.
    return overlayHit == kHitNothing ? hit : overlayHit;
}

int QVItemDrawClass::drawOverlay(QPainter* painter, const QVMediaItem& item, const QVCellGeometry& g,
    const QRectF& image, const QPointF& point) const
{
    const int state = item.state();
    const bool video = item.itemType() == QVMediaItem::kVideoItem;
    const bool havePoint = hasPoint(point);
    if (painter) {
        shadeWell(*painter, g.well);
        painter->setFont(captionFont());
        painter->setPen(kCaptionColor);
    }
    const QSizeF barSize = QVNamedImage::naturalSize(kButtonsImage);

    // A video not yet downloaded has two buttons, Stream and Download or Cancel. Other items not
    // yet downloaded get one centred button, and downloaded items get Play or Quick Look.
    if (!isDownloaded(state) && video) {
        const QRectF& left = g.leftButton;
        const QRectF& right = g.rightButton;
        const bool downloading = isDownloading(state);
        if (painter) {
            QVNamedImage::drawInto(*painter, kButtonsImage, left);
            QVNamedImage::drawAt(*painter, kStreamImage, QPointF(left.x() + 12, left.y() + 3));
            labelIn(*painter, QPointF(left.x() + 28, left.y() + 5.5), left, kStreamText);
            QVNamedImage::drawInto(*painter, kButtonsImage, right);
            const QPointF icon
                = downloading ? QPointF(right.x() + 11, right.y() + 4) : QPointF(right.x() + 4, right.y() + 4);
            // The missing network goes before the download state in choosing the icon; the word
            // beside it still follows the download state.
            const QString& iconName = !bNetworkPresent ? kNetWorkDisconnectedImage
                : downloading                          ? kCancelDownloadImage
                                                       : kDownloadImage;
            QVNamedImage::drawAt(*painter, iconName, icon);
            labelIn(
                *painter, icon + QPointF(downloading ? 18 : 16, 1.5), right, downloading ? kCancelText : kDownloadText);
            if (!bNetworkPresent)
                textAt(*painter, QPointF(g.offlineText.x() + 10, g.offlineText.y()), kNoNetworkText);
        }
        // Without a network the buttons are drawn but do not react, Cancel included.
        if (!havePoint || !bNetworkPresent)
            return kHitNothing;
        if (left.contains(point))
            return kHitStream;
        if (right.contains(point))
            return downloading ? kHitCancel : kHitDownload;
        return kHitNothing;
    }

    if (!isDownloaded(state)) {
        const QRectF bar = g.centredBar(image, barSize);
        const bool downloading = isDownloading(state);
        if (painter) {
            QVNamedImage::drawInto(*painter, kButtonsImage, bar);
            const QPointF icon = downloading ? QPointF(bar.x() + 16, bar.y() + 3) : QPointF(bar.x() + 8, bar.y() + 3);
            const QString& iconName = !bNetworkPresent ? kNetWorkDisconnectedImage
                : downloading                          ? kCancelDownloadImage
                                                       : kDownloadImage;
            QVNamedImage::drawAt(*painter, iconName, icon);
            labelIn(*painter, icon + QPointF(17, 1.5), bar, downloading ? kCancelText : kDownloadText);
            if (!bNetworkPresent)
                textAt(*painter, QPointF(g.offlineText.x() + 12, g.offlineText.y()), kNoNetworkText);
        }
        if (!havePoint || !bNetworkPresent || !bar.contains(point))
            return kHitNothing;
        return downloading ? kHitCancel : kHitDownload;
    }

    // The flag governs drawing and clicking alike. The network is not asked about here, since the
    // item is already downloaded.
    const bool shown = video ? mShouldPlayButtonBeShown : mShouldQuicklookButtonBeShown;
    if (!shown)
        return kHitNothing;
    QRectF bar = g.centredBar(image, barSize);
    // Widened by 4 on the left and 6 on the right for the longer words. It is done before
    // painting, so the hit test at the end uses the same wider bar.
    if (!video)
        bar = QRectF(bar.x() - 4, bar.y(), bar.width() + 10, bar.height());
    if (painter) {
        QVNamedImage::drawInto(*painter, kButtonsImage, bar);
        if (video) {
            const QPointF icon(bar.x() + 22, bar.y() + 4);
            QVNamedImage::drawAt(*painter, kPlayImage, icon);
            labelIn(*painter, icon + QPointF(17, 0.5), bar, kPlayText);
        } else {
            const QPointF icon(bar.x() + 7, bar.y() + 4.5);
            QVNamedImage::drawAt(*painter, kViewImage, icon);
            labelIn(*painter, icon + QPointF(22, 0), bar, kQuickLookText);
        }
    }
    return havePoint && bar.contains(point) ? kHitPlayOrQuickLook : kHitNothing;
}
