/*
 * Gives assistive tools one accessible child for each drawn segment, although no widget stands
 * behind it. A factory registered with Qt makes the group interface for a switch; the group makes
 * its segments on demand and keeps their ids. The segments hold no state of their own: they read
 * the switch when asked, and send a press back through chooseSegment(). Install the factory before
 * the switch's interface is first requested, or Qt will settle on a general one.
 */
#include "views/Controls/QVSegmentedControlAccessible.h"

#include "views/Controls/QVSegmentedControl.h"

#include <QPointer>
#include <QWindow>

namespace {

// One segment as a radio button. It keeps a guarded pointer to the switch, because the
// accessibility cache holds it apart from the widget and it may be asked after the switch is gone.
class SegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(QVSegmentedControl* control, int index)
        : mControl(control)
        , mIndex(index)
    {
    }

    bool isValid() const override { return !mControl.isNull(); }
    // No QObject stands for a single segment, so the window and the parent are found through the
    // switch.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        const QWidget* top = mControl ? mControl->window() : nullptr;
        return top ? top->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(mControl.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QVSegmentedControl::segmentName(mIndex) : QString();
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        if (!mControl)
            return {};
        const int width = mControl->width();
        const int left = QVSegmentedControl::segmentOriginX(mIndex, width);
        // Each segment ends where the next begins, so the reported areas do not overlap as the
        // pictures do. At width 116 they are 30, 28, 28 and 30 wide.
        const int right = mIndex + 1 < QVSegmentedControl::kSegmentCount
            ? QVSegmentedControl::segmentOriginX(mIndex + 1, width)
            : width;
        return QRect(mControl->mapToGlobal(QPoint(left, 0)), QSize(right - left, mControl->height()));
    }

    QAccessible::Role role() const override { return QAccessible::RadioButton; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!mControl) {
            s.invalid = true;
            return s;
        }
        s.checkable = true;
        s.checked = mControl->selectedSegment() == mIndex;
        // Combines the switch's own refusals with Qt's enabled state, which is kept separately.
        s.disabled = mControl->isSegmentRefused(mIndex) || !mControl->isEnabled();
        s.focusable = true;
        // Focus follows the keyboard's ring, which may be on a different segment from the checked
        // one.
        s.focused = mControl->hasFocus() && mControl->focusedSegment() == mIndex;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the result is a void pointer: the action base lies at another
        // address than the first base, and the caller reads it as the action interface.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString& name) override
    {
        // chooseSegment() drops a press on a refused or already selected segment, so neither is
        // tested here.
        if (mControl && name == pressAction())
            mControl->chooseSegment(mIndex);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QVSegmentedControl* control() const { return mControl.data(); }
    int index() const { return mIndex; }

private:
    QPointer<QVSegmentedControl> mControl;
    const int mIndex;
};

QAccessibleInterface* switchFactory(const QString& className, QObject* object)
{
    // Null tells Qt that this factory has no answer, and it goes on to look elsewhere.
    if (className != QLatin1String("QVSegmentedControl"))
        return nullptr;
    auto* control = qobject_cast<QVSegmentedControl*>(object);
    return control ? new QVSegmentedControlAccessible(control) : nullptr;
}

} // namespace

QVSegmentedControlAccessible::QVSegmentedControlAccessible(QVSegmentedControl* control)
    : QAccessibleWidget(control, QAccessible::Grouping)
{
}

QVSegmentedControlAccessible::~QVSegmentedControlAccessible()
{
    // An id of 0 marks a segment that was never asked for. The others are deleted here because
    // their lifetime is tied to this group and not to a QObject.
    for (const QAccessible::Id id : mSegments) {
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
    }
}

void QVSegmentedControlAccessible::install()
{
    // The static's initialiser runs once, however many switches are made.
    static const bool installed = [] {
        QAccessible::installFactory(switchFactory);
        return true;
    }();
    (void)installed;
}

QVSegmentedControl* QVSegmentedControlAccessible::control() const
{
    // The cast holds because the constructor accepts nothing but a QVSegmentedControl.
    return static_cast<QVSegmentedControl*>(widget());
}

int QVSegmentedControlAccessible::childCount() const
{
    return QVSegmentedControl::kSegmentCount;
}

QAccessibleInterface* QVSegmentedControlAccessible::child(int index) const
{
    if (index < 0 || index >= QVSegmentedControl::kSegmentCount)
        return nullptr;
    // Registered once and then looked up by id, so repeated calls give the same interface for a
    // segment.
    if (mSegments[index] == 0)
        mSegments[index] = QAccessible::registerAccessibleInterface(new SegmentAccessible(control(), index));
    return QAccessible::accessibleInterface(mSegments[index]);
}

int QVSegmentedControlAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // The cast turns away null and interfaces of other kinds; comparing the switches turns away a
    // segment of another one.
    const auto* segment = dynamic_cast<const SegmentAccessible*>(child);
    return segment != nullptr && segment->control() == control() ? segment->index() : -1;
}

QAccessibleInterface* QVSegmentedControlAccessible::childAt(int x, int y) const
{
    const QPoint local = control()->mapFromGlobal(QPoint(x, y));
    if (!control()->rect().contains(local))
        return nullptr;
    // The index can be 4 at the right edge: at width 118 a quarter is 29, so x = 116 gives 4, and
    // child() answers null.
    return child(QVSegmentedControl::imageIndexAtPoint(local.x(), control()->width()));
}

QAccessibleInterface* QVSegmentedControlAccessible::focusChild() const
{
    return control()->hasFocus() ? child(control()->focusedSegment()) : nullptr;
}
