/*
 * Raises the controller's clicked flag before the base flow handles a press, key or wheel turn,
 * because a move in a hidden flow comes to rest, and tells its delegate, inside that same call.
 */
#include "views/CoverFlow/QVIKFlowView.h"

#include "views/CoverFlow/QVCoverFlowController.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

QVIKFlowView::QVIKFlowView(QVCoverFlowController& controller, QWidget* parent)
    : QVImageFlowView(parent)
    , mController(controller)
{
}

void QVIKFlowView::mousePressEvent(QMouseEvent* event)
{
    mController.setClickedMe(true);
    QVImageFlowView::mousePressEvent(event);
    giveFocusToList();
}

void QVIKFlowView::keyPressEvent(QKeyEvent* event)
{
    mController.setClickedMe(true);
    QVImageFlowView::keyPressEvent(event);
    giveFocusToList();
}

void QVIKFlowView::wheelEvent(QWheelEvent* event)
{
    mController.setClickedMe(true);
    QVImageFlowView::wheelEvent(event);
}

void QVIKFlowView::giveFocusToList()
{
    // Without a list the focus stays where it is.
    if (QAbstractItemView* list = mController.getListView())
        list->setFocus(Qt::OtherFocusReason);
}
