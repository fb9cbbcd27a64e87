#pragma once

#include <QObject>

class QWidget;

// Return and Enter press a button, open a tool button's menu or a pop-up's list, as Space does: outside a dialog
// Qt's buttons answer Space alone, and a keyboard user reaches for Return. Main thread.
class QVReturnKeyClicks : public QObject {
    Q_OBJECT

public:
    // The control answers Return from now on; one filter serves every control.
    static void install(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
