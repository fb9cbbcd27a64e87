#pragma once

#include "core/QVSystemCalls.h"
#include "views/Commands/QVItemCommandValidator.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QVAggregateController;
class QVContentPane;
class QVMediaItem;
class QVParentalLock;
class QVRestrictionClip;
class QWidget;

// The one object behind every item command: the context menu the grid and the list show for selected items, and
// the same commands in the File menu. It validates their entries (which command may run now, how it reads) and
// carries the commands out on the selected items: rating, marking viewed or not, restricting or lifting a
// restriction, mailing and copying preview links, showing a file in the file manager, opening it, opening the
// item's page, setting a picture as the desktop picture and adding items to a collection. Trash, play, transfer,
// info, export and downloading from a pasted link belong to other parts of the program and are given as hooks;
// a command without its hook stays disabled. Every command is validated again right before it runs, since a
// shortcut fires without any menu. Main thread only.
class QVContextMenuHandler : public QObject {
    Q_OBJECT

public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;
    using Command = QVItemCommandValidator::Command;

    inline static const QString kViewRestrictedVideos = QStringLiteral("ViewRestrictedVideos");
    inline static const QString kProductWebAddressKey = QStringLiteral("ProductWebAddress");
    inline static const QString kDefaultProductWebAddress = QStringLiteral("https://quorvel.invalid/");
    inline static const QString kDesktopPictureFailedLog = QStringLiteral("Failed to set the desktop picture!");

    QVContextMenuHandler(QVContentPane& pane, QObject* parent);
    ~QVContextMenuHandler() override;

    // ---- what the program gives ----
    void setRegistry(std::shared_ptr<QVAggregateController> registry) { mRegistry = std::move(registry); }
    void setSystemCalls(QVSystemCalls calls) { mSystemCalls = std::move(calls); }
    void setDesktopName(std::function<QString()> name) { mDesktopName = std::move(name); }
    void setParentalLock(QVParentalLock* lock) { mParentalLock = lock; }
    void setRestrictionClip(QVRestrictionClip* clip) { mRestrictionClip = clip; }
    void setMainWindowHasSheet(std::function<bool()> hasSheet) { mMainWindowHasSheet = std::move(hasSheet); }
    void setNetworkReachable(std::function<bool()> reachable) { mNetworkReachable = std::move(reachable); }
    // The windows the commands go by; each may answer nullptr.
    struct Windows {
        std::function<QWidget*()> main; // the main window: the menus' key window and the alerts' parent
        std::function<QWidget*()> player; // the movie player's own window
        std::function<QWidget*()> list; // the list view, which Get Info gives the keyboard
    };
    void setWindows(Windows windows) { mWindows = std::move(windows); }
    // The rows of the shown items the commands act on (the active item view's selection, ascending).
    void setSelectedRows(std::function<QList<int>()> rows) { mSelectedRows = std::move(rows); }
    // The hooks of the commands other parts of the program carry out.
    void setTrashHook(std::function<void()> hook) { mTrashHook = std::move(hook); }
    void setPlayHook(std::function<void()> hook) { mPlayHook = std::move(hook); }
    void setTransferHook(std::function<void()> hook) { mTransferHook = std::move(hook); }
    // The item-info window over the shown items, opened at this index.
    void setInfoHook(std::function<void(const QList<ItemPtr>& items, int current)> hook)
    {
        mInfoHook = std::move(hook);
    }
    // The export of this video; the exporter reports with setIsExportVideo while one runs.
    void setExportHook(std::function<void(const ItemPtr& item)> hook) { mExportHook = std::move(hook); }
    void setIsExportVideo(bool running) { mIsExportVideo = running; }
    bool isExportVideo() const { return mIsExportVideo; }

    // ---- menus ----
    // Whether the views ask for the item-command menu: the shown collection takes item commands and the list
    // is not empty.
    bool validityStateForContextualMenuDisplay() const;
    // The context menu for the items at these indexes of the shown items, its mark entries set for them.
    QMenu* getContextualMenuForItemsAtIndices(const QList<int>& indexes);
    QMenu* contextualMenu() const { return mContextualMenu; }
    // Adds the item commands to the File menu and validates them whenever it opens.
    void installInFileMenu(QMenu* fileMenu);
    QMenu* fileMenu() const { return mFileMenu; }
    // Sets every command entry of the menu (and its submenus) for the state of this moment.
    void validateMenu(QMenu* menu);
    // validateMenuItem: whether the entry's command may run now; retitles it and sets the entries it governs.
    bool validateMenuItem(QAction* action);

    // Runs the entry's command when validation allows it; false when refused.
    bool perform(QAction* action);

    // The items the last validation or context-menu request left.
    const QList<ItemPtr>& currentItems() const { return mItemsSelected; }
    // Downloading, or its file exists.
    static bool isValidItem(const ItemPtr& item);
    QVItemCommandValidator::Snapshot snapshot() const;

    // ---- the commands ----
    void applyRating(int rating);
    void markAsNew(const QString& title);
    void markAsRestricted(const QString& title);
    // restrict: put the clip in and set the flag; else lift both (with the lock's rights when it is on). The
    // videos' files are edited one after the other without holding the window; a change asked for while one
    // runs is dropped.
    void setRestrictedStateItems(bool restrict, const QList<ItemPtr>& items);
    bool isChangingRestriction() const { return mRestrictionRun != nullptr; }
    void mailLinkToSelectedItem();
    void copyHyperlink();
    void showInFinder();
    void openWithDefaultApplication();
    void openLinkInSite();
    void setAsWallPaper();
    void addToSelectedCollection(const QString& collectionKey);
    void showInfo();

private:
    std::shared_ptr<QVAggregateController> registry() const;
    bool hookSet(Command command) const;
    void runCommand(Command command, QAction* sender);
    ItemPtr firstUsableCurrentItem() const;
    QList<ItemPtr> fullSelection() const;
    QList<ItemPtr> itemsAtRows(
        const QList<int>& rows) const; // the shown items at those rows, rows out of range left out
    void replaceCurrentItemsWithDownloadedSelection();
    void adjustMarkItems();
    void applySideEffects(const QVItemCommandValidator::Verdict& verdict);
    bool rebuildCollectionMenus();
    void setEntryEnabledInBothMenus(const QString& key, bool enabled);
    struct RestrictionRun;
    void changeNextRestriction();
    void restrictionChanged(bool changed);
    void endRestrictionRun();
    // Edits the video's file, then sets the flag; then(false) (after an alert) when the file could not be
    // changed, and the item stays as it was.
    void changeRestriction(const ItemPtr& item, bool restrict, std::function<void(bool changed)> then);
    void readPlayTime(const ItemPtr& item, const std::optional<double>& duration);
    void showError(const QString& titleKey, const QString& message) const;
    QWidget* alertParent() const;

    // These items' rows redraw in every view; after a change of state the status line follows.
    void redrawItems(const QList<ItemPtr>& items, bool stateChanged);
    QList<int> selectedRows() const;
    QVContentPane& mContentHandler;
    QPointer<QMenu> mContextualMenu;
    QPointer<QMenu> mFileMenu;
    bool mIsExportVideo = false;
    QList<ItemPtr> mItemsSelected;

    std::shared_ptr<QVAggregateController> mRegistry;
    QVSystemCalls mSystemCalls;
    std::function<QString()> mDesktopName;
    QVParentalLock* mParentalLock = nullptr;
    QVRestrictionClip* mRestrictionClip = nullptr;
    std::shared_ptr<RestrictionRun> mRestrictionRun; // the change of restriction under way
    std::function<bool()> mMainWindowHasSheet;
    Windows mWindows;
    std::function<QList<int>()> mSelectedRows;
    std::function<bool()> mNetworkReachable;
    std::function<void()> mTrashHook;
    std::function<void()> mPlayHook;
    std::function<void()> mTransferHook;
    std::function<void(const QList<ItemPtr>&, int)> mInfoHook;
    std::function<void(const ItemPtr&)> mExportHook;
};
