/*
 * Draws one string in a bubble that fills the widget, wrapping the text to its width. The widget
 * does not size itself: textWidth gives a caller the unwrapped width to work from. Measuring and
 * painting share bubbleFont, and must go on doing so for that width to match what is drawn.
 */
#include "playback/Channel/QVInfoTextView.h"

#include "platform/Typography.h"
#include "playback/Channel/QVChannelTableView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
QFont bubbleFont()
{
    QFont font = Typography::interfaceFont();
    font.setPointSizeF(QVInfoTextView::kFontSize);
    return font;
}
} // namespace

QVInfoTextView::QVInfoTextView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void QVInfoTextView::setString(const QString& text)
{
    mText = text;
    update();
}

double QVInfoTextView::textWidth() const
{
    return QFontMetricsF(bubbleFont()).horizontalAdvance(mText);
}

void QVInfoTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Source mode overwrites the alpha too, so the corners outside the bubble become clear;
    // drawing transparent with SourceOver would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(r, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The border lies one point inside the view so that the whole 2-point stroke shows.
    const QRectF box(QPointF(std::trunc(r.x()) + 1, std::trunc(r.y()) + 1),
        QPointF(std::trunc(r.x() + r.width()) - 1, std::trunc(r.y() + r.height()) - 1));
    const QPainterPath path = QVChannelTableView::roundedPath(box, QVChannelTableView::kCornerRadius);
    painter.setPen(QPen(Qt::white, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.fillPath(path, bubbleColor());
    if (!mText.isEmpty()) {
        painter.setPen(Qt::white);
        painter.setFont(bubbleFont());
        // For a 200 x 60 view the text box is 194 x 50 at (3, 10): margins of 3 at the sides, 10
        // above and none below.
        painter.drawText(
            r.translated(3, 10).adjusted(0, 0, -6, -10), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, mText);
    }
}
