#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

// A star rating: whole stars from 0 to the maximum, 13 pixels a star. Filled stars up to the value, a small
// grey dot in place of every empty one. A click on a star sets the rating to it (a click on the only lit
// star clears it); the arrow keys step it.
class QVLevelIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStarSize = 13;

    explicit QVLevelIndicator(QWidget* parent = nullptr);

    double value() const { return mValue; }
    void setValue(double value);
    double maxValue() const { return mMaxValue; }
    void setMaxValue(double maxValue);
    bool isEditable() const { return mEditable; }
    void setEditable(bool editable) { mEditable = editable; }

    // The dots marking empty stars: from the value rounded to the nearest whole star up to the rounded maximum,
    // a 3 by 3 dot inside each 13 by 13 star cell.
    static QList<QRectF> emptyStarDots(double value, double maxValue);

    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double mValue = 0.0;
    double mMaxValue = 5.0;
    bool mEditable = true;
};
