/*
 * Builds the item-command menu from a list of translation keys: titleKeysFor fixes the order and
 * the wording of the delete entry, and makeMenu turns each key into a disabled entry.
 */
#include "views/QVItemCommandMenu.h"

#include "core/QVAggregate.h"
#include "platform/Localization.h"

#include <QMenu>

namespace QVItemCommandMenu {

QStringList titleKeysFor(int aggregateType)
{
    return { QStringLiteral("Play"), QStringLiteral("Open_Title"), QStringLiteral("Mail_Link_Title"),
        QStringLiteral("Transfer_Title"), QStringLiteral("Mark_as_Not_New"), QStringLiteral("Mark_as_Restricted"),
        QStringLiteral("Rating"), QStringLiteral("Add_to_Collection"),
        aggregateType == QVAggregate::kDefaultAggregate ? QStringLiteral("MoveToTrashTitle")
                                                        : QStringLiteral("DeleteMenuTitle") };
}

QMenu* makeMenu(int aggregateType, QWidget* parent)
{
    // With a null parent, nothing owns the menu and the caller has to delete it.
    auto* menu = new QMenu(parent);
    for (const QString& key : titleKeysFor(aggregateType)) {
        QString title = Localization::string(key);
        // Tested on the key, not the translated title, so the ellipsis is added in every language.
        if (key == QStringLiteral("Mail_Link_Title"))
            title += QChar(0x2026);
        menu->addAction(title)->setEnabled(false);
    }
    return menu;
}

} // namespace QVItemCommandMenu
