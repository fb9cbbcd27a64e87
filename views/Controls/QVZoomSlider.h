#pragma once

#include <QSlider>

// The thumbnail zoom slider: an image track and an image knob in place of the style's. Main thread.
class QVZoomSlider : public QSlider {
    Q_OBJECT

public:
    inline static const QString kKnobImage = QStringLiteral("Knob_ImageZoomSlider-N.tiff");
    inline static const QString kTrackImage = QStringLiteral("scrollbar.png");

    explicit QVZoomSlider(QWidget* parent = nullptr);

    // Where the knob's picture goes for a value, in a slider of this width.
    static QPointF knobOrigin(int value, int minimum, int maximum, int width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
