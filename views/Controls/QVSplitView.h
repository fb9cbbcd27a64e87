#pragma once

#include <QSplitter>

// The split between the list and the grid or cover flow: a thin black divider, and arrow keys typed while the
// split has the focus go to its first pane (the list). Other keys do nothing there. Main thread.
class QVSplitView : public QSplitter {
    Q_OBJECT

public:
    static constexpr int kDividerThickness = 2;

    explicit QVSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
    void keyPressEvent(QKeyEvent* event) override;
};
