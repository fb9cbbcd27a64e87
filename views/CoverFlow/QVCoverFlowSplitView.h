#pragma once

#include "views/Controls/QVSplitView.h"

#include <QPointer>

class QAbstractItemView;
class QVCoverFlowController;

// The list-plus-cover-flow split: the cover flow's carrier view above, the list below, a thin black divider.
// Left and right arrow keys typed in the split or in the list move the flow; the split ignores every other
// key. Main thread.
class QVCoverFlowSplitView : public QVSplitView {
    Q_OBJECT

public:
    explicit QVCoverFlowSplitView(QVCoverFlowController& controller, QWidget* parent = nullptr);

    // Places the list under the flow and has the flow follow it (and lead it).
    void setListView(QAbstractItemView* list);
    void setFirstResponderObject(QWidget* view) { mFirstResponderObject = view; }
    QWidget* getFirstResponderObject() const { return mFirstResponderObject; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The menu key in the flow opens the list's menu: the flow shows the list's chosen item.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool passArrowKey(QKeyEvent* event);

    QVCoverFlowController& mController;
    QPointer<QWidget> mFirstResponderObject;
    QPointer<QAbstractItemView> mListView;
};
