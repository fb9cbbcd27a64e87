#pragma once

#include <QAccessibleWidget>

class QVSegmentedControl;

// The view switch as a screen reader reads it: a group of four radio buttons named as the View menu's items, since
// the switch draws its segments and has no child widgets for them. Main thread.
class QVSegmentedControlAccessible : public QAccessibleWidget {
public:
    explicit QVSegmentedControlAccessible(QVSegmentedControl* control);
    ~QVSegmentedControlAccessible() override;

    // Registers the factory once; the switch calls it when it is made.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    QVSegmentedControl* control() const;

    mutable QAccessible::Id mSegments[4] = {}; // made when first asked for; the cache owns them until the switch goes
};
