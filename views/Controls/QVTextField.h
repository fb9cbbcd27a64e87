#pragma once

#include <QLineEdit>

// A borderless text field that draws its own white focus frame while it is being edited in the key window,
// selects all its text when it gets the focus, shows the arrow cursor and, when editing ends with Tab, Backtab
// or Return, moves on itself: where nothing else takes the focus it selects its own text again. Main thread.
class QVTextField : public QLineEdit {
    Q_OBJECT

public:
    // How editing ended.
    enum Movement : int { kOtherMovement = 0, kReturnMovement = 16, kTabMovement = 17, kBacktabMovement = 18 };

    explicit QVTextField(QWidget* parent = nullptr);

    bool displaysFocus() const { return mDisplayFocus; }
    // Whether the white frame is drawn now (key window, focus frame on, editable).
    bool drawsFocusFrame() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Editing ended; `movement` says how.
    void textDidEndEditing(int movement);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void endEditing(int movement);
    void setDisplayFocus(bool on);

    bool mDisplayFocus = false;
    bool mEndingEditing = false; // the field's own move must not end editing twice
};
