/*
 * Paints the header of the sorted column with the base class's background and title steps, but its
 * own shade, picture and arrow. The arrow picture's natural size drives the layout:
 * reducedTextRect takes room from the title's right end and arrowRect puts the arrow there. Both
 * start from the same textRect, so a change to one has to be matched in the other.
 */
#include "views/List/iTableSelectedColumnHeaderCell.h"

#include "views/Controls/QVNamedImage.h"

#include <QPainter>

namespace {
inline const QString kSelectedHeaderImage = QStringLiteral("SelectedHeaderImage");
inline const QString kAscendingImage = QStringLiteral("ascending");
inline const QString kDescendingImage = QStringLiteral("descending");
constexpr qreal kSelectedBrightness = 0.64;
constexpr qreal kArrowGap = 5.0;
} // namespace

iTableSelectedColumnHeaderCell::iTableSelectedColumnHeaderCell(const QString& title)
    : iTableColumnHeaderCell(title)
{
}

QString iTableSelectedColumnHeaderCell::arrowImageName() const
{
    return mSortValue ? kAscendingImage : kDescendingImage;
}

QRectF iTableSelectedColumnHeaderCell::arrowRect(const QRectF& frame, const QSizeF& arrowSize)
{
    const QRectF t = textRect(frame);
    return QRectF(t.x() + t.width() - arrowSize.width(), t.y() + 4, arrowSize.width() - 2, arrowSize.height() - 1);
}

QRectF iTableSelectedColumnHeaderCell::reducedTextRect(const QRectF& frame, const QSizeF& arrowSize)
{
    QRectF t = textRect(frame);
    // With a text rectangle 100 wide and an arrow picture 10 wide, the title keeps 100 - (8 + 5) =
    // 87, while arrowRect starts the arrow at 90: the clear space between them is 3, not the whole
    // of kArrowGap.
    t.setWidth(t.width() - ((arrowSize.width() - 2) + kArrowGap));
    return t;
}

Qt::Alignment iTableSelectedColumnHeaderCell::alignment() const
{
    // Only the plain header puts dimensions on the right.
    static const QStringList kRight { QStringLiteral("Duration"), QStringLiteral("Size"),
        QStringLiteral("Time Remaining") };
    return kRight.contains(title()) ? Qt::AlignRight : Qt::AlignLeft;
}

void iTableSelectedColumnHeaderCell::drawWithFrame(QPainter& painter, const QRectF& frame, qreal headerWidth) const
{
    painter.save();
    painter.setClipRect(frame);
    // A title of a single space is the empty one the header was made with.
    const bool hasTitle = !title().trimmed().isEmpty();
    drawBackground(painter, frame, kSelectedBrightness, kSelectedHeaderImage);
    if (!hasTitle) {
        // An untitled header gets the plain image over the selected one. It is drawn wider than
        // the frame by headerWidth, and the clip set above cuts off what sticks out.
        const QRectF r = imageRect(frame);
        QVNamedImage::drawInto(painter, QStringLiteral("headerImage"),
            QRectF(r.x(), r.y() + 0.5, r.width() - 1 + headerWidth, r.height() - 2));
    }
    if (hasTitle) {
        const QSizeF arrow = QSizeF(QVNamedImage::naturalSize(arrowImageName()));
        drawTitle(painter, reducedTextRect(frame, arrow));
        QVNamedImage::drawInto(painter, arrowImageName(), arrowRect(frame, arrow));
    }
    painter.restore();
}
