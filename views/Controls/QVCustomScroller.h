#pragma once

#include <QScrollBar>
#include <QStyle>

// The vertical scroller of the list and the grid: its knob is drawn from three pictures (enable or disable by
// whether its window is active), and a knob drag or an arrow click posts the scroll start and stop
// notifications, the stop on the next pass of the event loop with refresh = whether the content moved.
// Main thread.
class QVCustomScroller : public QScrollBar {
    Q_OBJECT

public:
    explicit QVCustomScroller(QWidget* parent = nullptr);

    // The three knob pictures and where they go for the knob rectangle `knob` (the style's slider rectangle).
    struct Piece {
        QString name;
        QRect rect;
    };
    static QList<Piece> knobPieces(const QRect& knob, bool windowIsActive);
    // Where the style puts a part (knob, arrows...) of a scroll bar in its current state.
    static QRect partRect(const QScrollBar& bar, QStyle::SubControl part);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void start();
    void end(bool refresh);

    bool mTracking = false;
    int mValueAtPress = 0;
};

// The horizontal scroller of the list and the slideshow strip: an image-drawn knob, no notifications.
class QVCustomHorizontalScroller : public QScrollBar {
    Q_OBJECT

public:
    explicit QVCustomHorizontalScroller(QWidget* parent = nullptr);

    static QList<QVCustomScroller::Piece> knobPieces(const QRect& knob, bool windowIsActive);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
