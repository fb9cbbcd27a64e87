#pragma once

#include <QTableView>

// The account sheet's table of profiles: one column, no headers, one row selected at a time. In a table tagged
// 1, the Delete and Backspace keys ask for the selected profile's removal (removeRequested); every key then goes
// on to the table's own handling. Main thread.
class QVAlbumoraTableView : public QTableView {
    Q_OBJECT

public:
    explicit QVAlbumoraTableView(QWidget* parent = nullptr);

    int tag() const { return mTag; }
    void setTag(int tag) { mTag = tag; }

Q_SIGNALS:
    void removeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int mTag = 0;
};
