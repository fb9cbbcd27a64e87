#include "playback/Photo/QVImageView.h"

#include "core/QVSharedHelpers.h"
#include "platform/RemoteCode.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Photo/QVImageController.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr Qt::KeyboardModifiers kCommandModifiers
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
} // namespace

QVImageView::QVImageView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("photoView"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QVImageView::setImage(const QImage& image)
{
    mImage = image;
    update();
}

void QVImageView::setMessage(const QString& message)
{
    if (message == mMessage)
        return;
    mMessage = message;
    update();
}

QRectF QVImageView::fittedRect(const QSizeF& photoSize, const QRectF& bounds)
{
    return rectCenteredInRect(bounds, scaledSize(photoSize, bounds.size()));
}

void QVImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!mImage.isNull() && mSize.width() > 0 && mSize.height() > 0) {
        // The image may be decoded smaller than the photo (at the screen's size): it is drawn into the rectangle
        // the photo's own size fits, so both give the same picture.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fittedRect(mSize, QRectF(rect())), mImage);
    }
    if (!mMessage.isEmpty()) {
        QFont font = painter.font();
        font.setPointSize(16);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap, mMessage);
    }
}

void QVImageView::keyPressEvent(QKeyEvent* event)
{
    // Every key stops here; none goes on to the window.
    event->accept();
    // While the channel list is up, it is the top layer and the keys are its own.
    if (!mDelegate || mDelegate->ischannelWindowPresent())
        return;
    const bool plain = (event->modifiers() & kCommandModifiers) == 0;
    switch (event->key()) {
    case Qt::Key_Escape:
        mDelegate->changeToThumbNail();
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        mDelegate->deleteItem();
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
        mDelegate->slideShow();
        break;
    // With Control they are the Control menu's Previous Item and Next Item, whose keys the menu shows.
    case Qt::Key_Left:
        if (plain)
            mDelegate->displayPreviousImage();
        else if (event->modifiers() == Qt::ControlModifier)
            mDelegate->playPreviousItem();
        break;
    case Qt::Key_Right:
        if (plain)
            mDelegate->displayNextImage();
        else if (event->modifiers() == Qt::ControlModifier)
            mDelegate->playNextItem();
        break;
    case Qt::Key_I:
        if ((event->modifiers() & Qt::ControlModifier) && mDelegate->isInFullScreen())
            mDelegate->showItemInfo();
        break;
    default:
        break;
    }
}

void QVImageView::mousePressEvent(QMouseEvent* event)
{
    if (mDelegate)
        mDelegate->slideShow();
    QWidget::mousePressEvent(event);
}

void QVImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (mDelegate)
        mDelegate->mouseMovedOnScreen();
    QWidget::mouseMoveEvent(event);
}

void QVImageView::leaveEvent(QEvent* event)
{
    if (mDelegate)
        mDelegate->decreaseTimer();
    QWidget::leaveEvent(event);
}

void QVImageView::onRemoteButtonDown(int button)
{
    if (!mDelegate)
        return;
    switch (button) {
    case RemoteCode::kMenu: {
        QVImageController* player = mDelegate; // leaving lets go of this view
        player->changeToBrowserView();
        if (QWidget* mainWindow = player->playHandler() ? player->playHandler()->getMainWindow() : nullptr)
            mainWindow->setFocus();
        break;
    }
    case RemoteCode::kRight:
        mDelegate->displayNextImage();
        break;
    case RemoteCode::kLeft:
        mDelegate->displayPreviousImage();
        break;
    case RemoteCode::kMenuHeld:
        mDelegate->onChannelModeBtnClk();
        break;
    default:
        break;
    }
}
