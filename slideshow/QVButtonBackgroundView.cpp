/*
 * Draws one named picture over the widget's full rectangle; the opaque-paint attribute stops Qt
 * clearing beneath it, so the painting must cover everything.
 */
#include "slideshow/QVButtonBackgroundView.h"

#include "views/Controls/QVNamedImage.h"

#include <QPainter>

namespace {
const QString kBackgroundImage = QStringLiteral("strip");
}

QVButtonBackgroundView::QVButtonBackgroundView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QVButtonBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QVNamedImage::drawInto(painter, kBackgroundImage, QRectF(rect()));
}
