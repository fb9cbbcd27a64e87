#pragma once

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QPolygonF>
#include <QTransform>
#include <QWidget>

class QVariantAnimation;
class QVImageFlowDataSource;
class QVImageFlowDelegate;

// A cover flow drawn with QPainter: the items' pictures stand on a black floor in perspective with their
// reflections, the selected one facing the viewer in the middle, its title under it. Moving to another index
// animates; a click on a side cover, the left and right arrow keys and the wheel move, a double click and a drag
// go to the delegate. Only the covers around the position are drawn, and only those near the selected index may
// fetch their pictures, so a long listing costs no more than a short one. Main thread.
class QVImageFlowView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kVisibleSide = 5; // covers drawn at each side of the position
    static constexpr int kThumbnailReach = 5; // covers at each side of the selection that may fetch pictures
    static constexpr int kTitleHeight = 30;
    static constexpr qreal kSideAngle = 62.0; // degrees a side cover is turned
    static constexpr qreal kReflectionShare = 0.35; // of a cover's height
    static constexpr int kMinimumAnimationMs = 160;
    static constexpr int kMaximumAnimationMs = 520;
    static constexpr int kWheelStep = 120; // angle delta that moves one cover

    explicit QVImageFlowView(QWidget* parent = nullptr);
    ~QVImageFlowView() override;

    void setDataSource(QVImageFlowDataSource* source) { mDataSource = source; }
    void setDelegate(QVImageFlowDelegate* delegate) { mDelegate = delegate; }

    int numberOfItems() const { return mCount; }
    int selectedIndex() const { return mSelectedIndex; }
    // Moves to the index (clamped) with an animation when shown, at once otherwise.
    void setSelectedIndex(int index);
    // Moves at once, no animation (restoring a saved place).
    void setSelectedIndexImmediately(int index);
    // The position drawn now: equals the selected index once the flow rests.
    qreal position() const { return mPosition; }
    bool isMoving() const;

    // Asks the source again for everything, keeping the selection where it still exists.
    void reloadData();
    // Asks again for one item (its picture or title changed).
    void reloadCellDataAtIndex(int index);

    // ---- geometry, shared by drawing and hit testing ----
    struct CoverGeometry {
        QTransform transform; // maps the cover's own coordinates (bottom centre at the origin) to the view
        QRectF imageRect; // the picture in cover coordinates; the reflection lies below y = 0
        QPolygonF polygon; // the picture's outline in the view
        qreal offset = 0; // index minus position
    };
    // The side of the square a cover's picture fits into.
    qreal coverSize() const;
    CoverGeometry coverGeometry(int index, const QSizeF& pictureSize) const;
    // The topmost cover under the point, -1 for none.
    int indexAtPoint(const QPointF& point) const;
    // The covers drawn now, from the farthest to the nearest (the last one drawn on top).
    QList<int> drawingOrder() const;
    // Whether the cover at index may fetch its picture now.
    bool isNearSelection(int index) const;

Q_SIGNALS:
    // Came to rest on the selected index after a move.
    void stabilized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the flow keeps of an item between frames.
    struct Cell {
        QString uid;
        QString title;
        QImage picture; // null: a placeholder is drawn
        bool askedWithFetch = false;
        QImage cover; // picture and reflection, prepared for the current cover size
        qreal coverSizeMade = 0;
    };
    Cell& cellAt(int index);
    const QImage& preparedCover(Cell& cell);
    QImage placeholderPicture() const;
    QSizeF pictureSizeFor(const QImage& picture) const;
    void animateTo(qreal target);
    void finishMove();
    void startDrag(int index);

    QVImageFlowDataSource* mDataSource = nullptr;
    QVImageFlowDelegate* mDelegate = nullptr;
    int mCount = 0;
    int mSelectedIndex = 0;
    qreal mPosition = 0;
    QHash<int, Cell> mCells;
    QVariantAnimation* mAnimation = nullptr;
    QPoint mPressPoint;
    int mPressIndex = -1;
    int mWheelRemainder = 0;
    mutable QImage mPlaceholder;
};
