#pragma once

#include <QWidget>

// The background of the slideshow editor's button bar: the "strip" picture stretched over the whole bar.
// Main thread.
class QVButtonBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit QVButtonBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
