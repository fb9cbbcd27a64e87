#pragma once

#include <QVideoFrame>
#include <QWidget>

class QLabel;
class MovieEngine;

// Draws the movie's latest frame on black, scaled to fit with its proportions kept. Overlays (control bar,
// messages) are ordinary child widgets, and grab() works without a screen. When the movie cannot be shown, a
// message stands in its place.
class MovieView : public QWidget {
    Q_OBJECT
public:
    explicit MovieView(QWidget* parent = nullptr);

    // Frames and failures of the engine reach this view from now on (one engine at a time).
    void attach(MovieEngine* engine);

    void setFrame(const QVideoFrame& frame);
    bool hasFrame() const { return mFrame.isValid(); }
    // The text in place of the movie; an empty text takes it away.
    void showMessage(const QString& text);
    QString message() const;

    // Where a picture of the given size is drawn inside bounds: as large as fits, proportions kept, centred.
    static QRect fittedRect(const QSize& picture, const QRect& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QVideoFrame mFrame;
    QLabel* mMessage = nullptr; // child
    MovieEngine* mEngine = nullptr; // not owned
};
