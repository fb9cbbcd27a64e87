#pragma once

#include "playback/Movie/MovieView.h"

#include <QPointer>

class QVMovieController;

// The movie as the user touches it: a click toggles play (except on the movie bar), the wheel moves the movie and
// keeps its play state, keys and remote buttons drive the player, and pointer movement over the picture is
// reported for the movie bar, except in a band along the bottom right after the pointer left that way.
// Everything goes to the movie player. Main thread only.
class QVQTMovieView : public MovieView {
    Q_OBJECT
public:
    // Points added to the bottom of the insensitive band after the pointer left the view.
    static constexpr int kWindowBand = 30;
    static constexpr int kFullScreenBand = 50;

    explicit QVQTMovieView(QWidget* parent = nullptr);
    // The movie bar belongs to the player: it is handed back, not destroyed with the view.
    ~QVQTMovieView() override;

    void setPlayer(QVMovieController* player) { mPlayer = player; }
    // The movie bar lies over the bottom of the picture.
    void setControlBar(QWidget* bar);

    void setClickState(bool clicked) { mIsclicked = clicked; }
    bool clickState() const { return mIsclicked; }
    bool isMouseExited() const { return mIsMouseExited; }
    int incrementor() const { return mIncrementor; }

    void onRemoteButtonDown(int code);
    void remoteUp(bool rewind);

    // Pointer handling by position (view coordinates, y down), for the events and for tests.
    void pointerEntered();
    void pointerExited(const QPoint& point);
    void pointerMoved(const QPoint& point);

Q_SIGNALS:
    // The pointer moved over the sensitive part of the picture: the movie bar may show.
    void mouseMovedOnScreen();
    // The pointer left over the bottom or left edge in full screen: the movie bar goes down at once.
    void pointerLeftBottom();
    // Command-I in full screen: the item's information.
    void itemInfoRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void placeControlBar();

    QPointer<QVMovieController> mPlayer;
    QPointer<QWidget> mControlBar;
    bool mIsclicked = true;
    int mIncrementor = 0;
    bool mIsMouseExited = false;
};
