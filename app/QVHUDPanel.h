#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

// A small frameless heads-up panel that shows one line or two of error text at the bottom right of the main
// screen, above other windows, without taking the focus from the window the user works in. It keeps its size;
// the text is shown as plain text (it may carry a link the user pasted), never as markup. Main thread only.
class QVHUDPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kScreenMargin = 5; // from the right and the bottom edge of the screen
    static constexpr QSize kPanelSize { 360, 96 };

    explicit QVHUDPanel(QWidget* parent = nullptr);

    // Moves the panel to the bottom right of the main screen, shows the text and brings the panel to the front.
    void displayText(const QString& text);
    QString text() const;

    // Where a panel of this size goes on a screen of this geometry: its right edge kScreenMargin from the
    // screen's right edge, its bottom edge kScreenMargin above the screen's bottom.
    static QPoint bottomRightPosition(const QRect& screen, const QSize& size);

private:
    QLabel* mErrorTextField = nullptr;
    QToolButton* mCloseButton = nullptr;
};
