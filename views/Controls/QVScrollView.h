#pragma once

#include <QScrollArea>

// A scroll view that draws a focus ring around its bounds over its frame. Main thread.
class QVScrollView : public QScrollArea {
    Q_OBJECT

public:
    explicit QVScrollView(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};
