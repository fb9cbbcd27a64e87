#pragma once

#include "views/CoverFlow/QVImageFlowView.h"

class QVCoverFlowController;

// The cover flow as the list-plus-cover-flow view uses it: every click, key and wheel turn tells the controller
// that the user moved the flow (so the list follows once it rests), and after a click or a key the keyboard goes
// back to the list. Main thread.
class QVIKFlowView : public QVImageFlowView {
    Q_OBJECT

public:
    explicit QVIKFlowView(QVCoverFlowController& controller, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void giveFocusToList();

    QVCoverFlowController& mController;
};
