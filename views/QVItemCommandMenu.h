#pragma once

#include <QStringList>

class QMenu;
class QWidget;

// The item-command menu the grid shows for selected items of libraries, smart folders, user collections, the
// burn collection and searches inside a collection. The commands themselves are not part of the program yet:
// their entries are shown as they will stand and stay disabled, so that no command pretends to work.
// Main thread.
namespace QVItemCommandMenu {

// The entries' titles, in menu order; "MoveToTrashTitle" in a library, "DeleteMenuTitle" elsewhere.
QStringList titleKeysFor(int aggregateType);
// A new menu (owned by parent) with those entries, every one disabled.
QMenu* makeMenu(int aggregateType, QWidget* parent);

} // namespace QVItemCommandMenu
