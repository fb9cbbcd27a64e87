/*
 * Paints one row of the channel list from values set beforehand: the caller fills in image, texts
 * and restricted flag, then calls drawWithFrame, which places them with the static geometry
 * helpers. One cell can serve many rows, but the title, image and flag persist from draw to draw,
 * so they must be set again for each row. The second line alone is dropped once drawn.
 */
#include "playback/Channel/QVChannelTableCell.h"

#include "core/QVImageStore.h"
#include "platform/Typography.h"

#include <QFont>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

void QVChannelTableCell::settingSecondaryTextForCell(const QString& text)
{
    // An empty but non-null text does replace the old one, which hides the line.
    if (!text.isNull())
        mSecondaryTextForcell = text;
}

QRectF QVChannelTableCell::thumbnailRect(const QRectF& frame)
{
    return { frame.x() + 10, frame.y() + 10, 60, 40 };
}

QRectF QVChannelTableCell::textRect(const QRectF& frame)
{
    // The 75 is the thumbnail's 10 inset and 60 width plus a gap of 5; taking 80 off the width
    // leaves 5 free on the right.
    return { frame.x() + 75, frame.y() + 10, frame.width() - 80, 20 };
}

QRectF QVChannelTableCell::drawnThumbnailRect(const QSizeF& imageSize, const QRectF& thumbnailArea)
{
    // Without this an empty image would divide by zero below.
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return {};
    // A 200 x 100 image gets scale 0.25 and is drawn 50 x 25. A 100 x 200 one becomes 25 x 50,
    // which overhangs the 40-high area by 5 above and below but still fits the row.
    const double scale = kThumbnailLength / std::max(imageSize.width(), imageSize.height());
    const QSizeF size = imageSize * scale;
    return { thumbnailArea.center().x() - size.width() / 2, thumbnailArea.center().y() - size.height() / 2,
        size.width(), size.height() };
}

QRectF QVChannelTableCell::badgeRect(const QRectF& thumbnailArea)
{
    // These offsets centre the 30 x 30 badge in the 60 x 40 area.
    return { thumbnailArea.x() + 15, thumbnailArea.y() + 5, 30, 30 };
}

void QVChannelTableCell::drawWithFrame(QPainter& painter, const QRectF& frame)
{
    // The list paints its rows with one painter, so pen, font and hints must not leak into the
    // next row.
    painter.save();
    painter.setPen(Qt::white);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    const QRectF text = textRect(frame);
    auto drawLine = [&](const QString& line, const QString& family, double size, bool bold, const QRectF& box) {
        QFont font(family);
        font.setPointSizeF(size);
        font.setBold(bold);
        painter.setFont(font);
        // Long titles end in an ellipsis rather than running under the next column.
        painter.drawText(box, QFontMetricsF(font).elidedText(line, Qt::ElideRight, box.width()), option);
    };
    if (!mPrimaryTextForCell.isEmpty())
        drawLine(mPrimaryTextForCell, Typography::kInterfaceFamily, kTitleFontSize, true, text);
    if (!mSecondaryTextForcell.isEmpty()) {
        drawLine(
            mSecondaryTextForcell, Typography::kInterfaceFamily, kSecondaryFontSize, false, text.translated(0, 20));
        mSecondaryTextForcell.clear();
    }
    if (!mChannelImage.isNull()) {
        const QRectF area = thumbnailRect(frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(drawnThumbnailRect(mChannelImage.size(), area), mChannelImage);
        if (mItemIsRestricted)
            painter.drawImage(badgeRect(area), QVImageStore::imageStore().imageNamed(kRestrictedBadge));
    }
    painter.restore();
}
