#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <functional>

class QToolButton;
class QWidget;
class QVZoomSlider;

// The photo zoom box: a slider and a small and a big button that set the thumbnail grid's cell size, up to the
// smaller side of the grid's visible area. It tells the grid through zoomRequested; the grid's visible size comes
// from the function given. Main thread.
class QVZoomControl : public QObject {
    Q_OBJECT

public:
    static constexpr int kSliderMinimum = 185;
    static constexpr int kSliderMaximum = 1000;
    static constexpr int kSmallestZoom = 180; // what the small button asks, below the slider's minimum

    explicit QVZoomControl(QObject* parent = nullptr);
    ~QVZoomControl() override;

    QWidget* box() const { return mBox; }
    QVZoomSlider* slider() const { return mSlider; }
    QToolButton* smallButton() const { return mSmallButton; }
    QToolButton* bigButton() const { return mBigButton; }
    void setVisibleSizeProvider(std::function<QSizeF()> provider) { mVisibleSize = std::move(provider); }

    // The largest useful zoom: the smaller side of the visible area without its fraction.
    static int largestZoom(const QSizeF& visible);
    // The zoom a slider value gives: the value, or the largest zoom when it is larger; without its fraction.
    static int zoomForValue(double value, const QSizeF& visible);

    // Applies a slider value: the slider's maximum follows the visible area, the grid takes the clamped value
    // and redraws; the slider's own value is left alone.
    void drawTheViewOnSliderValue(double value);
    void setSliderToMaxValue();
    void setSliderToMinValue();
    // The grid takes the slider's value without redrawing (the box is being placed).
    void applyWithoutRedraw();

Q_SIGNALS:
    void zoomRequested(int size, bool redraw);

private:
    QSizeF visibleSize() const;
    void setSliderMaximum(int maximum);

    QPointer<QWidget> mBox;
    QVZoomSlider* mSlider = nullptr;
    QToolButton* mSmallButton = nullptr;
    QToolButton* mBigButton = nullptr;
    std::function<QSizeF()> mVisibleSize;
};
