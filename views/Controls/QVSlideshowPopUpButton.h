#pragma once

#include <QComboBox>

#include "views/Controls/QVSlideshowPopUpButtonCell.h"

class QVActivateButtonDelegate;

// The slideshow editor's transition pop-up, drawn from three pictures per state with its current title over
// them; a press shows the clicked look only when the delegate answers that the buttons are active.
// Main thread.
class QVSlideshowPopUpButton : public QComboBox {
    Q_OBJECT

public:
    explicit QVSlideshowPopUpButton(QWidget* parent = nullptr);

    // Not owned; the delegate (the editor that holds the pop-up) outlives it. Null is ignored.
    void setDelegate(QVActivateButtonDelegate* delegate);
    QVSlideshowPopUpButtonCell& cell() { return mCell; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool isActivateButtonNeeded() const;

    QVActivateButtonDelegate* mDelegate = nullptr;
    QVSlideshowPopUpButtonCell mCell;
};
