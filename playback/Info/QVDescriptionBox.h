#pragma once

#include <QColor>
#include <QFrame>

// The frame around the information panel's description: a one-pixel line in a colour the panel sets.
class QVDescriptionBox : public QFrame {
    Q_OBJECT
public:
    explicit QVDescriptionBox(QWidget* parent = nullptr);

    void setBorderColor(const QColor& color);
    QColor borderColor() const { return mBorderColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mBorderColor;
};
