/*
 * Builds the item-command entries for the context menu and the File menu, and later adapts them in
 * place. An entry's identity lives in two places: the command sits in a dynamic property that
 * commandOf reads back, while the title key is the objectName that entryNamed searches for. Both
 * builders go through addEntries, and retitle changes name and text together so lookups keep
 * working. adjustMarkPair relies on that to turn one mark entry into its opposite, and
 * collectionsToOffer prepares the list that fillCollectionMenu turns into submenu entries.
 */
#include "views/Commands/QVItemCommandMenu.h"

#include "core/QVAggregate.h"
#include "platform/Localization.h"

#include <QAction>
#include <QMenu>

namespace QVItemCommandMenu {

namespace {

struct Entry {
    Command command;
    const char* key;
};

// The action starts without text because retitle sets both its title and its objectName. Only the
// mail entry gets the ellipsis here.
QAction* addEntry(QMenu* menu, Command command, const QString& key)
{
    QAction* action = menu->addAction(QString());
    action->setProperty(kCommandProperty, static_cast<int>(command));
    retitle(*action, key, command == Command::MailLink);
    return action;
}

void addEntries(QMenu* menu, std::initializer_list<Entry> entries, QList<QAction*>* added = nullptr)
{
    for (const Entry& entry : entries) {
        QAction* action = addEntry(menu, entry.command, QString::fromLatin1(entry.key));
        if (added)
            added->append(action);
    }
}

QAction* addRatingMenu(QMenu* menu)
{
    auto* ratings = new QMenu(Localization::string(kRatingKey), menu);
    for (int tag = 0; tag < kRatingCount; ++tag) {
        // The tag is also the number of stars: tag 3 reads as three U+2605 characters. Tag 0 would
        // give an empty title, so it takes a localized one.
        QAction* action = ratings->addAction(
            tag == 0 ? Localization::string(QStringLiteral("Rating_None_Title")) : QString(tag, QChar(0x2605)));
        action->setProperty(kCommandProperty, static_cast<int>(Command::ApplyRating));
        action->setProperty(kTagProperty, tag);
        action->setCheckable(true);
    }
    QAction* entry = menu->addMenu(ratings);
    // The submenu's own entry gets a name but no command property, so entryNamed finds it while
    // commandOf answers nothing for it.
    entry->setObjectName(kRatingKey);
    return entry;
}

QAction* addCollectionEntry(QMenu* menu)
{
    auto* collections = new QMenu(Localization::string(kAddToCollectionKey), menu);
    QAction* entry = menu->addMenu(collections);
    entry->setObjectName(kAddToCollectionKey);
    return entry;
}

} // namespace

QMenu* makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("ItemCommandMenu"));
    addEntries(menu,
        { { Command::PlayItem, "Play" }, { Command::ShowInfo, "Show_Info_Title" },
            { Command::OpenWithDefaultApplication, "Open_Title" }, { Command::OpenLinkInSite, "Open_Item_Page_Title" },
            { Command::ShowInFinder, "Show_In_File_Manager_Title" },
            { Command::SetAsWallPaper, "Set_As_Desktop_Picture_Title" } });
    menu->addSeparator();
    addEntries(menu, { { Command::MailLink, "Mail_Link_Title" }, { Command::CopyHyperlink, "Copy_Link_Title" } });
    menu->addSeparator();
    // Each mark pair starts with one of its two entries. The literals must equal the header's key
    // constants, or adjustMarkPair could not find these entries by name.
    addEntries(
        menu, { { Command::MarkAsNew, "Mark_as_Not_New" }, { Command::MarkAsRestricted, "Mark_as_Restricted" } });
    addRatingMenu(menu);
    menu->addSeparator();
    addCollectionEntry(menu);
    addEntries(
        menu, { { Command::TransferToDestination, "Transfer_Title" }, { Command::ExportVideo, "Export_Video_Title" } });
    menu->addSeparator();
    addEntries(menu, { { Command::MoveItemToTrash, "DeleteMenuTitle" } });
    return menu;
}

QList<QAction*> addFileMenuEntries(QMenu* fileMenu)
{
    QList<QAction*> added;
    // The separator is part of the answer, so a caller that hides or removes the entries can treat
    // it along with them. Of the two submenus, only the entries that open them are listed, not the
    // actions inside.
    added.append(fileMenu->addSeparator());
    addEntries(fileMenu,
        { { Command::ShowInfo, "Show_Info_Title" }, { Command::OpenWithDefaultApplication, "Open_Title" },
            { Command::OpenLinkInSite, "Open_Item_Page_Title" },
            { Command::ShowInFinder, "Show_In_File_Manager_Title" },
            { Command::SetAsWallPaper, "Set_As_Desktop_Picture_Title" }, { Command::MailLink, "Mail_Link_Title" },
            { Command::CopyHyperlink, "Copy_Link_Title" } },
        &added);
    added.append(addRatingMenu(fileMenu));
    added.append(addCollectionEntry(fileMenu));
    addEntries(fileMenu,
        { { Command::TransferToDestination, "Transfer_Title" }, { Command::ExportVideo, "Export_Video_Title" },
            { Command::MoveItemToTrash, "DeleteMenuTitle" } },
        &added);
    return added;
}

std::optional<Command> commandOf(const QAction* action)
{
    const QVariant command = action ? action->property(kCommandProperty) : QVariant();
    // The validity test must come before the conversion: a missing property converts to 0, which
    // is the value of PlayItem, so a separator would otherwise pass for the Play entry.
    if (!command.isValid() || action->menu())
        return std::nullopt;
    return static_cast<Command>(command.toInt());
}

QAction* entryNamed(const QMenu& menu, const QString& key)
{
    for (QAction* action : menu.actions()) {
        if (action->objectName() == key)
            return action;
    }
    return nullptr;
}

void retitle(QAction& action, const QString& key, bool ellipsis)
{
    action.setObjectName(key);
    action.setText(Localization::string(key) + (ellipsis ? QString(QChar(0x2026)) : QString()));
}

// With alike true the entry that would change nothing goes away. For the restricted pair with
// firstIsSet true, wanted is the clear key, so "Mark_as_Not_Restricted" stays. With alike false
// both entries end up in the menu, set directly before clear when either had to be created.
// Entries already there are reused, so repeated calls add no duplicates.
void adjustMarkPair(
    QMenu& menu, const QString& setKey, const QString& clearKey, Command command, bool alike, bool firstIsSet)
{
    QAction* set = entryNamed(menu, setKey);
    QAction* clear = entryNamed(menu, clearKey);
    if (alike) {
        // One entry stays: the one that changes the items.
        const QString wanted = firstIsSet ? clearKey : setKey;
        QAction* kept = wanted == setKey ? set : clear;
        QAction* other = wanted == setKey ? clear : set;
        // Renaming the opposite entry keeps its place in the menu and its command property, since
        // both halves of a pair run the same command. With neither entry present nothing is
        // created.
        if (!kept) {
            if (other)
                retitle(*other, wanted);
            return;
        }
        if (other) {
            // Removing an action from a menu does not delete it. It leaves the menu at once, so
            // entryNamed no longer finds it, and is destroyed later from the event loop.
            menu.removeAction(other);
            other->deleteLater();
        }
        return;
    }
    if (!set) {
        set = new QAction(&menu);
        set->setProperty(kCommandProperty, static_cast<int>(command));
        retitle(*set, setKey);
        // When clear is null too, insertAction appends, and the block below then places clear
        // after this entry.
        menu.insertAction(clear, set);
    }
    if (!clear) {
        clear = new QAction(&menu);
        clear->setProperty(kCommandProperty, static_cast<int>(command));
        retitle(*clear, clearKey);
        const QList<QAction*> actions = menu.actions();
        const qsizetype at = actions.indexOf(set);
        // Qt can only insert before an action, so clear goes before whatever follows set. If set
        // is last, the null pointer means append.
        menu.insertAction(at + 1 < actions.size() ? actions.at(at + 1) : nullptr, clear);
    }
}

QVariantList collectionsToOffer(
    const QVariantList& collections, const QString& shownKey, int shownCategory, bool burnInProgress)
{
    QVariantList offered;
    for (const QVariant& each : collections) {
        const QVariantMap info = each.toMap();
        const int type = info.value(QStringLiteral("aggr_type")).toInt();
        // The burn collection qualifies only while no burn is running; the other two kinds qualify
        // regardless.
        const bool kind = type == QVAggregate::kUserAggregate || type == QVAggregate::kSlideShowAggregate
            || (type == QVAggregate::kBurnAggregate && !burnInProgress);
        if (kind && info.value(QStringLiteral("aggr_category")).toInt() == shownCategory
            && info.value(QStringLiteral("aggr_key")).toString() != shownKey)
            offered.append(info);
    }
    return offered;
}

bool fillCollectionMenu(QMenu& menu, const QVariantList& offered)
{
    // Clearing also deletes the old actions the menu owns, so pointers to earlier collection
    // entries must not be kept across a refill.
    menu.clear();
    for (const QVariant& each : offered) {
        const QVariantMap info = each.toMap();
        QAction* action = menu.addAction(info.value(QStringLiteral("aggr_name")).toString());
        action->setProperty(kCommandProperty, static_cast<int>(Command::AddToSelectedCollection));
        // The key travels with the action because names need not be unique; the title alone could
        // not tell two collections apart.
        action->setProperty(kCollectionKeyProperty, info.value(QStringLiteral("aggr_key")));
    }
    return !offered.isEmpty();
}

} // namespace QVItemCommandMenu
