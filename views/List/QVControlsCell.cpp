/*
 * Paints a list cell that shows an item's state as small marks over the usual cell background.
 * Painting fetches the item from the model index, has marksFor choose and place the marks, and
 * passes them to the shared drawing code. The pane is held by reference and must outlive the
 * delegate.
 */
#include "views/List/QVControlsCell.h"

#include "core/QVMediaItem.h"
#include "views/Controls/QVNamedImage.h"
#include "views/QVContentPane.h"
#include "views/QVShownItemsModel.h"

#include <QPainter>

namespace {
inline const QString kNewMark = QStringLiteral("download_alert.tif");
inline const QString kRestrictedMark = QStringLiteral("Restricted_Video_Icon16.png");
inline const QString kVideoIcon = QStringLiteral("videoicon.tif");
} // namespace

QVControlsCell::QVControlsCell(QVContentPane& pane, QObject* parent)
    : QVListCellDelegate(parent)
    , mPane(pane)
{
}

QList<QVListCellMark> QVControlsCell::marksFor(
    const QVMediaItem& item, bool inDownloadsOrFavourites, const QRectF& frame)
{
    // The conditions are independent, so one item can carry all three marks. In a 20 by 16 frame
    // at the origin the new mark fills x 0 to 10, the restricted mark starts at (10, 1), and the
    // video icon covers x 6 to 14 and y 2 to 14.
    QList<QVListCellMark> marks;
    const qreal x = frame.x();
    const qreal y = frame.y();
    const qreal w = frame.width();
    const qreal h = frame.height();
    const int state = item.state();
    if (state == QVMediaItem::kDownloaded)
        marks << QVListCellMark { kNewMark, QRectF(x, y, w / 2, h), false };
    if ((state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed) && item.isRestricted())
        marks << QVListCellMark { kRestrictedMark, QRectF(x + w / 2, y + 1, 0, 0), true };
    if (item.itemType() == QVMediaItem::kVideoItem && inDownloadsOrFavourites)
        marks << QVListCellMark { kVideoIcon, QRectF(x + w / 4 + 1, y + 2, w / 2 - 2, h - 4), false };
    return marks;
}

void QVControlsCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBackground(painter, option, index);
    const std::shared_ptr<QVMediaItem> item = QVShownItemsModel::itemOf(index);
    if (!item)
        return;
    // Save and restore keep the clip from reaching whatever is painted next with the same painter.
    painter->save();
    painter->setClipRect(option.rect);
    QVListCellMarks::draw(*painter, marksFor(*item, mPane.state().inDownloadsOrFavourites, QRectF(option.rect)));
    painter->restore();
}
