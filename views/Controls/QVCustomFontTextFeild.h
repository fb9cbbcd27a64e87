#pragma once

#include <QColor>
#include <QLabel>

// A label that shows its text bold, centred and white with a dark shadow, greyed while it is disabled. Main
// thread.
class QVCustomFontTextFeild : public QLabel {
    Q_OBJECT

public:
    explicit QVCustomFontTextFeild(QWidget* parent = nullptr);

    // White when enabled, the style's disabled text colour otherwise.
    QColor textColour() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
};
