/*
 * Paints one line of text centred on white. A changed text only schedules a repaint; paintEvent
 * then fills the exposed area and passes the text on to be measured in the message font and placed
 * by the static centring helper.
 */
#include "playback/Movie/QVMovieMessage.h"

#include "platform/Typography.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

namespace {
constexpr double kMessageFontSize = 40.0;
constexpr int kSideInset = 20;
} // namespace

QVMovieMessage::QVMovieMessage(QWidget* parent)
    : QWidget(parent)
{
    // Qt no longer clears the background for this widget, so paintEvent has to fill the whole
    // exposed area or old pixels would stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QVMovieMessage::setMessage(const QString& message)
{
    if (message == mMessage)
        return;
    mMessage = message;
    update();
}

QFont QVMovieMessage::messageFont()
{
    QFont font = Typography::messageFont();
    font.setPointSizeF(kMessageFontSize);
    return font;
}

QPointF QVMovieMessage::drawStringOfSizeCenteredIn(const QSizeF& size, const QRectF& rect)
{
    // Text larger than the rectangle sticks out evenly on both sides: 400 wide in 360 starts 20 to
    // the left of it.
    return QPointF(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2);
}

void QVMovieMessage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    drawInRectTheMessage(painter, mMessage);
}

void QVMovieMessage::drawInRectTheMessage(QPainter& painter, const QString& text)
{
    if (text.isEmpty())
        return;
    painter.setFont(messageFont());
    painter.setPen(Qt::gray);
    const QRectF area = QRectF(rect()).adjusted(kSideInset, 0, -kSideInset, 0);
    const QFontMetricsF metrics(painter.font());
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    const QPointF topLeft = drawStringOfSizeCenteredIn(size, area);
    painter.drawText(QRectF(topLeft, size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}
