/*
 * Routes keys and menu requests between the list and the flow. Left and right arrows reach the
 * flow from the split's own key handler or from an event filter on the list, and both ways end in
 * passArrowKey. The menu key goes the opposite way, from the flow's side to the list.
 */
#include "views/CoverFlow/QVCoverFlowSplitView.h"

#include "views/CoverFlow/QVCoverFlowController.h"
#include "views/CoverFlow/QVIKFlowView.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>

QVCoverFlowSplitView::QVCoverFlowSplitView(QVCoverFlowController& controller, QWidget* parent)
    : QVSplitView(Qt::Vertical, parent)
    , mController(controller)
{
    insertWidget(0, controller.view());
    setFirstResponderObject(controller.getCoverFlowView());
}

void QVCoverFlowSplitView::setListView(QAbstractItemView* list)
{
    if (mListView && mListView != list)
        mListView->removeEventFilter(this);
    mListView = list;
    if (!list)
        return;
    insertWidget(1, list);
    list->installEventFilter(this);
    mController.setListView(list);
}

bool QVCoverFlowSplitView::passArrowKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)
        return false;
    if (mFirstResponderObject) {
        // The flow gets a copy, so whether it accepts or ignores the key leaves the caller's event
        // untouched.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
        QCoreApplication::sendEvent(mFirstResponderObject, &copy);
    }
    // True even without a first responder, so an arrow from the list is swallowed either way.
    return true;
}

void QVCoverFlowSplitView::keyPressEvent(QKeyEvent* event)
{
    passArrowKey(event);
    event->accept(); // other keys typed here go nowhere
}

void QVCoverFlowSplitView::contextMenuEvent(QContextMenuEvent* event)
{
    // Only the menu key is forwarded, and only while the list is a child of this split; mouse
    // requests take the base class's way.
    if (event->reason() != QContextMenuEvent::Keyboard || !mListView || mListView->parentWidget() != this) {
        QVSplitView::contextMenuEvent(event);
        return;
    }
    QContextMenuEvent forwarded(QContextMenuEvent::Keyboard, mListView->mapFromGlobal(event->globalPos()),
        event->globalPos(), event->modifiers());
    QCoreApplication::sendEvent(mListView, &forwarded);
    event->accept();
}

bool QVCoverFlowSplitView::eventFilter(QObject* watched, QEvent* event)
{
    // While under the flow, the list hands it its left and right arrows (a list has no use for them).
    if (watched == mListView && mListView->parentWidget() == this && event->type() == QEvent::KeyPress
        && passArrowKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QVSplitView::eventFilter(watched, event);
}
