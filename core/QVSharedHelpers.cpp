#include "core/QVSharedHelpers.h"

#include <QImageReader>

namespace {

// The first version with everything the newer code paths use, which is what this platform offers.
constexpr int kThisSystemVersion = 0x1050;

} // namespace

bool isLeapordOrLaterSystemVersion(int bcdVersion)
{
    return bcdVersion > 0x104F;
}

bool isRunningLeapord()
{
    return isLeapordOrLaterSystemVersion(kThisSystemVersion);
}

QString getImageKind(const QString& path)
{
    // The kind comes from the bytes, not from the file name, the same as the image source it replaces.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {};
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return {};
    return QString::fromLatin1(format);
}

namespace {

// A reader gives sizes as the photo is stored; a quarter turn swaps its sides.
bool turnsAQuarter(QImageReader& reader)
{
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

QSizeF getDimensionsForImageAtPath(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return { 0, 0 };
    QSize size = reader.size(); // from the header; no decoding
    if (!size.isValid())
        return { 0, 0 };
    if (turnsAQuarter(reader))
        size.transpose();
    return { static_cast<float>(size.width()), static_cast<float>(size.height()) };
}

QImage readUprightImage(const QString& path, const QSize& bounds)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && bounds.isValid()) {
        // The scaled size is the stored picture's, before it is turned upright.
        const QSize limit = turnsAQuarter(reader) ? bounds.transposed() : bounds;
        if (stored.width() > limit.width() || stored.height() > limit.height())
            reader.setScaledSize(stored.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    // A reader that cannot tell the size before decoding: scaled afterwards.
    if (!image.isNull() && bounds.isValid() && (image.width() > bounds.width() || image.height() > bounds.height()))
        image = image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QRectF rectCenteredInRect(const QRectF& rect, const QSizeF& size)
{
    const float x = static_cast<float>(rect.x());
    const float y = static_cast<float>(rect.y());
    const float w = static_cast<float>(rect.width());
    const float h = static_cast<float>(rect.height());
    const float sw = static_cast<float>(size.width());
    const float sh = static_cast<float>(size.height());
    return { x + (w - sw) / 2.0f, y + (h - sh) / 2.0f, sw, sh };
}

QSizeF scaledSize(const QSizeF& size, float length)
{
    const float w = static_cast<float>(size.width());
    const float h = static_cast<float>(size.height());
    const float longer = h > w ? h : w;
    if (longer == 0.0f)
        return { 0, 0 }; // nothing to scale; dividing would give NaN
    const float f = length / longer;
    return { w * f, h * f };
}

QSizeF scaledSize(const QSizeF& size, const QSizeF& bounds)
{
    float w = static_cast<float>(size.width());
    float h = static_cast<float>(size.height());
    if (w == 0.0f && h == 0.0f)
        return { 0, 0 }; // no aspect to keep
    const float bw = static_cast<float>(bounds.width());
    const float bh = static_cast<float>(bounds.height());
    const float r = w / h;
    if (w > bw) {
        w = bw;
        h = bw / r;
    }
    if (h > bh) {
        w = bh * r;
        h = bh;
    }
    return { w, h };
}
