#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class QVThumnailBrowserView;

// The grid as a screen reader reads it: a list whose children are the shown items, since the grid paints its cells
// and has no child widgets for them. An item's interface is made the first time it is asked for and reads the
// grid live (title, selection, cell), so painting and scrolling cost nothing. Main thread.
class QVThumnailBrowserViewAccessible : public QAccessibleWidget {
public:
    explicit QVThumnailBrowserViewAccessible(QVThumnailBrowserView* grid);
    ~QVThumnailBrowserViewAccessible() override;

    // Registers the factory once; the grid calls it when it is made.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    QVThumnailBrowserView* grid() const;

    mutable QHash<int, QAccessible::Id> mItems; // by row; the cache owns them, we delete them with the grid's
};
