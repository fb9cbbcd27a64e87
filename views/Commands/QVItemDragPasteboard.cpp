/*
 * Turns dragged items into a payload, the payload into property-list bytes on a QMimeData, and
 * back again on a drop. payloadForItems selects the identifiers, write and encode store them, and
 * read and decode check the whole array before building a payload from it. The rest computes the
 * drag picture: listDragImage paints it using the badge and text positions from listBadgeLayout.
 */
#include "views/Commands/QVItemDragPasteboard.h"

#include "core/QVAggregate.h"
#include "core/QVImageStore.h"
#include "core/QVMediaItem.h"
#include "platform/PropertyList.h"
#include "platform/Typography.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QVariantList>

#include <algorithm>

namespace QVItemDragPasteboard {

namespace {

const QString kFlagYes = QStringLiteral("1");
const QString kFlagNo = QStringLiteral("0");
const QString kListDragImage = QStringLiteral("zerath_Drag");

} // namespace

// Key "K", no missing files and items "a" and "b" become the array ["K", "0", "a", "b"]. The key
// and identifiers must be non-empty, and the identifiers no more than kMaxItems, for decode to
// accept the result.
QByteArray encode(const QVItemDragPayload& payload)
{
    QVariantList array;
    array.reserve(payload.itemIDs.size() + 2);
    array.append(payload.sourceAggregateKey);
    array.append(payload.filesMissing ? kFlagYes : kFlagNo);
    for (const QString& itemID : payload.itemIDs)
        array.append(itemID);
    return PropertyList::toXml(array);
}

std::optional<QVItemDragPayload> decode(const QByteArray& data)
{
    const PropertyList::ReadResult result = PropertyList::readData(data);
    if (!result.ok() || result.value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList array = result.value.toList();
    // The two leading elements are not items, so up to kMaxItems + 2 strings pass. The lower bound
    // also makes the fixed positions 0 and 1 readable below. An array of exactly two is accepted
    // and gives no identifiers.
    if (array.size() < 2 || array.size() - 2 > kMaxItems)
        return std::nullopt;
    for (const QVariant& element : array) {
        // The type is compared exactly because toString would also convert numbers and dates,
        // letting other shapes through.
        if (element.typeId() != QMetaType::QString || element.toString().isEmpty())
            return std::nullopt;
    }
    const QString flag = array.at(1).toString();
    if (flag != kFlagYes && flag != kFlagNo)
        return std::nullopt;
    QVItemDragPayload payload;
    payload.sourceAggregateKey = array.at(0).toString();
    payload.filesMissing = flag == kFlagYes;
    for (qsizetype i = 2; i < array.size(); ++i)
        payload.itemIDs.append(array.at(i).toString());
    return payload;
}

QVItemDragPayload payloadForItems(
    const QString& aggregateKey, int aggregateType, const QList<std::shared_ptr<QVMediaItem>>& items)
{
    QVItemDragPayload payload;
    payload.sourceAggregateKey = aggregateKey;
    const bool site
        = aggregateType == QVAggregate::kSiteListingAggregate || aggregateType == QVAggregate::kSiteSearchAggregate;
    const bool library = aggregateType == QVAggregate::kDefaultAggregate;
    int missing = 0;
    for (const std::shared_ptr<QVMediaItem>& item : items) {
        if (!item)
            continue;
        const int state = item->state();
        if (site && state == QVMediaItem::kNotDownloaded) {
            payload.itemIDs.append(item->itemID());
        } else if (library && (state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed)) {
            // The identifier is carried even when the file is gone; the missing count affects only
            // the flag.
            payload.itemIDs.append(item->itemID());
            const QString path = item->filePath();
            if (path.isEmpty() || !QFileInfo::exists(path))
                ++missing;
        }
    }
    // The comparison is with all dragged rows, not just the carried ones. With three rows, two of
    // them missing files and one not downloaded, 2 differs from 3 and the flag stays false. The
    // emptiness test keeps 0 == 0 from flagging an empty drag.
    payload.filesMissing = library && !items.isEmpty() && missing == items.size();
    return payload;
}

void write(QMimeData& mimeData, const QVItemDragPayload& payload)
{
    mimeData.setData(kQVItemDragMimeType, encode(payload));
}

std::optional<QVItemDragPayload> read(const QMimeData* mimeData)
{
    // hasItems also covers a null pointer, so the data call below is reached only with an object.
    if (!hasItems(mimeData))
        return std::nullopt;
    return decode(mimeData->data(kQVItemDragMimeType));
}

bool hasItems(const QMimeData* mimeData)
{
    return mimeData && mimeData->hasFormat(kQVItemDragMimeType);
}

QString badgeImageNameForCount(int count)
{
    switch (QString::number(count).size()) {
    case 1:
        return QStringLiteral("dragBadge1-2.tiff");
    case 2:
        return QStringLiteral("dragBadge3.tiff");
    case 3:
        return QStringLiteral("dragBadge4.tiff");
    default:
        return QStringLiteral("dragBadge5.tiff");
    }
}

// For count 120, w 32 and text 21 by 15, the badge goes to (22, 5). The depth is 10 + 21 = 31 and
// the mirrored point (30, 5), so the text's baseline starts at (30, 26).
BadgeLayout listBadgeLayout(int count, int w, const QSizeF& textSize)
{
    BadgeLayout layout;
    layout.badgeImage = badgeImageNameForCount(count);
    layout.badgeTopLeft = QPointF(w - 10, 5);
    // The text is placed in a frame mirrored about the line 10 + the text's larger side down, so a point
    // (x, y) of that frame is (x, depth - y) here.
    const qreal depth = 10 + std::max(textSize.width(), textSize.height());
    QPointF inMirror;
    switch (QString::number(count).size()) {
    case 1:
    case 2:
        inMirror = QPointF(w, 0);
        break;
    case 3:
        inMirror = QPointF(w - 2, 5);
        break;
    case 4:
        inMirror = QPointF(w - 2, 12);
        break;
    default:
        inMirror = QPointF(w - 5, 20);
        break;
    }
    layout.textOrigin = QPointF(inMirror.x(), depth - inMirror.y());
    return layout;
}

QPoint dragHotSpot()
{
    // Negative offsets put the pointer outside the picture: its top-left corner lies 16 right of
    // and 28 below the pointer.
    return { -kDragPictureGapX, -kDragPictureGapY };
}

QImage listDragImage(int writtenCount, int draggedRows, bool pointerOnDraggedRow)
{
    if (!pointerOnDraggedRow || draggedRows <= 1)
        return {};
    const QImage base = QVImageStore::imageStore().imageNamed(kListDragImage);
    const int w = base.width();
    const int h = base.height();
    // The extra width leaves room for the badge and digits, which start near the right edge of the
    // base picture and run past it.
    QImage image(10 * w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.5);
    painter.drawImage(QRect(0, 0, w, h), base);
    // Full opacity returns here so that only the base picture is faded, not the badge and count.
    painter.setOpacity(1.0);
    // The badge shows the items written, not the rows dragged: five rows with three written show
    // 3, and none written shows no badge.
    if (writtenCount >= 1) {
        const QString text = QString::number(writtenCount);
        QFont font = Typography::messageFont();
        // Set before measuring, because the layout holds only if the text is measured and drawn in
        // the same font.
        font.setPixelSize(12);
        const QFontMetricsF metrics(font);
        const BadgeLayout layout
            = listBadgeLayout(writtenCount, w, QSizeF(metrics.horizontalAdvance(text), metrics.height()));
        painter.drawImage(layout.badgeTopLeft, QVImageStore::imageStore().imageNamed(layout.badgeImage));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(layout.textOrigin, text);
    }
    return image;
}

} // namespace QVItemDragPasteboard
