/*
 * Runs the item commands of the context menu and the File menu on the rows selected in a content
 * pane. Opening a menu or triggering an entry leads to validateMenuItem, which narrows the
 * selection to its downloaded items in mItemsSelected, takes a snapshot of the pane, the windows
 * and the application's status, and puts the validator's verdict on the entry. A trigger that
 * passes goes on to runCommand, whose commands rely on that fresh mItemsSelected. Restriction
 * changes outlast the call: callbacks carry them from one video file to the next, with their
 * progress kept in mRestrictionRun.
 */
#include "views/Commands/QVContextMenuHandler.h"

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAppStatus.h"
#include "core/QVDesktopPicture.h"
#include "core/QVFileReveal.h"
#include "core/QVItemPage.h"
#include "core/QVMailLink.h"
#include "core/QVMediaItem.h"
#include "core/QVVideoItem.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "views/Commands/QVDesktopOpen.h"
#include "views/Commands/QVItemCommandMenu.h"
#include "views/Commands/QVParentalLock.h"
#include "views/Commands/QVRestrictionClip.h"
#include "views/QVContentPane.h"
#include "views/QVShownItemsModel.h"
#include "views/WebPreview/QVWebAddress.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeDatabase>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace {

using Command = QVItemCommandValidator::Command;
namespace Menu = QVItemCommandMenu;

// Shared by the commands that hand something to the desktop; the message under it tells the
// failures apart.
const QString kCommandFailedTitle = QStringLiteral("Item_Command_Failed_Title");

// Reduces an item to the plain values the validator reads; a null item gives the default facts.
// The validity check may look at the disk, and a snapshot is taken for each validated entry, so 10
// entries over 50 selected items can mean 500 file checks or more.
QVItemCommandValidator::ItemFacts factsOf(const QVContextMenuHandler::ItemPtr& item)
{
    QVItemCommandValidator::ItemFacts facts;
    if (!item)
        return facts;
    facts.state = item->state();
    facts.valid = QVContextMenuHandler::isValidItem(item);
    facts.restricted = item->isRestricted();
    facts.rating = static_cast<int>(item->rating());
    return facts;
}

// A plain function, so that its address can be passed as a predicate to QVMailLink and
// std::find_if.
bool isValid(const std::shared_ptr<QVMediaItem>& item)
{
    return QVContextMenuHandler::isValidItem(item);
}

// Files the desktop may open for the user: what the program downloads. Anything else (a script, a launcher
// file a site passed off as a video) is refused rather than handed to whatever runs it.
bool isMediaFile(const QString& path)
{
    // MatchContent judges by the file's bytes and not its name: a shell script called clip.mp4 is
    // typed as a script and fails the test below.
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
    return type.startsWith(QStringLiteral("video/")) || type.startsWith(QStringLiteral("image/"))
        || type.startsWith(QStringLiteral("audio/"));
}

} // namespace

// The desktop's name is kept as a function, so the environment is read when a wallpaper is set and
// not once at construction.
QVContextMenuHandler::QVContextMenuHandler(QVContentPane& pane, QObject* parent)
    : QObject(parent)
    , mContentHandler(pane)
    , mSystemCalls(QVSystemCalls::system())
    , mDesktopName([] { return qEnvironmentVariable("XDG_CURRENT_DESKTOP"); })
{
}

QVContextMenuHandler::~QVContextMenuHandler()
{
    // The context menu was made with a null parent, so it is deleted here. The File menu was
    // handed in by the caller and is left alone.
    delete mContextualMenu.data();
}

std::shared_ptr<QVAggregateController> QVContextMenuHandler::registry() const
{
    // A pane made without a registry works on the program's shared one, and so do its commands.
    return mRegistry ? mRegistry : QVAggregateController::sharedAggregateController();
}

// Tells whether a command may work on the item. The answer can change between two calls, because
// it looks at the file as it is now.
bool QVContextMenuHandler::isValidItem(const ItemPtr& item)
{
    if (!item)
        return false;
    // An item still downloading counts as valid before its file is looked at; applyRating can
    // therefore rate it.
    if (item->state() == QVMediaItem::kDownloading)
        return true;
    // A file removed behind the program's back makes its item invalid, as does a path that names a
    // folder.
    return !item->filePath().isEmpty() && QFileInfo(item->filePath()).isFile();
}

// ---- menus ----

bool QVContextMenuHandler::validityStateForContextualMenuDisplay() const
{
    // The selection plays no part here: a suitable collection with rows but nothing selected still
    // gets its menu, and validation then decides on the entries.
    const QVContentPane::AggregatePtr aggregate = mContentHandler.getAggregate();
    return aggregate && QVItemCommandValidator::isItemMenuCollection(aggregate->aggregateType())
        && mContentHandler.shownItemsAsTheyStand().rowCount() > 0;
}

// Builds the menu at the first call and returns the same one afterwards. The connections are made
// only along with it; repeating them at each call would run a triggered command several times.
QMenu* QVContextMenuHandler::getContextualMenuForItemsAtIndices(const QList<int>& indexes)
{
    // These items serve the mark entries below. When the menu opens, validation replaces them with
    // the downloaded part of the selection.
    mItemsSelected = itemsAtRows(indexes);
    if (!mContextualMenu) {
        mContextualMenu = Menu::makeContextMenu(nullptr);
        QMenu* menu = mContextualMenu;
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
        connect(menu, &QMenu::triggered, this, [this](QAction* action) { perform(action); });
        // The rating submenu validates its own entries as it opens, since validateMenu goes
        // through one menu's direct actions and does not descend.
        QMenu* ratings = Menu::entryNamed(*menu, Menu::kRatingKey)->menu();
        connect(ratings, &QMenu::aboutToShow, this, [this, ratings] { validateMenu(ratings); });
    }
    // adjustMarkItems reads the first item, so it must not run on an empty list.
    if (!mItemsSelected.isEmpty())
        adjustMarkItems();
    return mContextualMenu;
}

void QVContextMenuHandler::installInFileMenu(QMenu* fileMenu)
{
    // A second call is ignored while the first menu exists; connecting twice would perform each
    // command twice.
    if (!fileMenu || mFileMenu)
        return;
    mFileMenu = fileMenu;
    Menu::addFileMenuEntries(fileMenu);
    connect(fileMenu, &QMenu::aboutToShow, this, [this, fileMenu] { validateMenu(fileMenu); });
    // A submenu's entries reach their parent menu's triggered too.
    connect(fileMenu, &QMenu::triggered, this, [this](QAction* action) { perform(action); });
    QMenu* ratings = Menu::entryNamed(*fileMenu, Menu::kRatingKey)->menu();
    connect(ratings, &QMenu::aboutToShow, this, [this, ratings] { validateMenu(ratings); });
}

void QVContextMenuHandler::validateMenu(QMenu* menu)
{
    if (!menu)
        return;
    // The rating and collection entries follow what the commands' rules say about them during this pass.
    if (menu == mContextualMenu || menu == mFileMenu) {
        // A verdict that says nothing about these two entries leaves them as they are. Without
        // this reset, one switched off at an earlier opening would stay off.
        setEntryEnabledInBothMenus(Menu::kRatingKey, true);
        setEntryEnabledInBothMenus(Menu::kAddToCollectionKey, true);
    }
    // Separators and submenu headings carry no command and are passed over.
    for (QAction* action : menu->actions()) {
        if (Menu::commandOf(action))
            validateMenuItem(action);
    }
}

// Brings one entry up to date and returns whether its command may run now. It also refreshes
// mItemsSelected, which perform counts on.
bool QVContextMenuHandler::validateMenuItem(QAction* action)
{
    const std::optional<Command> command = Menu::commandOf(action);
    if (!command)
        return false;
    // Must come before the snapshot, which copies mItemsSelected as the downloaded selection.
    replaceCurrentItemsWithDownloadedSelection();
    const QVItemCommandValidator::Verdict verdict
        = QVItemCommandValidator::validate(*command, snapshot(), action->property(Menu::kTagProperty).toInt());
    if (!verdict.titleKey.isEmpty())
        Menu::retitle(*action, verdict.titleKey, verdict.ellipsis);
    // A verdict without a check state leaves the entry's mark alone.
    if (verdict.checked)
        action->setChecked(*verdict.checked);
    applySideEffects(verdict);
    // Even when the rules allow a command, its entry stays grey while the hook or helper it needs
    // is missing.
    const bool enabled = verdict.enabled && hookSet(*command);
    action->setEnabled(enabled);
    return enabled;
}

// Validates again at the trigger, because the selection, a file or the application's status may
// have changed since the menu opened, and a shortcut can trigger an entry without opening the menu
// at all.
bool QVContextMenuHandler::perform(QAction* action)
{
    const std::optional<Command> command = Menu::commandOf(action);
    if (!command || !validateMenuItem(action))
        return false;
    runCommand(*command, action);
    return true;
}

// Guards runCommand, which calls the play, export, trash and transfer hooks without a test of its
// own; calling an empty std::function throws.
bool QVContextMenuHandler::hookSet(Command command) const
{
    switch (command) {
    case Command::PlayItem:
        return static_cast<bool>(mPlayHook);
    case Command::ExportVideo:
        return static_cast<bool>(mExportHook);
    case Command::MoveItemToTrash:
        return static_cast<bool>(mTrashHook);
    case Command::TransferToDestination:
        return static_cast<bool>(mTransferHook);
    case Command::ShowInfo:
        return static_cast<bool>(mInfoHook);
    case Command::MarkAsRestricted:
        // Both are needed, even for adding a restriction, as setRestrictedStateItems does nothing
        // without the two of them.
        return mRestrictionClip != nullptr && mParentalLock != nullptr;
    case Command::AddToSelectedCollection:
        return registry() != nullptr;
    default:
        return true;
    }
}

void QVContextMenuHandler::runCommand(Command command, QAction* sender)
{
    switch (command) {
    case Command::PlayItem:
        mPlayHook();
        break;
    case Command::ExportVideo:
        // Export takes one item, the first downloaded one, however many are selected.
        if (!mItemsSelected.isEmpty())
            mExportHook(mItemsSelected.first());
        break;
    case Command::ApplyRating:
        applyRating(sender->property(Menu::kTagProperty).toInt());
        break;
    case Command::MarkAsNew:
        markAsNew(sender->text());
        break;
    case Command::MarkAsRestricted:
        markAsRestricted(sender->text());
        break;
    case Command::MailLink:
        mailLinkToSelectedItem();
        break;
    case Command::CopyHyperlink:
        copyHyperlink();
        break;
    case Command::ShowInFinder:
        showInFinder();
        break;
    case Command::OpenWithDefaultApplication:
        openWithDefaultApplication();
        break;
    case Command::OpenLinkInSite:
        openLinkInSite();
        break;
    case Command::SetAsWallPaper:
        setAsWallPaper();
        break;
    case Command::AddToSelectedCollection:
        addToSelectedCollection(sender->property(Menu::kCollectionKeyProperty).toString());
        break;
    case Command::MoveItemToTrash:
        mTrashHook();
        break;
    case Command::TransferToDestination:
        mTransferHook();
        break;
    case Command::ShowInfo:
        showInfo();
        break;
    }
}

// Gathers what the validator needs, so that its rules work on values and not on live objects. Call
// it after mItemsSelected has been narrowed.
QVItemCommandValidator::Snapshot QVContextMenuHandler::snapshot() const
{
    QVItemCommandValidator::Snapshot s;
    const QVContentPane::AggregatePtr aggregate = mContentHandler.getAggregate();
    // -1 stands for a pane that shows no collection.
    s.aggregateType = aggregate ? aggregate->aggregateType() : -1;
    const QVContentPaneState pane = mContentHandler.state();
    s.categoryType = pane.categoryType;
    for (const ItemPtr& item : fullSelection())
        s.fullSelection.append(factsOf(item));
    for (const ItemPtr& item : mItemsSelected)
        s.downloadedSelection.append(factsOf(item));
    // The window functions are optional; a missing function or window simply counts as not active.
    const QWidget* main = mWindows.main ? mWindows.main() : nullptr;
    const QWidget* player = mWindows.player ? mWindows.player() : nullptr;
    s.mainWindowKey = main && main->isActiveWindow();
    s.mainWindowHasSheet = mMainWindowHasSheet && mMainWindowHasSheet();
    s.playWindowKey = player && player->isActiveWindow();
    // The status is a set of bits, so playing and exporting are tested separately and can both
    // hold at once.
    s.videoPlaying = (QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying) != 0;
    s.moviePlaying = pane.moviePlaying;
    s.mainWindowPlayback = pane.playing;
    // A function that was set takes the place of the network monitor.
    s.networkReachable = mNetworkReachable ? mNetworkReachable() : QVNetworkMonitor::networkMonitor().isNetworkActive();
    // The exporter marks the application's status while it writes; setIsExportVideo serves callers without one.
    s.exportRunning = mIsExportVideo || (QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kVideoExporting) != 0;
    s.burnInProgress = pane.burning;
    s.transferButtonEnabled = pane.transferEnabled;
    // Any value but 0 means the lock is on, and so does a setting that was never stored, since the
    // default is 1.
    s.parentalLockOn = UserDefaults::standardUserDefaults().integerValue(kViewRestrictedVideos, 1) != 0;
    return s;
}

// Repaints the given items in the pane. Pass true for stateChanged when the status line's counts
// may have moved; a new rating does not move them.
void QVContextMenuHandler::redrawItems(const QList<ItemPtr>& items, bool stateChanged)
{
    if (QVShownItemsModel* shown = QVShownItemsModel::under(&mContentHandler.shownItemsAsTheyStand()))
        shown->itemsChanged(items);
    if (stateChanged) // the status line counts the downloads and the new items
        mContentHandler.showStatusWithTheString({});
}

// Rows without an item are dropped, so the result can be shorter than the list of rows: rows 2, 5
// and 9 with nothing at 5 give two items. Do not use a position in one list as an index into the
// other.
QList<QVContextMenuHandler::ItemPtr> QVContextMenuHandler::itemsAtRows(const QList<int>& rows) const
{
    const QAbstractItemModel& shown = mContentHandler.shownItemsAsTheyStand();
    QList<ItemPtr> items;
    items.reserve(rows.size());
    for (const int row : rows) {
        if (ItemPtr item = QVShownItemsModel::itemAtRow(shown, row))
            items.append(std::move(item));
    }
    return items;
}

QList<QVContextMenuHandler::ItemPtr> QVContextMenuHandler::fullSelection() const
{
    return itemsAtRows(selectedRows());
}

QList<int> QVContextMenuHandler::selectedRows() const
{
    // Without a selection function the selection is empty.
    return mSelectedRows ? mSelectedRows() : QList<int>();
}

void QVContextMenuHandler::replaceCurrentItemsWithDownloadedSelection()
{
    // The selection's downloaded items: the commands on files act on those alone.
    QList<ItemPtr> downloaded = fullSelection();
    // Removal keeps the order, so the first entry stays the first downloaded item of the
    // selection.
    downloaded.removeIf([](const ItemPtr& item) { return !QVMediaItem::isDownloadedState(item->state()); });
    mItemsSelected = std::move(downloaded);
}

// Picks the item for the commands that reveal or open a single one. Of a restricted item, one
// whose file is gone and an ordinary one, it returns the third; null when none fits.
QVContextMenuHandler::ItemPtr QVContextMenuHandler::firstUsableCurrentItem() const
{
    const auto found = std::find_if(mItemsSelected.cbegin(), mItemsSelected.cend(),
        [](const ItemPtr& item) { return isValidItem(item) && !item->isRestricted(); });
    return found == mItemsSelected.cend() ? nullptr : *found;
}

// Compares the selected items to decide how the two pairs of mark entries appear. It needs the
// context menu and at least one item.
void QVContextMenuHandler::adjustMarkItems()
{
    const ItemPtr first = mItemsSelected.first();
    // Items that are not valid do not count; the first one is compared with whatever it is.
    const auto alike = [this, &first](auto property) {
        return std::all_of(mItemsSelected.cbegin() + 1, mItemsSelected.cend(),
            [&](const ItemPtr& item) { return !isValidItem(item) || property(item) == property(first); });
    };
    // With a single item there is nothing to compare and the answer is true. Two viewed items
    // around one whose file is missing are also alike.
    const bool statesAlike = alike([](const ItemPtr& item) { return item->state(); });
    const bool restrictionAlike = alike([](const ItemPtr& item) { return item->isRestricted(); });
    // Any state other than viewed counts as new for this pair.
    Menu::adjustMarkPair(*mContextualMenu, Menu::kMarkAsNewKey, Menu::kMarkAsNotNewKey, Command::MarkAsNew, statesAlike,
        first->state() != QVMediaItem::kViewed);
    Menu::adjustMarkPair(*mContextualMenu, Menu::kMarkAsRestrictedKey, Menu::kMarkAsNotRestrictedKey,
        Command::MarkAsRestricted, restrictionAlike, first->isRestricted());
}

// Carries a verdict over to the rating and collection entries of both menus; an unset field
// changes nothing.
void QVContextMenuHandler::applySideEffects(const QVItemCommandValidator::Verdict& verdict)
{
    if (verdict.ratingItemsEnabled)
        setEntryEnabledInBothMenus(Menu::kRatingKey, *verdict.ratingItemsEnabled);
    if (verdict.addToCollectionEnabled)
        setEntryEnabledInBothMenus(Menu::kAddToCollectionKey, *verdict.addToCollectionEnabled);
    // Comes last so that it wins: an entry enabled just above goes off again when there is no
    // collection to fill it with.
    if (verdict.rebuildCollections && !rebuildCollectionMenus())
        setEntryEnabledInBothMenus(Menu::kAddToCollectionKey, false);
}

// Refills the collection submenus and returns true when at least one of them got entries.
bool QVContextMenuHandler::rebuildCollectionMenus()
{
    const std::shared_ptr<QVAggregateController> registry = this->registry();
    if (!registry)
        return false;
    QVariantList all;
    registry->getAggregateListWithInfo(all);
    const QVContentPane::AggregatePtr shown = mContentHandler.getAggregate();
    const QVContentPaneState pane = mContentHandler.state();
    // With no collection shown, an empty key is passed as the current one.
    const QVariantList offered
        = Menu::collectionsToOffer(all, shown ? shown->aggregateKey() : QString(), pane.categoryType, pane.burning);
    bool made = false;
    for (QMenu* menu : { mFileMenu.data(), mContextualMenu.data() }) {
        // Either menu may be absent: the File menu until it is installed, the context menu until
        // it is first asked for.
        QAction* entry = menu ? Menu::entryNamed(*menu, Menu::kAddToCollectionKey) : nullptr;
        if (!entry || !entry->menu() || !Menu::fillCollectionMenu(*entry->menu(), offered))
            continue;
        entry->setEnabled(true);
        made = true;
    }
    return made;
}

void QVContextMenuHandler::setEntryEnabledInBothMenus(const QString& key, bool enabled)
{
    for (QMenu* menu : { mFileMenu.data(), mContextualMenu.data() }) {
        if (QAction* entry = menu ? Menu::entryNamed(*menu, key) : nullptr)
            entry->setEnabled(enabled);
    }
}

// ---- the commands ----

void QVContextMenuHandler::applyRating(int rating)
{
    // Works on the full selection and not on mItemsSelected, so valid items that are not
    // downloaded yet are rated too.
    QList<ItemPtr> changed;
    for (const ItemPtr& item : fullSelection()) {
        // Items that already have the rating are left out: giving 3 to items rated 3, 5 and 0
        // changes two.
        if (!isValidItem(item) || static_cast<int>(item->rating()) == rating)
            continue;
        item->setRating(rating);
        changed << item;
    }
    // Counted once for the whole batch, and not at all when nothing changed.
    if (const std::shared_ptr<QVAggregateController> registry = this->registry(); !changed.isEmpty() && registry)
        registry->incrementAutoSaveCount();
    redrawItems(changed, false);
}

void QVContextMenuHandler::markAsNew(const QString& title)
{
    // One command serves both mark entries, and the title tells which was meant. Text other than
    // the "new" title marks the items as viewed.
    const bool asNew = title.compare(Localization::string(Menu::kMarkAsNewKey), Qt::CaseInsensitive) == 0;
    // The item moves between its downloaded and viewed states itself, and its handler counts the change.
    QList<ItemPtr> changed;
    for (const ItemPtr& item : std::as_const(mItemsSelected)) {
        // The mark methods return whether the item changed, so those already in the wanted state
        // are not collected.
        if (isValidItem(item) && (asNew ? item->markAsUnviewed() : item->markAsViewed()))
            changed << item;
    }
    redrawItems(changed, true);
}

void QVContextMenuHandler::markAsRestricted(const QString& title)
{
    // Any other title lifts the restriction, the direction that may ask for the parental lock.
    const bool restrict = title.compare(Localization::string(Menu::kMarkAsRestrictedKey), Qt::CaseInsensitive) == 0;
    setRestrictedStateItems(restrict, mItemsSelected);
}

// One change of restriction over several items: the videos' files are edited one after the other, each edit
// running without holding the window; the next item's turn comes when the last edit answered.
struct QVContextMenuHandler::RestrictionRun {
    bool restrict = false;
    // A copy of its own, because opening a menu during a file edit replaces mItemsSelected.
    QList<ItemPtr> items;
    // The index of the item to take next, moved on before that item is handled.
    qsizetype next = 0;
    // Read once at the start, so a setting changed halfway does not affect this run.
    bool lockOn = false;
    // Keeps the question to one per run, however many items are lifted.
    bool asked = false;
    // True once at least one flag changed; the end of the run then counts towards the autosave.
    bool changed = false;
};

void QVContextMenuHandler::setRestrictedStateItems(bool restrict, const QList<ItemPtr>& items)
{
    // One change at a time: a second one would edit the same files at once.
    if (!mRestrictionClip || !mParentalLock || mRestrictionRun)
        return;
    mRestrictionRun = std::make_shared<RestrictionRun>();
    mRestrictionRun->restrict = restrict;
    mRestrictionRun->items = items;
    mRestrictionRun->lockOn = UserDefaults::standardUserDefaults().integerValue(kViewRestrictedVideos, 1) != 0;
    changeNextRestriction();
}

// Takes up the run at its next item and needs mRestrictionRun to be set. When restricting a photo
// and two videos, the photo is flagged within the loop, the first video starts an edit and the
// method returns; the edit's answer calls it again for the second video.
void QVContextMenuHandler::changeNextRestriction()
{
    // The run is owned by mRestrictionRun, so this reference must not be used once that has been
    // reset.
    RestrictionRun& run = *mRestrictionRun;
    // Only a video's file has the clip: the flag of anything else changes at once.
    const auto hasClipFile = [](const ItemPtr& item) {
        return item->itemType() == QVMediaItem::kVideoItem && !item->filePath().isEmpty();
    };
    while (run.next < run.items.size()) {
        const ItemPtr item = run.items.at(run.next++);
        if (!isValidItem(item))
            continue;
        // Only lifting asks, at the first valid item and before anything has changed, so a refusal
        // can drop the run with nothing to redraw or save.
        if (!run.restrict && run.lockOn && !run.asked) {
            run.asked = true;
            QString why;
            const QVParentalLock::Answer answer = mParentalLock->authenticate(&why);
            // The person declined, so no alert follows; an unavailable lock is explained below.
            if (answer == QVParentalLock::Answer::Refused) {
                mRestrictionRun.reset();
                return;
            }
            if (answer == QVParentalLock::Answer::Unavailable) {
                mRestrictionRun.reset();
                showError(QStringLiteral("Parental_Lock_Unavailable_Title"), why);
                return;
            }
            // The rights are held only for as long as it takes to lift the first item.
            if (!item->isRestricted() || !hasClipFile(item)) {
                // Reads the flag before the next line clears it; afterwards the change could no
                // longer be seen.
                run.changed = run.changed || item->isRestricted();
                item->setIsRestricted(false);
                mParentalLock->deauthenticate();
                continue;
            }
            // The rights are given back before the run goes on, because restrictionChanged may
            // start the next edit. Holding a bare this is enough: changeRestriction calls back
            // only while the handler exists.
            changeRestriction(item, false, [this](bool changed) {
                mParentalLock->deauthenticate();
                restrictionChanged(changed);
            });
            return;
        }
        // An item already in the wanted state needs no edit of its file.
        if (item->isRestricted() == run.restrict)
            continue;
        if (!hasClipFile(item)) {
            item->setIsRestricted(run.restrict);
            run.changed = true;
            continue;
        }
        changeRestriction(item, run.restrict, [this](bool changed) { restrictionChanged(changed); });
        // The loop must stop here: the callback continues the run, or ends it and frees what run
        // refers to.
        return;
    }
    endRestrictionRun();
}

// A failed edit ends the run and keeps what was done. If the third of five videos fails, the first
// two stay changed and the last two are not touched.
void QVContextMenuHandler::restrictionChanged(bool changed)
{
    if (!changed) {
        endRestrictionRun();
        return;
    }
    mRestrictionRun->changed = true;
    changeNextRestriction();
}

void QVContextMenuHandler::endRestrictionRun()
{
    // Clears the member first, which allows a new change to start, while the local pointer keeps
    // the items for the lines below.
    const std::shared_ptr<RestrictionRun> run = std::exchange(mRestrictionRun, nullptr);
    redrawItems(run->items, true);
    if (const std::shared_ptr<QVAggregateController> registry = this->registry(); run->changed && registry)
        registry->incrementAutoSaveCount();
}

// Edits one video's file and then reports through `then`. The flag is set before `then` runs, so
// the next step sees the item's new state.
void QVContextMenuHandler::changeRestriction(const ItemPtr& item, bool restrict, std::function<void(bool)> then)
{
    // A video's file carries the clip while it is restricted; the flag changes only once the file did.
    const QString path = item->filePath();
    QPointer<QVContextMenuHandler> self(this);
    QVRestrictionClip::Done done
        = [self, item, restrict, then = std::move(then)](const QVRestrictionClip::Result& result) {
              // The flag follows the file even when the handler went meanwhile.
              if (result.ok)
                  item->setIsRestricted(restrict);
              // With the handler gone there is no run to continue and nobody to show an alert, so
              // `then` is dropped.
              if (!self)
                  return;
              if (!result.ok) {
                  self->showError(QStringLiteral("Restriction_Failed_Title"), result.errorText);
                  then(false);
                  return;
              }
              // The edit can change the length of the movie, so the shown play time is brought up
              // to date before the run moves on.
              self->readPlayTime(item, result.duration);
              then(true);
          };
    if (restrict)
        mRestrictionClip->addClipToMovie(path, QVRestrictionClip::kClipName, std::move(done));
    else
        mRestrictionClip->deleteClipFromMovie(path, QVRestrictionClip::kClipName, std::move(done));
}

// Uses the duration the edit reported. When there is none, or it gives no text, the item is asked
// to find the time from its movie.
void QVContextMenuHandler::readPlayTime(const ItemPtr& item, const std::optional<double>& duration)
{
    auto* video = dynamic_cast<QVVideoItem*>(item.get());
    if (!video)
        return;
    if (const std::optional<QString> text
        = duration ? QVVideoItem::playTimeStringForDuration(*duration) : std::optional<QString>()) {
        video->setPlayTime(*text);
        return;
    }
    QPointer<QVContextMenuHandler> self(this);
    // This answer may arrive after the run's final redraw, so the item is redrawn here. A play
    // time set directly above is covered by that final redraw.
    video->setPlayTimeForMovie([self, item] {
        if (self)
            self->redrawItems({ item }, true);
    });
}

void QVContextMenuHandler::mailLinkToSelectedItem()
{
    // Invalid items add no link; when none is left the command ends without an alert.
    const QString links = QVMailLink::previewLinkText(mItemsSelected, &isValid);
    if (links.isEmpty())
        return;
    const QString address
        = UserDefaults::standardUserDefaults().stringValue(kProductWebAddressKey, kDefaultProductWebAddress);
    const QUrl mailto = QVMailLink::mailtoUrl(QVMailLink::kSubject, QVMailLink::mailBody(links, address));
    // The encoded form is measured because escapes lengthen it: a line break counts as the three
    // bytes %0A.
    if (mailto.toEncoded().size() > QVMailLink::kMaxMailtoLength) {
        // Too long for one address: the links go to the clipboard instead, and the user is told so.
        QGuiApplication::clipboard()->setText(links);
        showError(QStringLiteral("Mail_Too_Long_Title"), Localization::string(QStringLiteral("Mail_Too_Long_Msg")));
        return;
    }
    if (!mSystemCalls.openUrl(mailto))
        showError(kCommandFailedTitle, Localization::string(QStringLiteral("No_Mail_Program_Msg")));
}

void QVContextMenuHandler::copyHyperlink()
{
    // One link to a line. With no links the clipboard keeps what it held.
    const QString links = QVMailLink::previewLinkText(mItemsSelected, &isValid, QStringLiteral("\n"));
    if (!links.isEmpty())
        QGuiApplication::clipboard()->setText(links);
}

void QVContextMenuHandler::showInFinder()
{
    // No usable item is no failure; the alert below is for a file that could not be revealed.
    const ItemPtr item = firstUsableCurrentItem();
    if (item && !QVFileReveal::revealFile(item->filePath(), mSystemCalls))
        showError(kCommandFailedTitle, Localization::string(QStringLiteral("Reveal_Failed_Msg")));
}

void QVContextMenuHandler::openWithDefaultApplication()
{
    const ItemPtr item = firstUsableCurrentItem();
    if (!item)
        return;
    // Checked just before opening, on the file as it is on disk at that moment.
    if (!isMediaFile(item->filePath())) {
        showError(kCommandFailedTitle, Localization::string(QStringLiteral("Open_Not_Media_Msg")));
        return;
    }
    const QUrl file = QUrl::fromLocalFile(item->filePath());
    if (!mSystemCalls.openUrl(file))
        showError(kCommandFailedTitle, QVDesktopOpen::failureText(file));
}

void QVContextMenuHandler::openLinkInSite()
{
    const ItemPtr item = firstUsableCurrentItem();
    if (!item)
        return;
    // The address comes from the site: only a web page may be opened, never another kind of handler.
    const QUrl page(QVItemPage::pageAddress(item->previewURL()), QUrl::StrictMode);
    // StrictMode leaves a malformed address invalid and does not try to correct it.
    if (!QVWebAddress::isWebPage(page)) {
        showError(kCommandFailedTitle, Localization::string(QStringLiteral("Item_Page_Invalid_Msg")));
        return;
    }
    if (!mSystemCalls.openUrl(page))
        showError(kCommandFailedTitle, QVDesktopOpen::failureText(page));
}

void QVContextMenuHandler::setAsWallPaper()
{
    const auto found = std::find_if(mItemsSelected.cbegin(), mItemsSelected.cend(), &isValid);
    if (found == mItemsSelected.cend())
        return;
    // The result may come after the handler is gone. A failure is logged in either case, but the
    // alert needs the handler.
    QPointer<QVContextMenuHandler> self(this);
    QVDesktopPicture::SetDesktopPicture(
        (*found)->filePath(), 0, mSystemCalls, mDesktopName(), [self](const QVDesktopPicture::Result& result) {
            if (result.code == QVDesktopPicture::kNoError)
                return;
            qWarning("%s %s", qPrintable(kDesktopPictureFailedLog), qPrintable(result.errorText));
            if (self)
                self->showError(QStringLiteral("Desktop_Picture_Failed_Title"), result.errorText);
        });
}

void QVContextMenuHandler::addToSelectedCollection(const QString& collectionKey)
{
    const QVContentPane::AggregatePtr shown = mContentHandler.getAggregate();
    const std::shared_ptr<QVAggregateController> registry = this->registry();
    if (!registry || !shown || collectionKey.isEmpty())
        return;
    // The list starts with the key of the collection the items come from, followed by the item
    // IDs: with two valid items it has three entries.
    QStringList dragged { shown->aggregateKey() };
    for (const ItemPtr& item : std::as_const(mItemsSelected)) {
        if (isValidItem(item))
            dragged.append(item->itemID());
    }
    registry->addItemsToAggregateWithKey(dragged, collectionKey);
}

void QVContextMenuHandler::showInfo()
{
    // Gives the item list the keyboard focus first, if it is visible and does not have it.
    if (QWidget* list = mWindows.list ? mWindows.list() : nullptr;
        list && list->window() && !list->hasFocus() && list->isVisible())
        list->setFocus();
    const QList<int> selected = selectedRows();
    if (selected.isEmpty() || !mInfoHook)
        return;
    const QAbstractItemModel& shown = mContentHandler.shownItemsAsTheyStand();
    // The hook gets all shown rows, with the first selected row as an index into them. Rows
    // without an item therefore stay in the list: dropping row 1 would make row 4 point at the
    // wrong item. This is why itemsAtRows is not used.
    QList<ItemPtr> items;
    items.reserve(shown.rowCount());
    for (int row = 0; row < shown.rowCount(); ++row)
        items.append(QVShownItemsModel::itemAtRow(shown, row));
    mInfoHook(items, selected.first());
}

// ---- alerts ----

QWidget* QVContextMenuHandler::alertParent() const
{
    QWidget* main = mWindows.main ? mWindows.main() : nullptr;
    // A hidden main window is not used as parent; the alert then stands on its own.
    return main && main->isVisible() ? main : nullptr;
}

// Takes the title as a localization key but the message as finished text, so callers localize the
// message themselves.
void QVContextMenuHandler::showError(const QString& titleKey, const QString& message) const
{
    Alert alert = Alert::fromKeys(titleKey, QString(), { QStringLiteral("OK") });
    alert.key = titleKey;
    // Set after fromKeys, which was given an empty message key.
    alert.message = message;
    AlertPresenter::shared().showAlert(alert, alertParent(), {});
}
