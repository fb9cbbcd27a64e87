#pragma once

#include <QWidget>

class QLabel;
class QToolButton;
class QVProgressWheel;

// The place of the shared progress indicator in the main window's status band: the spinning wheel, the status
// title and the button that stops a running export. Hands its parts to the shared controller when made.
// Main thread only.
class QVProgressIndicatorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTitleWidth = 240;

    explicit QVProgressIndicatorView(QWidget* parent = nullptr);

    QVProgressWheel* wheel() const { return mWheel; }
    QLabel* titleField() const { return mTitleField; }
    QToolButton* stopButton() const { return mStopButton; }

private:
    QVProgressWheel* mWheel = nullptr;
    QLabel* mTitleField = nullptr;
    QToolButton* mStopButton = nullptr;
};
