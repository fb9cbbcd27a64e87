/*
 * Turns key, remote and pointer events into calls on the channel controller, or acts as a passive
 * overlay when there is none. setDelegate switches between the two roles by changing the
 * activation attribute, the window flag and the focus policy together. The delegate is a QPointer
 * that becomes null when the controller is destroyed, so each handler tests it first.
 */
#include "playback/Channel/QVOverLayWindow.h"

#include "platform/RemoteCode.h"
#include "playback/Channel/QVChannelController.h"

#include <QCursor>
#include <QKeyEvent>

QVOverLayWindow::QVOverLayWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setWindowOpacity(1.0);
    // Puts the new window in the passive role until a controller is set.
    setDelegate(nullptr);
}

void QVOverLayWindow::setDelegate(QVChannelController* delegate)
{
    mDelegate = delegate;
    const bool key = delegate != nullptr;
    setAttribute(Qt::WA_ShowWithoutActivating, !key);
    // Qt hides a visible window when its flags change, so a role change on a shown window needs
    // another show().
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !key);
    setFocusPolicy(key ? Qt::StrongFocus : Qt::NoFocus);
}

void QVOverLayWindow::keyPressEvent(QKeyEvent* event)
{
    if (!mDelegate) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The keypad modifier is masked out, so keypad arrows and Enter still count as plain keys.
    const Qt::KeyboardModifiers held
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Escape closes whatever modifiers are held, while the information command needs Control and
    // no other modifier.
    if (event->key() == Qt::Key_Escape) {
        mDelegate->onCloseButtonClk();
    } else if (event->key() == Qt::Key_I && held == Qt::ControlModifier) {
        mDelegate->displayInfo();
    }
    // Combinations with a modifier end here: Shift+Down, for example, is consumed without moving
    // the row.
    if (held) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
        mDelegate->displayNextRow();
        return;
    case Qt::Key_Up:
        mDelegate->displayPrevRow();
        return;
    case Qt::Key_Left:
        mDelegate->displayPrevList();
        return;
    case Qt::Key_Right:
        mDelegate->displayNextList();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        mDelegate->onChannelControlPlayBtnClk();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QVOverLayWindow::onRemoteButtonDown(int code)
{
    if (!mDelegate)
        return;
    switch (code) {
    // Plus moves up the list and minus moves down.
    case RemoteCode::kPlus:
        mDelegate->selectPrevRow();
        break;
    case RemoteCode::kMinus:
        mDelegate->selectNextRow();
        break;
    case RemoteCode::kMenu:
        mDelegate->onCloseButtonClk();
        break;
    case RemoteCode::kPlay:
        mDelegate->onChannelControlPlayBtnClk();
        break;
    case RemoteCode::kRight:
        mDelegate->displayNextList();
        break;
    case RemoteCode::kLeft:
        mDelegate->displayPrevList();
        break;
    default:
        break;
    }
}

void QVOverLayWindow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!mDelegate || !mDelegate->isChannelModeWindowVisible())
        return;
    // Leaving over the left or bottom edge takes the bubble (which hangs beside the rows) away with the pointer.
    const QPoint point = mapFromGlobal(QCursor::pos());
    // Leave events carry no position, hence the cursor query. Leaving over the top or right edge
    // keeps the bubble.
    if (point.x() < 0 || point.y() >= height())
        mDelegate->removeInfoWindow();
}

void QVOverLayWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mDelegate) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    mDelegate->removeInfoWindow();
}
