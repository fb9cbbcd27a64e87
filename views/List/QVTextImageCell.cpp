/*
 * Draws an item's title together with what its download state calls for: a button to start or
 * cancel the download, or an alert image when a downloaded file is absent. One layout function
 * places these parts for painting and for hit testing, so the button reacts where it is drawn.
 * Clicks arrive indirectly: the list stores the point, and the cell later compares it with the
 * button's rectangle and uses it up when it acts. Shaped titles are kept between paints.
 */
#include "views/List/QVTextImageCell.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "views/Commands/QVItemDownloads.h"
#include "views/Controls/QVNamedImage.h"
#include "views/List/QVListViewClass.h"
#include "views/QVContentPane.h"
#include "views/QVShownItemsModel.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace {
inline const QString kAlertImage = QStringLiteral("alert_List.png");
inline const QString kNetworkBreakImage = QStringLiteral("NetworkBreak.png");
inline const QString kButtonUpImage = QStringLiteral("Download_Up.png");
inline const QString kButtonDownImage = QStringLiteral("Download_down.png");
// The button's words are drawn as they stand.
inline const QString kDownloadText = QStringLiteral("Download");
inline const QString kCancelText = QStringLiteral("Cancel");

// A viewed item counts as downloaded too, so it gets no button.
bool isDownloaded(int state)
{
    return state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed;
}
} // namespace

QVTextImageCell::QVTextImageCell(QVContentPane& pane, QVListViewClass& list)
    : QVListCellDelegate(&list)
    , mPane(pane)
    , mList(list)
{
}

// Depends on its arguments alone, and the results are in the coordinates of the frame passed in.
// Downloaded items return early with a title and perhaps an alert; the other states get a button.
// With a frame at x = 0 and 200 wide, the button spans 130 to 198.
QVTextImageCell::Layout QVTextImageCell::layoutFor(int state, bool fileExists, bool networkPresent, const QRectF& frame)
{
    Layout layout;
    const qreal x = frame.x();
    const qreal y = frame.y();
    const qreal w = frame.width();
    const qreal h = frame.height();
    qreal room = w;
    if (!isDownloaded(state)) {
        layout.titleRect = QRectF(x, y, w - kButtonRoom, h);
    } else {
        if (!fileExists) {
            layout.hasAlert = true;
            layout.alertRect = QRectF(x + w - kAlertRoom, y + 3, 10, 10);
            room = w - kAlertRoom;
        }
        layout.titleRect = QRectF(x, y, room, h);
        return layout;
    }
    layout.hasButton = true;
    layout.buttonRect = QRectF(x + room - 70, y + 1, 68, h - 2);
    const QRectF& b = layout.buttonRect;
    const bool cancel = state == QVMediaItem::kDownloading || state == QVMediaItem::kDownloadPaused;
    layout.buttonText = cancel ? kCancelText : kDownloadText;
    // This is the top left of the words, not their baseline; the shorter word starts further in.
    // Painting adds the font's ascent.
    layout.buttonTextOrigin = QPointF(b.x() + (cancel ? 18 : 10), b.y() + 2);
    if (!networkPresent) {
        layout.networkBreak = true;
        layout.networkBreakRect = QRectF(b.x() - 15, b.y(), 15, b.height() - 1);
    }
    return layout;
}

// True means the click was used to start or cancel a download. The frame must be in list
// coordinates, like the stored point, or the two cannot be compared.
bool QVTextImageCell::actOnStoredPoint(int row, const QRectF& frame)
{
    const std::shared_ptr<QVMediaItem> item = mList.itemAtRow(row);
    const QPointF point = mList.mousePoint();
    if (!item || point.isNull() || !mList.networkPresent())
        return false;
    const int state = item->state();
    // The two flags only affect the alert and the network image, not the button's rectangle, so
    // fixed values do for a hit test.
    const Layout layout = layoutFor(state, true, true, frame);
    if (!layout.hasButton || !layout.buttonRect.contains(point))
        return false;
    // Cleared before acting, so that one click cannot start a download and then, on a later call,
    // cancel it.
    mList.setMousePointInListViewTo(QPointF());
    if (state == QVMediaItem::kDownloading || state == QVMediaItem::kDownloadPaused) {
        QVItemDownloads::cancelDownloads({ item });
        const QVContentPane::AggregatePtr aggregate = mPane.getAggregate();
        if (mPane.state().liveSearch && aggregate && aggregate->aggregateType() == QVAggregate::kDefaultAggregate)
            mPane.removeItemInLiveSearchIsItFromListView(item, true);
        return true;
    }
    if (state != QVMediaItem::kNotDownloaded)
        return false;
    QVItemDownloads::startDownloads({ item });
    return true;
}

// The same hit test without side effects: the point stays stored and the network is not asked
// about.
bool QVTextImageCell::storedPointInButton(int row, const QRectF& frame) const
{
    const std::shared_ptr<QVMediaItem> item = mList.itemAtRow(row);
    const QPointF point = mList.mousePoint();
    if (!item || point.isNull())
        return false;
    const Layout layout = layoutFor(item->state(), true, true, frame);
    return layout.hasButton && layout.buttonRect.contains(point);
}

// The item's address is only a key and is not dereferenced here; an entry is reused only if title,
// width, font and resolution all match, so a rename or a column resize shapes the title anew. The
// reference returned points into the cache, so use it before the next call, which may clear or
// grow it.
const QVTextImageCell::ShapedTitle& QVTextImageCell::shapedTitle(
    const QVMediaItem* item, const QString& title, qreal width, const QFont& font, const QPaintDevice* device) const
{
    const int dpi = device ? device->logicalDpiY() : 0;
    const auto kept = mShapedTitles.constFind(item);
    if (kept != mShapedTitles.constEnd() && kept->title == title && kept->width == width && kept->dpi == dpi
        && kept->font == font)
        return *kept;
    // The whole cache is dropped at the limit, which bounds it without tracking which entries are
    // old; titles still in view are shaped again at their next paint.
    if (mShapedTitles.size() >= kMaxShapedTitles)
        mShapedTitles.clear();
    const auto layOut = [&font, device](const QString& text) {
        auto made = std::make_shared<QTextLayout>(text, font, device);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        made->setTextOption(option);
        made->setCacheEnabled(true); // the shaped glyphs stay for the next paint
        made->beginLayout();
        made->createLine();
        made->endLayout();
        return made;
    };
    // The full title is stored even when the layout is then replaced by a shortened one; otherwise
    // the comparison above would fail for long titles at each paint.
    ShapedTitle shaped { title, width, font, dpi, layOut(title) };
    // A title too long for its room is shaped again, cut short with an ellipsis.
    if (shaped.layout->lineAt(0).naturalTextWidth() > width)
        shaped.layout = layOut(QFontMetricsF(font).elidedText(title, Qt::ElideRight, width));
    return *mShapedTitles.insert(item, shaped);
}

void QVTextImageCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBackground(painter, option, index);
    const std::shared_ptr<QVMediaItem> item = QVShownItemsModel::itemOf(index);
    if (!item)
        return;
    const int state = item->state();
    // The file lookup is skipped for items not yet downloaded, as their layout ignores the answer.
    const bool fileExists = !isDownloaded(state) || mList.fileExistsForItem(item);
    const Layout layout = layoutFor(state, fileExists, mList.networkPresent(), QRectF(option.rect));

    painter->save();
    // The button has a fixed width, so in a cell 50 wide it would begin 20 points left of the
    // cell; the clip keeps it off the neighbouring column.
    painter->setClipRect(option.rect);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    const QRectF text = layout.titleRect.adjusted(3, 0, -2, 0);
    const ShapedTitle& shaped
        = shapedTitle(item.get(), index.data(Qt::DisplayRole).toString(), text.width(), option.font, painter->device());
    // Centred on its line's height, as a text drawn in a rectangle is.
    const QTextLine line = shaped.layout->lineAt(0);
    shaped.layout->draw(painter, QPointF(text.x(), text.y() + (text.height() - (line.ascent() + line.descent())) / 2));
    if (layout.hasAlert)
        QVNamedImage::drawInto(*painter, kAlertImage, layout.alertRect);
    if (layout.hasButton) {
        if (layout.networkBreak)
            QVNamedImage::drawInto(*painter, kNetworkBreakImage, layout.networkBreakRect);
        const bool pressed = mList.isButtonPressedInRow(index.row());
        QVNamedImage::drawInto(*painter, pressed ? kButtonDownImage : kButtonUpImage, layout.buttonRect);
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPixelSize(10); // the button is sized in pixels
        painter->setFont(font);
        painter->setPen(QColor::fromRgbF(0.0, 0.0, 0.0, 0.7));
        const QFontMetricsF metrics(font);
        // Drawing text at a point places its baseline there, hence the ascent added to the
        // top-left origin.
        painter->drawText(layout.buttonTextOrigin + QPointF(0, metrics.ascent()), layout.buttonText);
    }
    painter->restore();
}
