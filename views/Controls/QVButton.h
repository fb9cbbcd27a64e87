#pragma once

#include <QPoint>
#include <QPushButton>

#include "views/Controls/QVThreeSliceImages.h"

// A push button drawn from three pictures per state (0 disabled, 1 normal, 2 pressed) with its title over
// them. The pressed look is drawn once after a press; the next paint shows the normal look even while the
// button is held. Main thread.
class QVButton : public QPushButton {
    Q_OBJECT

public:
    explicit QVButton(const QString& title = {}, QWidget* parent = nullptr);

    int buttonState() const { return mButtonState; }
    QPoint mouseDownPoint() const { return mMouseDownPoint; }
    static QVThreeSliceImages imagesForState(int state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int mButtonState = 1;
    QPoint mMouseDownPoint;
};
