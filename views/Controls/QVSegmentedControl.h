#pragma once

#include <QString>
#include <QWidget>

// The toolbar's view-type switch: four image-drawn segments (list, list with thumbnails, thumbnails, cover
// flow), index = view type. It tracks the press and the release itself and sends `changeTheType` only when
// both fall on the same allowed segment; while its window is not active every segment shows an inactive look.
// Tab reaches it: Left and Right move a focus ring over the allowed segments, Space or Return chooses the ringed one.
// The toolbar's calls that read "enable" but mean "disable" map onto the honestly named setters below.
// Main thread.
class QVSegmentedControl : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSegmentCount = 4;
    static constexpr int kNoSegment = -1;
    static constexpr int kThumbnailsSegment = 2;

    explicit QVSegmentedControl(QWidget* parent = nullptr);

    // The segment index under x in a control of this width: floor(max(x, 0)) / floor(width / 4); 4 only at
    // the right edge of a width that is not a multiple of 4 (no segment there). kNoSegment when the control is
    // too narrow to have segments.
    static int imageIndexAtPoint(qreal x, int width);
    // Where segment `index` draws its image in a control of this width.
    static int segmentOriginX(int index, int width);

    void setSelectedSegment(int viewType); // no action is sent
    int selectedSegment() const { return mSelectedSegment; }
    int pressedSegment() const { return mPressedSegment; }
    // The segment the keyboard's ring is on (the selected one until Left or Right moves it).
    int focusedSegment() const { return mFocusedSegment; }

    // The list segments (view types 0 and 1) refuse presses while disabled (photo collections).
    void setListSegmentsDisabled(bool disabled);
    bool areListSegmentsDisabled() const { return mIsListViewDisable; }
    // The whole switch refuses presses while disabled (a movie is shown).
    void setControlDisabled(bool disabled);
    bool isControlDisabled() const { return mIsControlDisable; }
    // Selects the thumbnails and disables the list segments.
    void selectOnlyPhotoSegment();
    // A mouse button went down in the switch and is not yet released (the grid tells it from its own drags).
    bool isSegmentControlIsSelected() const { return mIsMouseIsClickedInsideControl; }

    // Whether a press on segment `index` is refused now (the whole switch or the list segments disabled).
    bool isSegmentRefused(int index) const { return mIsControlDisable || isRefused(index); }
    // Chooses segment `index` as a click on it does (what a screen reader's press does).
    void chooseSegment(int index);
    // What segment `index` shows, in the words of the View menu's items.
    static QString segmentName(int index);

    // The picture segment `index` shows in the current state.
    QString imageNameForSegment(int index, bool windowIsActive) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void changeTheType(int viewType);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool isRefused(int index) const;
    // Where the ring goes from `from` a step left or right: the next allowed segment, else `from`.
    int nextAllowedSegment(int from, int step) const;
    void chooseFocusedSegment();

    bool mIsListViewDisable = false;
    bool mIsControlDisable = false;
    bool mIsInMouseDown = false;
    bool mIsMouseIsClickedInsideControl = false;
    int mSelectedSegment = kThumbnailsSegment;
    int mPressedSegment = kNoSegment;
    int mFocusedSegment = kThumbnailsSegment;
};
