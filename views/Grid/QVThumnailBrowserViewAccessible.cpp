/*
 * Answers Qt's accessibility queries for the thumbnail grid and its rows. install() hands Qt a
 * factory, and Qt gets the grid's interface from it when a client asks about the grid. From there
 * everything goes by row number: childAt() and focusChild() work out a row and pass it to child(),
 * which keeps one item object per row under its Qt id in mItems. An item stores just the grid
 * pointer and its row, so its answers come from the grid's present state and the row must be
 * checked before it is used.
 */
#include "views/Grid/QVThumnailBrowserViewAccessible.h"

#include "core/QVMediaItem.h"
#include "views/Grid/QVThumnailBrowserView.h"

#include <QWidget>
#include <QWindow>

namespace {

// One shown item of the grid, by row. It holds no copy of the item: a row past the end is simply no longer valid.
class GridItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    GridItemAccessible(QVThumnailBrowserView* grid, int row)
        : mGrid(grid)
        , mRow(row)
    {
    }

    // Tested against the live count: the item for row 9 turns invalid when the grid shrinks to 9
    // items and valid again when it grows to 10.
    bool isValid() const override { return mGrid && mRow < mGrid->itemCount(); }
    // No QObject stands behind a painted cell, so Qt knows the item just by the id that child()
    // registers.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        if (!mGrid)
            return nullptr;
        const QWidget* top = mGrid->window();
        return top ? top->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(mGrid.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const std::shared_ptr<QVMediaItem> item = mGrid->itemAt(mRow);
        return item ? item->titleForDisplay() : QString();
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The cell comes in viewport coordinates with fractions; rounding outwards keeps the whole
        // cell inside the rectangle before it is mapped to the screen.
        const QRect cell = mGrid->viewportRectForCell(mRow).toAlignedRect();
        return QRect(mGrid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = mGrid->getSelectedIndexArray().contains(mRow);
        // Several rows can be selected, but just the current one has the focus, and that only
        // while the grid itself has it.
        s.focused = mGrid->hasFocus() && mGrid->selectedIndex() == mRow;
        const QRect cell = mGrid->viewportRectForCell(mRow).toAlignedRect();
        if (!mGrid->viewport()->rect().intersects(cell) || !mGrid->isVisible())
            s.offscreen = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast picks out the action base. The caller gets a bare void pointer and reads it as
        // that base, so returning plain "this" would give it the wrong address.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // Pressing an item chooses it alone, as a click does; focusing it also moves the keyboard to the grid.
    QStringList actionNames() const override { return { pressAction(), setFocusAction() }; }
    void doAction(const QString& name) override
    {
        // A client may act on an item it fetched before the grid shrank, so the row is checked
        // again here.
        if (!isValid() || (name != pressAction() && name != setFocusAction()))
            return;
        mGrid->setSelectedIndex(mRow);
        mGrid->scrollRectToVisible(mGrid->layoutManager().imagePositionOnScreen(static_cast<unsigned>(mRow)));
        if (name == setFocusAction())
            mGrid->setFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QVThumnailBrowserView* grid() const { return mGrid.data(); }
    int row() const { return mRow; }

private:
    // A client can hold an item while the grid goes away; the guarded pointer then turns null and
    // isValid() answers false.
    QPointer<QVThumnailBrowserView> mGrid;
    const int mRow;
};

// Qt offers objects of many classes to a factory; null means "not mine" and lets it go on looking.
QAccessibleInterface* gridFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QVThumnailBrowserView"))
        return nullptr;
    auto* grid = qobject_cast<QVThumnailBrowserView*>(object);
    return grid ? new QVThumnailBrowserViewAccessible(grid) : nullptr;
}

} // namespace

QVThumnailBrowserViewAccessible::QVThumnailBrowserViewAccessible(QVThumnailBrowserView* grid)
    : QAccessibleWidget(grid, QAccessible::List)
{
}

QVThumnailBrowserViewAccessible::~QVThumnailBrowserViewAccessible()
{
    // The ids were registered by child(), so the items are deleted through Qt's cache, which drops
    // its entry along with the object.
    for (const QAccessible::Id id : std::as_const(mItems))
        QAccessible::deleteAccessibleInterface(id);
}

void QVThumnailBrowserViewAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    (void)installed;
}

QVThumnailBrowserView* QVThumnailBrowserViewAccessible::grid() const
{
    return static_cast<QVThumnailBrowserView*>(widget());
}

int QVThumnailBrowserViewAccessible::childCount() const
{
    return grid()->itemCount();
}

QAccessibleInterface* QVThumnailBrowserViewAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Entries stay when the grid shrinks, so a row that comes back gets the same interface and id
    // as before.
    const auto known = mItems.constFind(index);
    if (known != mItems.constEnd())
        return QAccessible::accessibleInterface(known.value());
    auto* item = new GridItemAccessible(grid(), index);
    // Registering passes ownership to Qt's cache; from here the item must be deleted by id, never
    // directly.
    mItems.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

int QVThumnailBrowserViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* item = dynamic_cast<const GridItemAccessible*>(child);
    // An item of another grid, or one whose row is past the end, is not a child.
    if (item == nullptr || item->grid() != grid() || item->row() >= childCount())
        return -1;
    return item->row();
}

QAccessibleInterface* QVThumnailBrowserViewAccessible::childAt(int x, int y) const
{
    QVThumnailBrowserView* view = grid();
    const QPoint local = view->viewport()->mapFromGlobal(QPoint(x, y));
    if (!view->viewport()->rect().contains(local))
        return nullptr;
    // The layout works in content coordinates, so the scroll offset is added: a point 40 down a
    // view scrolled by 300 is looked up at 340.
    const QPointF point(local.x(), local.y() + view->visibleRect().top());
    const unsigned row = view->layoutManager().imageIndexAtPoint(point);
    // The index alone is not enough: the point must also lie in that row's cell, tested in
    // viewport coordinates.
    if (row >= static_cast<unsigned>(childCount()) || !view->viewportRectForCell(static_cast<int>(row)).contains(local))
        return nullptr;
    return child(static_cast<int>(row));
}

QAccessibleInterface* QVThumnailBrowserViewAccessible::focusChild() const
{
    const int row = grid()->selectedIndex();
    // A selected row past the end is turned into null by child().
    return grid()->hasFocus() && row >= 0 ? child(row) : nullptr;
}
