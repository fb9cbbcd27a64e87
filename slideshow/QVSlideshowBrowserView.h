#pragma once

#include "core/QVThumbnailImageReceiver.h"
#include "slideshow/QVSlideshowLayoutManager.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QDrag;
class QMimeData;
class QVMediaItem;
class QVSlideshowHandler;

// The slideshow editor's strip: the photos of the edited show in show order, one row of square cells with a
// mirrored reflection under each photo, in a horizontally scrolling area. It keeps no photos and no selection of
// its own: it reads the show, the selection and the pressed photo from the editor and writes them back there.
// The user selects with the mouse (Ctrl toggles, Shift extends) and the arrow keys, deletes with Delete or
// Backspace, and reorders by dragging the selection to another cell; photos dragged from the item views are
// added where they are dropped. Main thread.
class QVSlideshowBrowserView : public QWidget {
    Q_OBJECT
public:
    inline static const QColor kActiveSelectionColor = QColor::fromRgbF(0.2627f, 0.5294f, 0.9098f, 1.0f);
    inline static const QColor kInactiveSelectionColor = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.5f);

    explicit QVSlideshowBrowserView(QVSlideshowHandler& controller, QWidget* parent = nullptr);
    ~QVSlideshowBrowserView() override;

    QVSlideshowLayoutManager& layoutManager() { return mThumbnailLayoutManager; }
    void setSelectionRectcolor(const QColor& color);
    QColor selectionRectColor() const { return mSelectionRectColor; }

    bool isSelectAllNeeded() const { return mIsSelectAllNeeded; }
    void setSelectAllFlag(bool flag) { mIsSelectAllNeeded = flag; }
    bool isMouseDragged() const { return mIsMouseDragged; }
    void setIsMouseDragged(bool flag) { mIsMouseDragged = flag; }
    bool isAnimationNeeded() const { return mIsAnimationNeeded; }
    void setIsAnimationNeeded(bool flag) { mIsAnimationNeeded = flag; }
    void setIsMouseMoveWithAnimationNeeded(bool flag) { mIsMouseMoveWithAnimationNeeded = flag; }

    // Fits the strip's width to the photos (at least the visible width of its scroll area).
    void updateFrameSize();
    void scrollToIndex(int index);
    // Select All of the menu: every photo counts as selected (drawn framed, deleted, dragged); Select None.
    void selectAll();
    void selectNone();
    bool isSelectAllValid() const;
    // Delete (the key): the editor deletes the selection, then the photo now at the first deleted place (or the
    // one before it) is pressed and selected.
    void deleteSelection();

    // ---- drags ----
    // What the strip puts on the drag of its selection: [the show's key, "0", the dragged identifiers].
    std::unique_ptr<QMimeData> mimeDataForSelection() const;
    // Whether a drag with this data may be dropped here, and how: a move of the strip's own photos, a copy of
    // photos from the item views, or nothing.
    Qt::DropAction dropActionFor(const QMimeData* data, bool fromThisStrip) const;
    // The drop at a point of the strip (the drop functions the drag and drop calls; tests call them directly).
    // Answers whether the show changed.
    bool performDragOperation(const QMimeData* data, const QPointF& point, bool fromThisStrip);
    // How a drag is run; tests replace it (QDrag::exec waits for the user).
    void setDragRunner(std::function<Qt::DropAction(QDrag&)> runner) { mDragRunner = std::move(runner); }
    // The drag image of `count` photos made from a thumbnail: half opacity, with the count badge from 2 on.
    static QImage dragImage(const QImage& thumbnail, int count, bool selectAllMode);
    // The pointer moved over the strip during a drag of its own photos: the empty cell follows it.
    void draggedImageMovedTo(const QPointF& pointer);
    // The cells (in cell units) of the photos left in place while a drag runs: where the running animation
    // ends, and where they are drawn now.
    QList<double> dragTargetCells() const { return mToCells; }
    QList<double> dragCells() const { return mDrawnCells; }
    int dragGap() const { return mGap; }

    // The thumbnail of the photo at a position (a placeholder until the real one arrives).
    QImage image(int index);
    // A fetched thumbnail arrived: its cell is redrawn when it is in sight and the editor is shown.
    void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class ThumbnailReceiver;

    // Accepts the drag with the action it gets here, or ignores it; answers the action.
    Qt::DropAction acceptOrIgnore(QDropEvent& event) const;
    void drawImageInRectWithSelection(QPainter& painter, const QImage& image, const QRectF& cell, bool selected);
    void drawDragFeedback(QPainter& painter, const QRectF& visible);
    QRectF visibleRect() const;
    void startDrag(const QPointF& pointer);
    void moveGapTo(int gap);
    void callTimer();
    void animate();
    void endDragState();
    void applySelection(QList<int> selection, int pressed);

    QVSlideshowHandler& mViewController;
    QVSlideshowLayoutManager mThumbnailLayoutManager;
    bool mIsMouseDown = false;
    bool mIsMouseDragged = false;
    bool mIsAnimationNeeded = false;
    bool mIsMouseMoveWithAnimationNeeded = false;
    QPointF mMouseDownPoint;
    QTimer mTimer; // the drag animation
    int mNumberOfParse = 0; // the animation step, 0 to 10
    int mGap = -1; // the empty cell the pointer asks for while a drag runs
    int mPressedGap = -1; // the empty cell where the pressed photo was
    QList<double> mFromCells; // where the photos left in place start this animation
    QList<double> mToCells; // and where they end it
    QList<double> mDrawnCells;
    QColor mSelectionRectColor = kActiveSelectionColor;
    bool mIsSelectAllNeeded = false;
    std::shared_ptr<ThumbnailReceiver> mReceiver;
    std::function<Qt::DropAction(QDrag&)> mDragRunner;
};
