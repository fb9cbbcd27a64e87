/*
 * A splitter with solid black dividers that hands arrow keys to its first pane when it holds the
 * focus itself. Other keys that reach it are dropped.
 */
#include "views/Controls/QVSplitView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

namespace {
class BlackHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
    }
};
} // namespace

QVSplitView::QVSplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    setHandleWidth(kDividerThickness);
    // Clicked, it takes the keys; Tab passes it by for the views it holds.
    setFocusPolicy(Qt::ClickFocus);
}

QSplitterHandle* QVSplitView::createHandle()
{
    // Overriding this is how QSplitter is given its own kind of handle; the splitter becomes the
    // handle's parent and so owns it.
    return new BlackHandle(orientation(), this);
}

void QVSplitView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // An empty splitter has no pane to send to, and the key is then just consumed.
        if (count() > 0 && widget(0)) {
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
            QCoreApplication::sendEvent(widget(0), &copy);
        }
        break;
    default:
        break;
    }
    event->accept(); // keys typed here go nowhere else
}
