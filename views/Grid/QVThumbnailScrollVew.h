#pragma once

#include <QAbstractScrollArea>
#include <QTimer>

// The scroll view of the thumbnail grid: a run of wheel events posts one scroll start at its first event and
// one stop (refresh YES) 0.3 s after its last, so thumbnails are fetched only once the wheel rests. Its vertical
// scroller is a QVCustomScroller. Main thread.
class QVThumbnailScrollVew : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kWheelRestMs = 300;

    explicit QVThumbnailScrollVew(QWidget* parent = nullptr);

    bool scrollStarted() const { return mScrollStarted; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void start();
    void end(bool refresh);

    bool mScrollStarted = false;
    QTimer mEndTimer;
};
