#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QMimeData;
class QVMediaItem;

// The one format in which items are dragged between the program's views: the grid, the list and the cover flow
// write it, the source list and the slideshow strip read it. It lives only on the drag's own QMimeData (never on
// the clipboard), under a private MIME type, as an XML property-list array of strings: the key of the collection
// the items come from, "1" or "0" (every dragged row was a downloaded item whose file is gone), then the item
// identifiers in the order of the dragged rows.
//
// What a drop receives is outside input: anything that is not exactly that shape is refused as a whole. Main
// thread.
inline const QString kQVItemDragMimeType = QStringLiteral("application/x-quorvel-item-list");

struct QVItemDragPayload {
    QString sourceAggregateKey;
    bool filesMissing = false; // refuses drops onto slideshows, user collections and the burn collection
    QStringList itemIDs;

    bool operator==(const QVItemDragPayload&) const = default;
};

namespace QVItemDragPasteboard {

// A drag carries at most this many identifiers; a larger payload is refused on reading.
inline constexpr int kMaxItems = 100000;

// The property-list bytes of the payload.
QByteArray encode(const QVItemDragPayload& payload);
// The payload of those bytes; nothing when they are not an array of strings [key, "0" or "1", identifiers...]
// with a non-empty key and non-empty identifiers.
std::optional<QVItemDragPayload> decode(const QByteArray& data);

// What a drag of these items (in the order of the dragged rows) from a collection of this type carries: from a
// site listing or search the items not downloaded; from a library the downloaded ones, flagged when every dragged
// row is a downloaded item whose file is gone; from any other collection none. A drag starts only when at least
// one identifier is carried.
QVItemDragPayload payloadForItems(
    const QString& aggregateKey, int aggregateType, const QList<std::shared_ptr<QVMediaItem>>& items);

// Puts the payload on the drag's data under the private type (replacing what that type held).
void write(QMimeData& mimeData, const QVItemDragPayload& payload);
// The payload of a drag; nothing when the drag does not carry the private type or carries a foreign payload.
std::optional<QVItemDragPayload> read(const QMimeData* mimeData);
bool hasItems(const QMimeData* mimeData);

// The badge picture for a count: by the number of its decimal digits, 1 "dragBadge1-2.tiff", 2 "dragBadge3.tiff",
// 3 "dragBadge4.tiff", more "dragBadge5.tiff".
QString badgeImageNameForCount(int count);

// The hot spot of every item drag's picture: outside the picture, above and left of its top-left corner, so
// that the picture hangs below and right of the pointer and the source-list row (or cell) under the pointer, the
// one the items would go to, stays in sight.
inline constexpr int kDragPictureGapX = 16;
inline constexpr int kDragPictureGapY = 28; // more than a source-list row is high
QPoint dragHotSpot();

// The list's drag image: "zerath_Drag" (w x h) at half opacity at the left of an image 10 w wide, and for more
// than one dragged row, at least one of them written, the count in white on its badge. Null (the list's
// standard image) when the row under the pointer is not among the dragged rows or only one row is dragged.
QImage listDragImage(int writtenCount, int draggedRows, bool pointerOnDraggedRow);
// Where the list's badge and text go for a count, in the drag image's top-left coordinates (image width w).
struct BadgeLayout {
    QString badgeImage;
    QPointF badgeTopLeft;
    QPointF textOrigin; // the text's baseline start
};
BadgeLayout listBadgeLayout(int count, int w, const QSizeF& textSize);

} // namespace QVItemDragPasteboard
