/*
 * Paints the view black and, in message mode, writes the message on it in dim white; in picture
 * mode a child label holding the loading picture is shown instead. Both a change of mode and a
 * resize go through placeImageView, which keeps that child centred. Painting measures the text
 * first and leaves the choice between one line, wrapped lines and a cut line to layoutForText,
 * which depends on nothing but the two sizes it is given.
 */
#include "views/CoverFlow/QVMessageView.h"

#include "core/QVImageStore.h"
#include "platform/Typography.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

QVMessageView::QVMessageView(QWidget* parent)
    : QWidget(parent)
{
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle itself before it draws anything.
    setAttribute(Qt::WA_OpaquePaintEvent);
    mImageView = new QLabel(this);
    mImageView->setObjectName(QStringLiteral("LoadingImage"));
    const QImage loading = QVImageStore::imageStore().imageNamed(kLoadingOrSearching, devicePixelRatioF());
    QPixmap picture = QPixmap::fromImage(loading);
    picture.setDevicePixelRatio(devicePixelRatioF());
    mImageView->setPixmap(picture);
    // No layout manages the label, and placeImageView reads this size back to centre it, so it
    // must be set before the first placing.
    mImageView->resize(QVImageStore::imageStore().naturalSize(kLoadingOrSearching));
    // Matches mDisplayMsg, which starts as true: the view begins in message mode.
    mImageView->hide();
}

void QVMessageView::setDisplayMsg(bool displayMessage)
{
    mDisplayMsg = displayMessage;
    // The picture is a child, so the mode is applied here rather than while painting.
    mImageView->setVisible(!mDisplayMsg);
    placeImageView();
}

QFont QVMessageView::messageFont()
{
    QFont font = Typography::messageFont();
    font.setPixelSize(kFontPixelSize);
    return font;
}

QPointF QVMessageView::drawStringOfSizeCenteredIn(const QSizeF& size, const QRectF& rect)
{
    return { (rect.width() - size.width()) / 2.0 + rect.x(), (rect.height() - size.height()) / 2.0 + rect.y() };
}

QRectF QVMessageView::rectCenteredInRectWithSize(const QRectF& rect, const QSizeF& size)
{
    return { drawStringOfSizeCenteredIn(size, rect), size };
}

QVMessageView::TextLayout QVMessageView::layoutForText(const QSizeF& viewSize, const QSizeF& textSize)
{
    TextLayout layout;
    const QRectF inset(kSideInset, 0, viewSize.width() - 2 * kSideInset, viewSize.height());
    layout.elided = viewSize.height() < kElideBelowHeight;
    // A 100 by 30 text in a 300 by 200 view has 260 to fit in and lands at (100, 85). A text
    // exactly as wide as the inset does not count as fitting.
    if (inset.width() > textSize.width()) {
        layout.rect = QRectF(drawStringOfSizeCenteredIn(textSize, inset), textSize);
        layout.elided = false; // it fits: nothing to cut
        return layout;
    }
    // Wrapped under a first line that starts a little above the middle, with wide side margins.
    const qreal top = viewSize.height() / 2.0 - kWrapRise;
    // In a 300 by 200 view this gives (60, 80, 180, 120). Below a width of 120 the margins would
    // make the width negative, hence the floor at zero.
    layout.rect = QRectF(kWrapMargin, top, std::max(viewSize.width() - 2 * kWrapMargin, 0.0), viewSize.height() - top);
    layout.wrapped = !layout.elided;
    return layout;
}

void QVMessageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (mDisplayMsg)
        drawInRectTheMessage(painter, mMessageString);
}

void QVMessageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeImageView();
}

void QVMessageView::placeImageView()
{
    // Only the position is meant to change: the label's own size goes in and the rectangle around
    // the same centre comes out.
    mImageView->setGeometry(rectCenteredInRectWithSize(QRectF(rect()), QSizeF(mImageView->size())).toRect());
}

void QVMessageView::drawInRectTheMessage(QPainter& painter, const QString& message)
{
    if (message.isEmpty())
        return;
    const QFont font = messageFont();
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(message), metrics.height());
    const TextLayout layout = layoutForText(QSizeF(size()), textSize);
    painter.setFont(font);
    QColor colour(Qt::white);
    colour.setAlphaF(kTextAlpha);
    painter.setPen(colour);
    if (layout.elided) {
        // The cut uses the rectangle's width, which has the wide wrap margins, not the wider inset
        // of the one-line test.
        const QString cut = metrics.elidedText(message, Qt::ElideRight, layout.rect.width());
        painter.drawText(layout.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, cut);
    } else if (layout.wrapped) {
        painter.drawText(layout.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, message);
    } else {
        painter.drawText(layout.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, message);
    }
}
