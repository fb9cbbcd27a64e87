/*
 * Paints source-list rows and sets up their name editor, working from the outline node behind each
 * index. paint() takes one of three ways: the progress column, a group header or an ordinary row.
 * In an ordinary row the badge is measured before the name is drawn, since the name is cut to
 * leave room for it, and the badge is then placed after the name as cut. The editor uses the same
 * name font and icon width as the drawn row, so a change to either moves both.
 */
#include "mainwindow/QVImageAndTextCell.h"

#include "core/QVAggregate.h"
#include "mainwindow/QVOutlineViewModel.h"
#include "platform/Localization.h"
#include "views/Controls/QVNamedImage.h"
#include "views/Controls/QVProgressBarCell.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {

// Both sizes go to setPixelSize(), so they count pixels and do not follow the screen's font
// resolution.
constexpr int kNamePointSize = 11;
constexpr int kBadgePointSize = 10;
constexpr int kHeaderInset = 6; // headers start a little in from the list's edge
const QColor kHeaderInk(80, 93, 109);
const QColor kBadgeFill(129, 150, 174);
const QColor kBadgeInkFocused(52, 120, 200);
const QColor kBadgeInk(136, 153, 188);

QFont nameFont(const QFont& base, bool bold)
{
    QFont font = base;
    font.setPixelSize(kNamePointSize);
    font.setBold(bold);
    return font;
}

bool isTallHeader(const QVOutlineViewNode& node)
{
    // These headers are known only by their localized names, so a node's name must be that same
    // localized text to match.
    const QString name = node.nameOfNode();
    return name == Localization::string(QStringLiteral("Collections"))
        || name == Localization::string(QStringLiteral("Search_Results"));
}

int iconWidth(const QVOutlineViewNode& node)
{
    return node.nodeIcon().isEmpty() ? 0 : QVNamedImage::naturalSize(node.nodeIcon()).width();
}

// Where the name starts: right of the icon.
qreal nameLeft(const QRect& frame, const QVOutlineViewNode& node)
{
    // The icon is drawn 4 in from the left, which leaves 6 between it and the name: a 16 wide icon
    // ends at 20 and the name starts at 26. Without an icon the name starts at 10.
    return frame.x() + 10 + iconWidth(node);
}

bool listHasFocus(const QStyleOptionViewItem& option)
{
    const QWidget* view = option.widget;
    return view != nullptr && view->hasFocus() && view->window()->isActiveWindow();
}

} // namespace

QVImageAndTextCell::QVImageAndTextCell(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QVImageAndTextCell::BadgeGeometry QVImageAndTextCell::badgeGeometry(int count)
{
    const int digits = static_cast<int>(QString::number(count).size());
    BadgeGeometry geometry;
    geometry.textWidth = 8 * digits;
    // One or two digits share one width, so 7 and 42 both get a badge of 21. From three digits on
    // it grows by 3 a digit: 128 gives 32 and 1000 gives 35.
    if (digits <= 2) {
        geometry.width = 21;
        geometry.textOffset = digits == 1 ? 7 : 4;
    } else {
        geometry.width = 3 * digits + 23;
        geometry.textOffset = digits == 3 ? 6 : 4;
    }
    return geometry;
}

int QVImageAndTextCell::rowHeight(const QVOutlineViewNode* node)
{
    // The header test keeps an ordinary collection that happens to have a tall header's name at
    // the normal height. A null node gets the normal height too.
    return node != nullptr && node->isGroupHeader() && isTallHeader(*node) ? kTallHeaderHeight : kRowHeight;
}

QSize QVImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return { option.rect.width(), rowHeight(QVOutlineViewModel::nodeForIndex(index)) };
}

void QVImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVOutlineViewNode* node = QVOutlineViewModel::nodeForIndex(index);
    // Returns before save(), so each save() keeps its restore().
    if (node == nullptr)
        return;
    const bool highlighted = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    // The column is tested before the kind of node, so a header's cell in this column also takes
    // this way.
    if (index.column() == QVOutlineViewModel::kProgressColumn) {
        QVProgressBarCell cell;
        cell.setSpinning(node->isBusyProcessing());
        cell.drawInteriorWithFrame(*painter, option.rect, highlighted);
    } else if (node->isGroupHeader()) {
        drawHeader(*painter, option.rect, *node);
    } else {
        drawRowContents(*painter, option.rect, *node, highlighted, listHasFocus(option));
    }
    painter->restore();
}

void QVImageAndTextCell::drawHeader(QPainter& painter, const QRect& frame, const QVOutlineViewNode& node) const
{
    painter.setFont(nameFont(painter.font(), true));
    // Together with kHeaderInset, a tall header's name starts 6 in and 7 down, any other header's
    // 5 in and 6 down.
    const QPoint offset = isTallHeader(node) ? QPoint(0, 7) : QPoint(-1, 6);
    const QRect nameRect(frame.x() + kHeaderInset + offset.x(), frame.y() + offset.y(), frame.width(), frame.height());
    const QString text = painter.fontMetrics().elidedText(node.nameOfNode(), Qt::ElideRight, nameRect.width());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    // A soft white shadow below and to the right lifts the name off the list.
    painter.setPen(QColor(255, 255, 255, 150));
    painter.drawText(nameRect.translated(1, 1), flags, text);
    painter.setPen(kHeaderInk);
    painter.drawText(nameRect, flags, text);
}

void QVImageAndTextCell::drawRowContents(
    QPainter& painter, const QRect& frame, const QVOutlineViewNode& node, bool highlighted, bool focused) const
{
    const QString icon = node.nodeIcon();
    if (!icon.isEmpty()) {
        const bool flush = node.collectionType() == QVAggregate::kUserAggregate
            || node.collectionType() == QVAggregate::kSmartAggregate;
        const QSize size = QVNamedImage::naturalSize(icon);
        // A 16 high icon in a 20 high row sits 2 down; for user and smart collections it sits 1.5
        // down.
        const qreal top = frame.y() + (frame.height() - size.height()) / 2.0 - (flush ? 0.5 : 0.0);
        const QPointF at(frame.x() + 4, top);
        if (highlighted) {
            // On the selection's blue the icon shows as a white shape, as the name does.
            QImage shape = QVNamedImage::imageFor(painter, icon).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tint(&shape);
            // SourceIn keeps the alpha of what is already there and takes only the colour from the
            // fill, so the icon's soft edges survive. The painting goes to a copy, which leaves
            // the icon itself unchanged.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(shape.rect(), Qt::white);
            // Painting on the shape has to end before the row's painter draws from it.
            tint.end();
            painter.drawImage(at, shape);
        } else {
            QVNamedImage::drawAt(painter, icon, at);
        }
    }

    const int count = node.newVideoCount();
    const BadgeGeometry badge = badgeGeometry(count);
    const qreal left = nameLeft(frame, node);
    // In a frame 200 wide at x 0 with a 16 wide icon, left is 26 and right() is 199, so the name
    // gets 169. A count of 5 takes another 21 + 6 and leaves 142.
    const qreal room = frame.right() - left - 4 - (count != 0 ? badge.width + 6 : 0);
    painter.setFont(nameFont(painter.font(), false));
    const QString name = painter.fontMetrics().elidedText(node.nameOfNode(), Qt::ElideRight, static_cast<int>(room));
    painter.setPen(highlighted ? QColor(Qt::white) : QColor(Qt::black));
    // A very narrow column makes the room negative; the rectangle then stops at zero width.
    const QRectF nameRect(left, frame.y(), std::max<qreal>(room, 0), frame.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);

    if (count != 0) {
        // The badge follows the name as drawn, so it never covers it.
        const qreal x = left + painter.fontMetrics().horizontalAdvance(name) + 6;
        // Since the name was cut to a room that leaves out the badge and its gap, the badge ends
        // at least 4 before the frame's right edge while there is room for it. In a 20 high row it
        // sits 3 down.
        drawBadge(painter, QPointF(x, frame.y() + (frame.height() - kBadgeHeight) / 2.0), count, highlighted, focused);
    }
}

void QVImageAndTextCell::drawBadge(
    QPainter& painter, const QPointF& at, int count, bool highlighted, bool focused) const
{
    const BadgeGeometry geometry = badgeGeometry(count);
    const QRectF pill(at, QSizeF(geometry.width, kBadgeHeight));
    QPainterPath path;
    path.addRoundedRect(pill, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    // The render hint, and the font and pen set below, stay on the painter after this method; the
    // restore() in paint() undoes them.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, highlighted ? QColor(Qt::white) : kBadgeFill);
    QFont font = painter.font();
    font.setPixelSize(kBadgePointSize);
    font.setBold(true);
    painter.setFont(font);
    // On a selected row the pill is white, so the digits take a blue that depends on the list's
    // focus; elsewhere they are white on kBadgeFill.
    painter.setPen(!highlighted ? QColor(Qt::white) : focused ? kBadgeInkFocused : kBadgeInk);
    painter.drawText(pill, Qt::AlignCenter, QString::number(count));
}

QWidget* QVImageAndTextCell::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!QVOutlineViewModel::isEditable(QVOutlineViewModel::nodeForIndex(index)))
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("SourceListNameEditor"));
    editor->setFont(nameFont(option.font, false));
    editor->setFrame(true);
    return editor;
}

void QVImageAndTextCell::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr)
        return;
    line->setText(index.data(Qt::EditRole).toString());
    line->selectAll();
}

void QVImageAndTextCell::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVOutlineViewNode* node = QVOutlineViewModel::nodeForIndex(index);
    if (node == nullptr)
        return;
    QRect frame = option.rect;
    // setLeft() leaves the right edge in place, so the editor narrows instead of moving. With a 16
    // wide icon it starts 24 in, 2 before the drawn name, and in a 20 high row it ends up 18 high.
    frame.setLeft(frame.left() + iconWidth(*node) + kIconGap);
    frame.adjust(0, 1, -2, -1);
    editor->setGeometry(frame);
}
