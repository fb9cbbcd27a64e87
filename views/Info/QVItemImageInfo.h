#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

// The item-info window's thumbnail: the image scaled so that its longer side is 80 points, centred and raised a
// little above the middle of the view. Main thread.
class QVItemImageInfo : public QWidget {
    Q_OBJECT

public:
    static constexpr float kImageLength = 80.0f;
    static constexpr float kRaise = 6.0f;

    explicit QVItemImageInfo(QWidget* parent = nullptr);

    // Setting the same image again changes nothing (no redraw).
    void setDisplayImage(const QImage& image);
    QImage displayImage() const { return mDisplayImage; }

    // Where the image of that pixel size is drawn in these bounds: scaled to the longer side, centred, raised.
    static QRectF imageRectInBounds(const QSizeF& imageSize, const QRectF& bounds);

    QSize sizeHint() const override { return { 100, 100 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage mDisplayImage;
};
