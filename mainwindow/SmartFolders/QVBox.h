#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

// Stacks the rows of a rule editor from top to bottom. All rows have one height h; the box is (rows - 1) * h
// taller than one row, and never shorter than one row, so that the sheet around it grows and shrinks by whole
// rows (the sheet's layout follows the box's fixed height).
class QVBox : public QWidget {
    Q_OBJECT
public:
    explicit QVBox(QWidget* parent = nullptr);

    QWidget* containerView() { return this; }
    // The views in row order, top first.
    QList<QWidget*> rows() const { return mRows; }
    int rowHeight() const { return mRowHeight; }

    void addRow(QWidget* view);
    // The view leaves the row order and is hidden (its row deletes it).
    void removeRow(QWidget* view);
    void removeAllRows();
    void replaceRows(const QList<QWidget*>& views);
    void increaseHeight(int delta);

private:
    void appendRow(QWidget* view);
    void takeRow(QWidget* view);
    void updateHeight();

    QVBoxLayout* mLayout;
    QList<QWidget*> mRows;
    int mRowHeight = 0;
    int mExtraHeight = 0;
};
