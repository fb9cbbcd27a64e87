/*
 * Carries out the source list's commands on the selected collection: deleting, renaming, emptying
 * the Trash, scheduling and downloading favourites, opening a site, and taking dropped items. A
 * node holds only a key, so the collection behind it is looked up in the controller's registry at
 * each use. Menus and shortcuts share validateMenuItem as the test of what is possible now, and
 * several handlers run it again themselves because a context menu action reaches trigger without
 * passing through perform. Commands act on the selection, not on a node passed along with them.
 * Commands that destroy things put up an alert first, and the work is done in its answer, by which
 * time the selection may have moved. Drops take a separate path: the payload is read, checked
 * against the drop rules, then added to a collection or moved to the Trash.
 */
#include "mainwindow/QVOutlineCommands.h"

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAppStatus.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVScheduledAggregateInterface.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVBurnService.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVOutlineViewModel.h"
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "views/Commands/QVDesktopOpen.h"
#include "views/Commands/QVItemDragPasteboard.h"

#include <QAction>
#include <QMenu>

namespace {

// Schedule states (beyond those the registry names) that the menus look at.
constexpr int kScheduleNoResults = 4;
// Compared directly with scheduledDownloadState(), so this and the value above must stay equal to
// the states the collections report.
constexpr int kScheduleScheduledWhileDownloading = 7;
// The buttons of the two alerts that remove things: Cancel first, and the one that removes.
constexpr int kCancelButton = 0;
// Button numbers are positions in the alert's button list, so Delete and OK can both be 1: each
// belongs to a different alert, and each list must keep Cancel first.
constexpr int kDeleteButton = 1;
constexpr int kOkButton = 1;

QString localized(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

// The word naming a collection of the type in the delete sheet; empty for the burn collection.
QString typeWordKey(int type)
{
    switch (type) {
    case QVAggregate::kSiteSearchAggregate:
        return QStringLiteral("Saved_Search_Results");
    case QVAggregate::kSmartAggregate:
        return QStringLiteral("Smart_Collection");
    case QVAggregate::kSlideShowAggregate:
        return QStringLiteral("SlideShow");
    case QVAggregate::kUserAggregate:
        return QStringLiteral("New_Collection");
    default:
        return {};
    }
}

} // namespace

// The controller becomes the QObject parent and deletes this object, which therefore has to be on
// the heap. The default opener asks for the window when an address is opened, not here, so it
// follows the view if that moves to another window.
QVOutlineCommands::QVOutlineCommands(QVOutlineViewController& controller)
    : QObject(&controller)
    , mController(controller)
    , mUrlOpener([this](const QUrl& url) { QVDesktopOpen::openOrTell(url, mController.outlineView()->window()); })
{
}

// Until a handler is set, or after an empty one is given, validateMenuItem refuses Transfer and
// the menu entry stays disabled.
void QVOutlineCommands::setTransferHandler(std::function<void(const std::shared_ptr<QVAggregate>&)> handler)
{
    mTransferHandler = std::move(handler);
}

QVOutlineViewNode* QVOutlineCommands::selectedNode() const
{
    return mController.outlineView()->selectedNode();
}

// Gives nullptr for no node, no registry or a node without a key, so callers need a single null
// test and may pass selectedNode() straight in.
std::shared_ptr<QVAggregate> QVOutlineCommands::aggregateOfNode(const QVOutlineViewNode* node) const
{
    const std::shared_ptr<QVAggregateController> registry = mController.registry();
    if (node == nullptr || !registry || node->aggregateKey().isEmpty())
        return nullptr;
    return registry->aggregateForKey(node->aggregateKey());
}

std::shared_ptr<QVAggregate> QVOutlineCommands::selectedAggregate() const
{
    return aggregateOfNode(selectedNode());
}

int QVOutlineCommands::scheduleStateOfNode(const QVOutlineViewNode* node) const
{
    // The local shared pointer keeps the collection alive while the cast pointer below looks into
    // it. A missing collection, or one that cannot be scheduled, makes the cast null and counts as
    // idle.
    const std::shared_ptr<QVAggregate> aggregate = aggregateOfNode(node);
    const auto* scheduled = dynamic_cast<const QVScheduledAggregateInterface*>(aggregate.get());
    return scheduled != nullptr ? scheduled->scheduledDownloadState() : QVScheduledAggregateInterface::kScheduleIdle;
}

bool QVOutlineCommands::isBurning() const
{
    return mBurnService != nullptr && mBurnService->getBurning();
}

bool QVOutlineCommands::mainWindowIsKey() const
{
    const QWidget* window = mController.outlineView()->window();
    return window != nullptr && window->isActiveWindow();
}

// ---- deleting ----

void QVOutlineCommands::deleteCollection()
{
    // Takes one of three ways: a missing or empty collection goes at once, a burn collection that
    // is burning gets the burn service's cancel sheet, and anything else is confirmed first.
    const QVOutlineViewNode* node = selectedNode();
    if (node == nullptr || !node->canDeleteNode())
        return;
    QVOutlineView* view = mController.outlineView();
    if (view->isEditing() && view->selectedRow() > 0)
        view->abandonEditing(); // a rename in progress is given up: the name stays as it was
    const std::shared_ptr<QVAggregate> aggregate = aggregateOfNode(node);
    // Nothing can be lost from an empty collection, so no question is asked. A node whose
    // collection is no longer in the registry comes here too, which lets its leftover row be
    // removed.
    if (!aggregate || aggregate->count() == 0) {
        removeSelectedAggregate();
        return;
    }
    // isBurning() has already established that a burn service is set, so the call below needs no
    // test of its own.
    if (aggregate->aggregateType() == QVAggregate::kBurnAggregate && isBurning()) {
        mBurnService->putSheetForBurnCollectionCancel();
        return;
    }
    putUpDeleteConfirmationSheetforNode(node);
}

void QVOutlineCommands::putUpDeleteConfirmationSheetforNode(const QVOutlineViewNode* node)
{
    const std::shared_ptr<QVAggregateController> registry = mController.registry();
    if (node == nullptr || !registry)
        return;
    // Only the key is kept for the answer. The node pointer may no longer be valid by the time a
    // button is clicked.
    const QString key = node->aggregateKey();
    const int type = node->collectionType();
    const QString wordKey = typeWordKey(type);
    const QString word = wordKey.isEmpty() ? QString() : Localization::string(wordKey);
    Alert alert;
    alert.key = QStringLiteral("Remove_Collection_Message");
    alert.title = localized("Delete") + QLatin1Char(' ') + word;
    if (!registry->areDownloadsInProgressForAggregateWithKey(key))
        alert.message = localized("DownLoads_In_Preogress_Message");
    alert.message += localized("Remove_Collection_Message") + word.toLower();
    // The burn collection has no type word, so the space that would part the word from the quoted
    // name is left out.
    if (type != QVAggregate::kBurnAggregate)
        alert.message += QLatin1Char(' ');
    // The name is put in by a single arg call, so a name that itself contains "%1" is shown as
    // typed.
    alert.message += QStringLiteral("'%1'?").arg(node->nameOfNode());
    // The order has to match kCancelButton (0) and kDeleteButton (1), since the answer below is
    // compared with those positions.
    alert.buttons = QStringList { localized("Cancel"), localized("Delete") };
    // Neither key deletes: the collection and its items go only on a click of Delete.
    alert.cancelButton = kCancelButton;
    alert.defaultButton = kCancelButton;
    AlertPresenter::shared().showAlert(alert, mController.outlineView()->window(), [this, key](int button) {
        if (button != kDeleteButton)
            return;
        // The answer deletes the collection it asked about, wherever the selection went meanwhile.
        const QVOutlineViewNode* selected = selectedNode();
        if (selected == nullptr || selected->aggregateKey() != key) {
            // removeSelectedAggregate works on the selection, so the collection asked about is
            // selected again first. If it has vanished in the meantime nothing is deleted, rather
            // than whatever is selected now.
            const QVOutlineViewNode* asked = mController.nodeOfKey(key);
            if (asked == nullptr)
                return;
            mController.selectSilently(
                mController.outlineView()->rowForIndex(mController.model()->indexForNode(asked)));
        }
        mController.outlineView()->setFocus();
        removeSelectedAggregate();
    });
}

// Removes without asking, so callers must have settled any confirmation. The registry entry goes
// first, while the node can still supply its key, then the row, then a neighbouring row is
// selected.
void QVOutlineCommands::removeSelectedAggregate()
{
    QVOutlineView* view = mController.outlineView();
    const QVOutlineViewNode* node = selectedNode();
    const std::shared_ptr<QVAggregateController> registry = mController.registry();
    if (node == nullptr || !node->canDeleteNode() || !registry)
        return;
    // Read before the removal, because the node must not be used once the model has taken it out.
    const QVOutlineViewNode* parent = node->parentNode();
    int row = view->selectedRow();
    // The flag is raised for the whole removal and then put back to its earlier value instead of
    // to false, so an outer operation that had already raised it keeps it. A new early return
    // between here and the restoring line would leave it raised.
    const bool silent = mController.mDownloadAggregateRemoved;
    mController.mDownloadAggregateRemoved = true;
    registry->deleteAggregateForKey(node->aggregateKey());
    mController.model()->removeNode(node);
    // The root is excluded so that it stays even when its last child goes.
    if (parent != nullptr && parent != mController.rootNode() && parent->numberOfChildren() == 0) {
        // An emptied group header or "My_Projects" goes too.
        mController.model()->removeNode(parent);
        // The removed node was the only child and sat directly below its parent, so two rows have
        // gone and the place to select moves up by one.
        row -= 1;
    }
    const int rows = view->numberOfRows();
    // With 8 rows, a header at row 4 and its only child at row 5, both go: 6 rows are left and row
    // is 4. Removing the last of 6 rows gives row 5 with 5 rows left, which is brought back to 4.
    // The inner max keeps the upper bound at 0 for an empty list, as clamp needs a bound that is
    // not below the lower one.
    row = std::clamp(row, 0, std::max(rows - 1, 0));
    const QVOutlineViewNode* shown = view->nodeAtRow(row);
    // The row may now hold a group header, which cannot be selected, so the one below it is taken:
    // in the example above, row 5 if row 4 is a header.
    if (shown != nullptr && !QVOutlineView::isSelectableNode(shown))
        row = std::min(row + 1, rows - 1);
    view->selectRowIndex(row);
    mController.mDownloadAggregateRemoved = silent;
    mController.updateDeleteButton();
    // Called directly once the flag is back, so the rest of the window follows the final selection
    // and not a state from halfway through the removal.
    mController.onSelectionChanged();
}

// ---- renaming, smart folders ----

void QVOutlineCommands::renameCollection()
{
    mController.editCollection();
}

void QVOutlineCommands::editSmartCollection()
{
    if (!validateMenuItem(Command::EditSmartCollection))
        return;
    // Validation has passed only with a smart collection selected, so selectedNode() is not null
    // here. The editing itself is left to whoever observes the notification; the controller is
    // named as its sender.
    NotificationCenter::defaultCenter().post(QString(kQVSmartFolderWillEditNotification),
        QVariant::fromValue<QObject*>(&mController), selectedNode()->infoDictionary());
}

// ---- the Trash ----

void QVOutlineCommands::emptyTrash()
{
    if (!validateMenuItem(Command::EmptyTrash))
        return;
    Alert alert = Alert::fromKeys(QStringLiteral("Empty_Trash_Title"), QStringLiteral("Empty_Trash_Message"),
        { QStringLiteral("Cancel"), QStringLiteral("Ok_Msg") });
    // Emptying removes the files from disk, so it takes a click of OK; neither key does it.
    alert.cancelButton = kCancelButton;
    alert.defaultButton = kCancelButton;
    // Held weakly because the alert may still be up when the registry goes away. The answer then
    // does nothing, and the open alert does not prolong the registry's life.
    const std::weak_ptr<QVAggregateController> weakRegistry = mController.registry();
    AlertPresenter::shared().showAlert(alert, mController.outlineView()->window(), [weakRegistry](int button) {
        const std::shared_ptr<QVAggregateController> registry = weakRegistry.lock();
        if (button != kOkButton || !registry)
            return;
        // Items a running burn holds stay in the Trash.
        registry->emptyTrashWithOption((QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kBurning) != 0);
    });
}

void QVOutlineCommands::restoreToOriginal()
{
    // Checks the Trash itself instead of calling validateMenuItem, so it does not depend on the
    // window being active.
    const std::shared_ptr<QVAggregateController> registry = mController.registry();
    if (!registry || registry->isTrashEmpty())
        return;
    registry->restoreFromTrash();
    mController.onSelectionChanged();
    // Follows the restore, so that the icon shows the emptied Trash.
    mController.changeTrashIconToFull(false);
}

// ---- sites ----

QUrl QVOutlineCommands::siteAddress(const QString& siteId)
{
    // Site identifiers are addresses ("http://www.site.example"); a bare host name is taken as the host.
    const QUrl given = QUrl::fromUserInput(siteId.trimmed());
    const QString host = given.host();
    // Blank text and local file paths yield no host. The empty QUrl returned is invalid, which
    // callers take as nothing to open.
    if (host.isEmpty())
        return {};
    // Built afresh from the host alone, so a port, path, query or user name in the identifier is
    // dropped and the site's front page is what opens.
    QUrl address;
    address.setScheme(QStringLiteral("http"));
    address.setHost(host);
    address.setPath(QStringLiteral("/"));
    return address.isValid() ? address : QUrl();
}

void QVOutlineCommands::openInSite()
{
    const QVOutlineViewNode* node = selectedNode();
    // Every site listing carries this type, including the group header above the sites, so the
    // header has to be ruled out separately.
    if (node == nullptr || node->collectionType() != QVAggregate::kSiteListingAggregate || node->isGroupHeader())
        return;
    const QUrl address = siteAddress(node->infoDictionary().value(QVContract::kSiteId).toString());
    if (address.isValid() && mUrlOpener)
        mUrlOpener(address);
}

// ---- the favourites' schedule and downloads ----

void QVOutlineCommands::scheduleFavouriteCollection(const QString& senderTitle)
{
    if (!validateMenuItem(Command::ScheduleFavourites))
        return;
    const QVariantMap info = selectedNode()->infoDictionary();
    // The menu entry's title tells editing from scheduling. menuForNode makes that title from the
    // same "Edit" key, so the two lookups must stay the same; any title other than the localized
    // "Edit" posts the scheduling notification.
    const QLatin1String name
        = senderTitle == localized("Edit") ? kQVFavouriteWillEditNotification : kQVFavouriteIsScheduledNotification;
    NotificationCenter::defaultCenter().post(QString(name), QVariant::fromValue<QObject*>(&mController), info);
}

void QVOutlineCommands::downloadAllItems()
{
    if (!validateMenuItem(Command::DownloadAllItems))
        return;
    // The type was checked by number during validation; the cast checks the actual class, and a
    // mismatch ends the command quietly.
    if (const auto favourites = std::dynamic_pointer_cast<QVFavoriteAggregate>(selectedAggregate()))
        favourites->startDownloadFromContext();
}

void QVOutlineCommands::cancelAllDownloads()
{
    if (!validateMenuItem(Command::CancelAllDownloads))
        return;
    if (const auto favourites = std::dynamic_pointer_cast<QVFavoriteAggregate>(selectedAggregate()))
        favourites->cancelDownloadFromContext();
}

void QVOutlineCommands::cancelSchedule()
{
    if (!validateMenuItem(Command::CancelSchedule))
        return;
    if (const auto favourites = std::dynamic_pointer_cast<QVFavoriteAggregate>(selectedAggregate()))
        favourites->removeSchedule(selectedNode()->infoDictionary());
}

void QVOutlineCommands::transferCollection()
{
    // Validation also proves the handler is set. Calling an empty std::function would throw.
    if (validateMenuItem(Command::Transfer))
        mTransferHandler(selectedAggregate());
}

// ---- validation ----

bool QVOutlineCommands::shouldValidateMenu(
    bool download, const std::shared_ptr<QVAggregate>& aggregate, bool networkActive)
{
    // With download true, looks for an item still to be fetched while the network is up; with
    // download false, for one being fetched now. One match is enough: of three items with only the
    // last not downloaded, the answer is true online and false offline. An empty collection gives
    // false.
    if (!aggregate)
        return false;
    const QList<std::shared_ptr<QVMediaItem>> items = aggregate->items();
    for (const std::shared_ptr<QVMediaItem>& item : items) {
        if (!item)
            continue;
        if (download && item->state() == QVMediaItem::kNotDownloaded && networkActive)
            return true;
        // The network state is not looked at here, so a download can be cancelled while offline.
        if (!download && item->state() == QVMediaItem::kDownloading)
            return true;
    }
    return false;
}

bool QVOutlineCommands::validateMenuItem(Command command) const
{
    // Comes before all else, so no command is available while another window is active, a sheet or
    // dialog included.
    if (!mainWindowIsKey())
        return false;
    const std::shared_ptr<QVAggregateController> registry = mController.registry();
    const QVOutlineViewNode* node = selectedNode();
    const std::shared_ptr<QVAggregate> aggregate = aggregateOfNode(node);
    // -1 stands for no selection, so the type comparisons below can be made without testing the
    // node each time.
    const int type = node != nullptr ? node->collectionType() : -1;
    switch (command) {
    case Command::EmptyTrash:
    case Command::RestoreToOriginal:
        return registry && !registry->isTrashEmpty();
    case Command::EditSmartCollection: {
        // A collection was found only if there is a node, so this test also covers the use of
        // node->category() below.
        if (type != QVAggregate::kSmartAggregate || !aggregate || !registry)
            return false;
        const int state = scheduleStateOfNode(node);
        // Criteria may be edited only while no download is running for the collection; waiting for
        // a scheduled time, having found nothing or having been cancelled all count as at rest.
        const bool idle = state == QVScheduledAggregateInterface::kScheduleIdle
            || state == QVScheduledAggregateInterface::kScheduleScheduled || state == kScheduleNoResults
            || state == QVScheduledAggregateInterface::kScheduleCancelled;
        return idle && registry->shouldEditSmartCollectionForSiteOfType(aggregate->siteKey(), node->category());
    }
    case Command::ScheduleFavourites: {
        // A schedule can be set or edited only for favourites that hold something and are not
        // downloading at the moment.
        const int state = scheduleStateOfNode(node);
        return type == QVAggregate::kFavoriteAggregate && aggregate && aggregate->count() > 0
            && state != QVScheduledAggregateInterface::kScheduleDownloading
            && state != kScheduleScheduledWhileDownloading;
    }
    case Command::CancelSchedule:
        return type == QVAggregate::kFavoriteAggregate
            && scheduleStateOfNode(node) == QVScheduledAggregateInterface::kScheduleScheduled;
    case Command::DownloadAllItems:
        return type == QVAggregate::kFavoriteAggregate
            && shouldValidateMenu(true, aggregate, QVNetworkMonitor::networkMonitor().isNetworkActive());
    case Command::CancelAllDownloads:
        return type == QVAggregate::kFavoriteAggregate && shouldValidateMenu(false, aggregate, false);
    case Command::DeleteCollection:
        // Needs the keyboard focus, so that a Delete key press meant for another view does not
        // remove a collection. The context menu applies its own test without this condition.
        return mController.outlineView()->hasFocus() && node != nullptr && node->canDeleteNode();
    case Command::RenameCollection:
        return node != nullptr && QVOutlineViewModel::isEditable(node) && type != QVAggregate::kBurnAggregate;
    case Command::OpenInSite:
        return node != nullptr && type == QVAggregate::kSiteListingAggregate && !node->isGroupHeader()
            && siteAddress(node->infoDictionary().value(QVContract::kSiteId).toString()).isValid();
    case Command::Transfer:
        // Moving a collection to another program goes through the transfer the program installs.
        return static_cast<bool>(mTransferHandler) && aggregate != nullptr && aggregate->count() > 0;
    case Command::NewVideoCollection:
    case Command::NewPhotoCollection:
        return true;
    }
    return true;
}

// True means that the command was allowed and passed on, not that it was completed: a deletion,
// for one, may still be waiting for its confirmation.
bool QVOutlineCommands::perform(Command command)
{
    if (!validateMenuItem(command))
        return false;
    trigger(command);
    return true;
}

// Does not validate. Menu actions come here directly, relying on their enabled state and on the
// handlers' own checks.
void QVOutlineCommands::trigger(Command command)
{
    switch (command) {
    case Command::NewVideoCollection:
        mController.createNewVideoCollection();
        break;
    case Command::NewPhotoCollection:
        mController.createNewPhotoCollection();
        break;
    case Command::DeleteCollection:
        deleteCollection();
        break;
    case Command::RenameCollection:
        renameCollection();
        break;
    case Command::EditSmartCollection:
        editSmartCollection();
        break;
    case Command::EmptyTrash:
        emptyTrash();
        break;
    case Command::RestoreToOriginal:
        restoreToOriginal();
        break;
    case Command::OpenInSite:
        openInSite();
        break;
    case Command::ScheduleFavourites:
        break; // carries its title: see menuForNode
    case Command::CancelSchedule:
        cancelSchedule();
        break;
    case Command::DownloadAllItems:
        downloadAllItems();
        break;
    case Command::CancelAllDownloads:
        cancelAllDownloads();
        break;
    case Command::Transfer:
        transferCollection();
        break;
    }
}

// ---- context menus ----

QMenu* QVOutlineCommands::menuForNode(const QVOutlineViewNode* node, QWidget* parent)
{
    // Gives nullptr when there is nothing to offer, so callers must test the result. The entries
    // are chosen from this node while the actions work on the selection, so the node should be the
    // selected one when the menu is shown. The menu belongs to the given parent.
    if (node == nullptr || node->isGroupHeader())
        return nullptr;
    struct Entry {
        Command command;
        const char* titleKey;
        int tag;
    };
    QList<Entry> entries;
    const int type = node->collectionType();
    // The burn collection is treated as not editable even if it can be deleted. It then matches
    // none of the branches below and gets no menu.
    const bool editable = node->canDeleteNode() && type != QVAggregate::kBurnAggregate;
    const QString transferKey = node->category() == QVAggregate::kPhotoCategory
        ? QStringLiteral("Transfer_Photo_Title")
        : QStringLiteral("Transfer_Video_Title");
    if (!editable) {
        if (type == QVAggregate::kTrashAggregate) {
            entries = { { Command::EmptyTrash, "Empty_Trash_Menu_Title", 0 },
                { Command::RestoreToOriginal, "Restore_Trash_Menu_Title", 0 } };
        } else if (type == QVAggregate::kSiteListingAggregate && !node->isParentNode()) {
            entries = { { Command::OpenInSite, "Open_In_Site_Menu_Title", 0 } };
        } else if (type == QVAggregate::kFavoriteAggregate) {
            const int state = scheduleStateOfNode(node);
            // In state 7 the favourites have a schedule and are also downloading: the entry reads
            // "Edit", but validation keeps it disabled until the download ends.
            const bool scheduled = state == QVScheduledAggregateInterface::kScheduleScheduled
                || state == kScheduleScheduledWhileDownloading;
            entries = { { Command::ScheduleFavourites, scheduled ? "Edit" : "Schedule", kScheduleItemTag },
                { Command::CancelSchedule, "Cancel_Schedule_Menu_Title", 0 },
                { Command::DownloadAllItems, "Download_All_Menu_Title", 0 },
                { Command::CancelAllDownloads, "Cancel_All_Downloads_Menu_Title", 0 } };
        }
    } else if (type == QVAggregate::kSmartAggregate || type == QVAggregate::kUserAggregate) {
        entries = { { Command::RenameCollection, "Rename_Collection_Menu_Title", 0 } };
        if (type == QVAggregate::kSmartAggregate)
            entries.append({ Command::EditSmartCollection, "Edit_Smart_Folder_Menu_Title", 0 });
        entries.append({ Command::DeleteCollection, "Delete_Collection_Menu_Title", 0 });
        // Has no title key because its wording depends on whether the collection holds photos or
        // videos; the null key makes the loop below use transferKey.
        entries.append({ Command::Transfer, nullptr, kTransferItemTag });
    } else if (!node->isParentNode()) {
        // Other deletable nodes, such as saved searches, can be renamed or deleted, provided they
        // have no children.
        entries = { { Command::RenameCollection, "Rename_Collection_Menu_Title", 0 },
            { Command::DeleteCollection, "Delete_Collection_Menu_Title", 0 } };
    }
    if (entries.isEmpty())
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("SourceListContextMenu"));
    for (const Entry& entry : std::as_const(entries)) {
        const QString title = entry.titleKey != nullptr ? Localization::string(QString::fromLatin1(entry.titleKey))
                                                        : Localization::string(transferKey);
        QAction* action = menu->addAction(title);
        action->setData(entry.tag);
        action->setObjectName(entry.titleKey != nullptr ? QString::fromLatin1(entry.titleKey) : transferKey);
        const Command command = entry.command;
        // The title is read when the action fires. ScheduleFavourites goes round trigger because
        // only here is the title at hand to tell scheduling from editing.
        connect(action, &QAction::triggered, this, [this, command, action] {
            if (command == Command::ScheduleFavourites)
                scheduleFavouriteCollection(action->text());
            else
                trigger(command);
        });
    }
    // Actions and entries are matched by position, so each entry must add exactly one action, in
    // order. A separator put between them would shift every later action onto the wrong command.
    // The entries are copied into the lambda because it outlives this function.
    const auto validate = [this, menu, entries] {
        const QList<QAction*> actions = menu->actions();
        for (qsizetype i = 0; i < actions.size() && i < entries.size(); ++i) {
            // The context menu's Delete is offered whether or not the list has the keyboard.
            const Command command = entries.at(i).command;
            actions.at(i)->setEnabled(command == Command::DeleteCollection
                    ? mainWindowIsKey() && selectedNode() != nullptr && selectedNode()->canDeleteNode()
                    : validateMenuItem(command));
        }
    };
    // The selection, network or downloads may change between building and showing, so the states
    // are worked out again just before the menu appears. The direct call below sets them for a
    // menu that is inspected before it is shown.
    connect(menu, &QMenu::aboutToShow, this, validate);
    validate();
    return menu;
}

// ---- drops ----

QVOutlineDropRules::Target QVOutlineCommands::targetOf(const QVOutlineViewNode* node) const
{
    QVOutlineDropRules::Target target;
    // Headers and nodes without information yield an untouched Target, leaving it to the drop
    // rules to judge a place that is no collection.
    if (node == nullptr || node->isGroupHeader() || !node->hasInfoDictionary())
        return target;
    target.type = node->collectionType();
    target.category = node->category();
    target.canDelete = node->canDeleteNode();
    return target;
}

bool QVOutlineCommands::validateDrop(const QVOutlineViewNode* node, const QVItemDragPayload& payload) const
{
    const std::shared_ptr<QVAggregateController> registry = mController.registry();
    const std::shared_ptr<QVAggregate> source
        = registry ? registry->aggregateForKey(payload.sourceAggregateKey) : nullptr;
    // The key in the payload has to name a collection in the registry, and at least one item must
    // be carried; without a registry the source is null and the drop is refused.
    if (!source || payload.itemIDs.isEmpty())
        return false;
    return QVOutlineDropRules::validateDrop({ source->aggregateType(), source->aggregateCategoryType() },
        targetOf(node), payload.filesMissing, mController.isBurnStarted());
}

bool QVOutlineCommands::acceptDrop(const QVOutlineViewNode* node, const QVItemDragPayload& payload)
{
    // Checked again at the moment of the drop, since the collections or the burn may have changed
    // since the last hover. Passing also proves that the registry and the source exist, so neither
    // is tested below.
    if (!validateDrop(node, payload))
        return false;
    const std::shared_ptr<QVAggregateController> registry = mController.registry();
    const std::shared_ptr<QVAggregate> source = registry->aggregateForKey(payload.sourceAggregateKey);
    switch (QVOutlineDropRules::actionForDrop(targetOf(node), mController.isBurnStarted())) {
    case QVOutlineDropRules::DropAction::AddToCollection:
        // The source's key leads the list and the item IDs follow: source "A" with items "1" and
        // "2" is sent as "A", "1", "2". Leaving it out would make the first item be read as the
        // source.
        registry->addItemsToAggregateWithKey(
            QStringList { payload.sourceAggregateKey } + payload.itemIDs, node->aggregateKey());
        return true;
    case QVOutlineDropRules::DropAction::MoveToTrash: {
        QList<std::shared_ptr<QVMediaItem>> items;
        for (const QString& itemID : payload.itemIDs) {
            // Items that have left the source since the drag began are skipped. The drop fails
            // only if none is left, and then no notification is posted.
            if (std::shared_ptr<QVMediaItem> item = source->itemForKey(itemID))
                items.append(std::move(item));
        }
        if (items.isEmpty())
            return false;
        registry->deleteItemsFromAggregateWithKey(items, payload.sourceAggregateKey);
        // Posted after the deletion, so observers find the items already moved; it names the
        // collection they came from.
        NotificationCenter::defaultCenter().post(
            kItemsAreAddedToTrashNotification, {}, { { kAggrKey, payload.sourceAggregateKey } });
        return true;
    }
    case QVOutlineDropRules::DropAction::None:
        break;
    }
    return false;
}

bool QVOutlineCommands::handleDrop(
    const QVOutlineViewNode* node, const QMimeData* data, bool fromThisProgram, bool perform)
{
    // Only the program's own views may drop items: another program's drag could name any collection.
    if (!fromThisProgram)
        return false;
    const std::optional<QVItemDragPayload> payload = QVItemDragPasteboard::read(data);
    if (!payload)
        return false;
    // The same path serves hovering and dropping: with perform false it only answers whether the
    // drop would be taken and changes nothing.
    return perform ? acceptDrop(node, *payload) : validateDrop(node, *payload);
}
