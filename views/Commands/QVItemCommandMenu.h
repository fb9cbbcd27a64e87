#pragma once

#include "views/Commands/QVItemCommandValidator.h"

#include <QList>
#include <QString>
#include <QVariantList>

class QAction;
class QMenu;
class QWidget;

// The entries of the item-command menus: the context menu the grid and the list show for selected items, and
// the same commands in the File menu. Every command entry carries its command (a property) and is named by
// its title key (objectName), so validation finds it whatever its title reads. The menus are only built here;
// the item-command handler validates them and runs their commands. Main thread.
namespace QVItemCommandMenu {

using Command = QVItemCommandValidator::Command;

inline const QString kRatingKey = QStringLiteral("Rating");
inline const QString kAddToCollectionKey = QStringLiteral("Add_to_Collection");
inline const QString kMarkAsNewKey = QStringLiteral("Mark_as_New");
inline const QString kMarkAsNotNewKey = QStringLiteral("Mark_as_Not_New");
inline const QString kMarkAsRestrictedKey = QStringLiteral("Mark_as_Restricted");
inline const QString kMarkAsNotRestrictedKey = QStringLiteral("Mark_as_Not_Restricted");
// The property that names an entry's command.
inline constexpr char kCommandProperty[] = "qvItemCommand";
// The properties of a rating entry (the rating it applies) and of a collection entry (the collection's key).
inline constexpr char kTagProperty[] = "qvTag";
inline constexpr char kCollectionKeyProperty[] = "qvCollectionKey";
// Ratings run from none to five stars.
inline constexpr int kRatingCount = 6;

// The context menu with every entry (owned by parent).
QMenu* makeContextMenu(QWidget* parent);
// Adds the item commands to the File menu, after a separator; answers the entries added.
QList<QAction*> addFileMenuEntries(QMenu* fileMenu);

// The command an entry runs; nothing for separators and submenu entries.
std::optional<Command> commandOf(const QAction* action);
// The entry named by this key in the menu (not in its submenus); nullptr when none.
QAction* entryNamed(const QMenu& menu, const QString& key);
// Retitles the entry with the key's text and renames it for that key.
void retitle(QAction& action, const QString& key, bool ellipsis = false);

// The new/not-new and restricted/not-restricted pairs after a context-menu request: one entry when the items
// agree, both when they differ. alike/first: whether the items agree, and the first item's viewed or
// restricted state.
void adjustMarkPair(
    QMenu& menu, const QString& setKey, const QString& clearKey, Command command, bool alike, bool firstIsSet);

// A submenu entry per collection the items may be added to, in list order: same category as the shown
// collection, not the shown one, and a user collection or slideshow, or the burn collection while no burn
// runs. collections: the registry's list of collection descriptions.
QVariantList collectionsToOffer(
    const QVariantList& collections, const QString& shownKey, int shownCategory, bool burnInProgress);
// Fills the "Add to Collection" submenu with an entry per offered collection, in place of what it held (the
// submenu stays: it owns the entry that shows it); false when none is offered.
bool fillCollectionMenu(QMenu& menu, const QVariantList& offered);

} // namespace QVItemCommandMenu
