#pragma once

#include "mainwindow/QVOutlineDropRules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QMenu;
class QMimeData;
class QVAggregate;
class QVBurnService;
class QVOutlineViewController;
class QVOutlineViewNode;
struct QVItemDragPayload;

// Posted when items dropped on the Trash left their collection: object nil, userInfo {"aggr_key"} of that
// collection. The name lacks the I of Items; the content pane listens for exactly this text.
inline const QString kItemsAreAddedToTrashNotification = QStringLiteral("QVtemsAreAddedToTrashNotification");

// The source list's commands on its selected row: new, deleted and renamed collections, the Trash emptied or
// put back, a site opened in the browser, the favourites' schedule and downloads, a smart folder edited; which
// of them the menus offer, each row's context menu, and the drops of dragged items onto rows. Every command acts
// on the row selected when it runs; a sheet's answer acts on the collection it asked about. Main thread only.
class QVOutlineCommands : public QObject {
    Q_OBJECT

public:
    enum class Command {
        NewVideoCollection,
        NewPhotoCollection,
        DeleteCollection,
        RenameCollection,
        EditSmartCollection,
        EmptyTrash,
        RestoreToOriginal,
        OpenInSite,
        ScheduleFavourites,
        CancelSchedule,
        DownloadAllItems,
        CancelAllDownloads,
        Transfer,
    };
    // Tags of the context-menu items that are retitled by the row.
    static constexpr int kScheduleItemTag = 1;
    static constexpr int kTransferItemTag = 3;

    explicit QVOutlineCommands(QVOutlineViewController& controller);

    // The disc burner's running state and its refusal sheet; without one no burn is taken to run.
    void setBurnService(QVBurnService* service) { mBurnService = service; }
    // Opens a web address in the browser; the system's by default (tests record it instead).
    void setUrlOpener(std::function<void(const QUrl&)> opener) { mUrlOpener = std::move(opener); }
    // What the transfer items of the context menus do; without a handler they stay disabled.
    void setTransferHandler(std::function<void(const std::shared_ptr<QVAggregate>&)> handler);

    // ---- the commands ----
    void deleteCollection();
    void putUpDeleteConfirmationSheetforNode(const QVOutlineViewNode* node);
    void removeSelectedAggregate();
    void renameCollection();
    void editSmartCollection();
    void emptyTrash();
    void restoreToOriginal();
    void openInSite();
    // The Favourites item titled "Edit" edits the schedule; titled otherwise it sets one.
    void scheduleFavouriteCollection(const QString& senderTitle);
    void downloadAllItems();
    void cancelAllDownloads();
    void cancelSchedule();
    void transferCollection();

    // Whether the command may run now; the commands check it again themselves, since a key fires without a menu.
    bool validateMenuItem(Command command) const;
    // A menu bar item or its shortcut: runs the command when validation allows it now; false when refused.
    bool perform(Command command);
    // download YES: whether an item can be downloaded (not downloaded, and the network is up); NO: whether one is
    // downloading.
    static bool shouldValidateMenu(bool download, const std::shared_ptr<QVAggregate>& aggregate, bool networkActive);
    // The address "Open in Site" opens for a site identifier: http, the identifier's host, path "/". Invalid when
    // the identifier names no host.
    static QUrl siteAddress(const QString& siteId);
    // The context menu of a row, nullptr for rows that have none. The menu is made anew for each request and
    // owned by the caller; its items are validated as it opens.
    QMenu* menuForNode(const QVOutlineViewNode* node, QWidget* parent);

    // ---- drops of dragged items ----
    // Whether a drag of these items may be dropped on the row (a copy); refused when its source collection is
    // unknown.
    bool validateDrop(const QVOutlineViewNode* node, const QVItemDragPayload& payload) const;
    // Carries out a drop; true when it was taken.
    bool acceptDrop(const QVOutlineViewNode* node, const QVItemDragPayload& payload);
    // The view's hook: a drag of the program's own item format from a widget of this program (source non-null).
    bool handleDrop(const QVOutlineViewNode* node, const QMimeData* data, bool fromThisProgram, bool perform);

private:
    QVOutlineViewNode* selectedNode() const;
    std::shared_ptr<QVAggregate> selectedAggregate() const;
    std::shared_ptr<QVAggregate> aggregateOfNode(const QVOutlineViewNode* node) const;
    int scheduleStateOfNode(const QVOutlineViewNode* node) const;
    bool isBurning() const;
    bool mainWindowIsKey() const;
    void trigger(Command command);
    QVOutlineDropRules::Target targetOf(const QVOutlineViewNode* node) const;

    QVOutlineViewController& mController;
    QVBurnService* mBurnService = nullptr;
    std::function<void(const QUrl&)> mUrlOpener;
    std::function<void(const std::shared_ptr<QVAggregate>&)> mTransferHandler;
};
