/*
 * Shows either a faint message or the photo whose index the controller holds as pressed. Each
 * paint asks messageText first and draws a photo only when that text is empty; both paths go
 * through decodedPhoto, which keeps a single decoded picture, so checking the file and drawing it
 * cost one read. The photo's proportions come from pixelSizeOfItem rather than from the decoded
 * picture, which may have been reduced. Nothing here starts a repaint: whoever changes the
 * controller's state has to ask for one.
 */
#include "slideshow/QVPreview.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVSharedHelpers.h"
#include "platform/Localization.h"
#include "slideshow/QVSlideshowHandler.h"
#include "slideshow/QVSlideshowLayoutManager.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QScreen>

namespace {

const QString kPhotoMovedKey = QStringLiteral("Photo_is_moved_or_Deleted");
const QString kNoPhotoSelectedKey = QStringLiteral("noPhotoSelected");
// Without a screen to measure, photos are read at no more than this on either side.
constexpr int kMaxDecodedSide = 4096;

// Accepts exactly two positive whole numbers around one lower-case "x", with spaces allowed: "1600
// x 1200" gives 1600x1200, while "1600x", "0x1200" and "1x2x3" give nothing.
std::optional<QSize> sizeFromDimension(const QString& dimension)
{
    const QStringList parts = dimension.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    bool wide = false;
    bool high = false;
    const int width = parts.at(0).trimmed().toInt(&wide);
    const int height = parts.at(1).trimmed().toInt(&high);
    if (!wide || !high || width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

} // namespace

QVPreview::QVPreview(QVSlideshowHandler& controller, QWidget* parent)
    : QWidget(parent)
    , mViewController(controller)
{
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

std::optional<QSize> QVPreview::pixelSizeOfItem(QVMediaItem& item)
{
    if (const std::optional<QSize> stored = sizeFromDimension(item.dimension()))
        return stored;
    // No usable dimension text: the file's own header tells.
    const QSize size = getDimensionsForImageAtPath(item.filePath()).toSize();
    if (size.isEmpty())
        return std::nullopt;
    // The size is written back in the form sizeFromDimension reads, so the next call for this item
    // does not open the file.
    item.setDimension(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    return size;
}

QRectF QVPreview::photoRect(const QSizeF& pixelSize, const QRectF& bounds)
{
    QRectF rect({ 0, 0 }, QVSlideshowLayoutManager::scaledSize(pixelSize, bounds.size()));
    rect.moveCenter(bounds.center());
    return rect;
}

const QImage& QVPreview::decodedPhoto(const QString& path) const
{
    // A missing file has an invalid time, and two invalid times compare equal, so a failed read is
    // remembered like a good one and not repeated on every paint until the file appears.
    const QDateTime modified = QFileInfo(path).lastModified();
    if (path == mDecodedPath && modified == mDecodedModified)
        return mDecoded;
    mDecodedPath = path;
    mDecodedModified = modified;
    // Kept at no more than the screen's size: every later paint and resize only scales it.
    QSize bound(kMaxDecodedSide, kMaxDecodedSide);
    // The screen's size is in logical pixels; times the ratio it gives device pixels, so 1440x900
    // at ratio 2 allows 2880x1800.
    if (const QScreen* shown = screen())
        bound = (QSizeF(shown->size()) * shown->devicePixelRatio()).toSize().expandedTo(QSize(1, 1));
    mDecoded = readUprightImage(path, bound);
    ++mDecodeCount;
    return mDecoded;
}

QString QVPreview::messageText() const
{
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    const int pressed = mViewController.mouseDownIndex();
    // A pressed photo decides the text alone, even when the selection is empty; the request to
    // select one appears only in a show that has photos.
    if (mViewController.isRedrawNeeded() && pressed >= 0) {
        const QVMediaItemPtr item = show ? show->objectAtIndex(pressed) : nullptr;
        if (!item)
            return {};
        const QString path = item->filePath();
        if (path.isEmpty() || !QFileInfo::exists(path) || decodedPhoto(path).isNull())
            return Localization::string(kPhotoMovedKey);
        return {};
    }
    if (show && show->count() > 0 && mViewController.mediaSelectionIndexArray().isEmpty())
        return Localization::string(kNoPhotoSelectedKey);
    return {};
}

void QVPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QString message = messageText();
    if (!message.isEmpty()) {
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(20);
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.2f));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message);
        return;
    }
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    const int pressed = mViewController.mouseDownIndex();
    if (!mViewController.isRedrawNeeded() || pressed < 0 || !show)
        return;
    const QVMediaItemPtr item = show->objectAtIndex(pressed);
    if (!item)
        return;
    const std::optional<QSize> pixels = pixelSizeOfItem(*item);
    const QImage& image = decodedPhoto(item->filePath());
    if (!pixels || image.isNull())
        return;
    // A dimension taken before the photo was turned upright has its sides the other way round.
    const bool turned = (image.width() > image.height()) != (pixels->width() > pixels->height())
        && image.width() != image.height() && pixels->width() != pixels->height();
    // With a stored "1600x1200" and an upright picture of 1200x1600, one is wide and the other
    // tall, so the size used becomes 1200x1600. Square sizes have no direction and are left alone.
    const QSize upright = turned ? pixels->transposed() : *pixels;
    const QRectF target = photoRect(QSizeF(upright), QRectF(rect()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}
