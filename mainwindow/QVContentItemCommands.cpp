/*
 * Carries out the commands on the shown items: play, preview, delete, transfer, slideshow and
 * smart-folder download, with the two buttons and menu checks that belong to them. The pane holds
 * the collection, the view and the selection, which are read when a command runs. Transfer and
 * slideshow take the selected rows in a list view, or else the grid's selection, and keep only
 * downloaded items. Playback, preview and transfer leave through a hook or service that may be
 * absent, and then nothing happens. showButtonsForCollection shows the buttons disabled, the
 * selection enables them later, and the menu checks read that state.
 */
#include "mainwindow/QVContentItemCommands.h"

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAppStatus.h"
#include "core/QVImageStore.h"
#include "core/QVMediaItem.h"
#include "core/QVSmartAggregate.h"
#include "mainwindow/QVBurnStrip.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVLiveFilterProxy.h"
#include "mainwindow/QVTransferService.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "slideshow/QVSlideshowHandler.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace {

const QString kViewRestrictedVideos = QStringLiteral("ViewRestrictedVideos");

// A viewed item counts as downloaded too. Null gives false, so results of itemAtIndex can be
// passed in untested. Only the recorded state is read; whether the file is still on disk is a
// matter for fileExists.
bool isDownloaded(const QVContentItemCommands::ItemPtr& item)
{
    return item && (item->state() == QVMediaItem::kDownloaded || item->state() == QVMediaItem::kViewed);
}

// Looks at the disk, since an item can keep its downloaded state after its file was removed. A
// folder at that path does not count.
bool fileExists(const QVContentItemCommands::ItemPtr& item)
{
    return item && !item->filePath().isEmpty() && QFileInfo(item->filePath()).isFile();
}

bool listKindOfView(int viewType)
{
    return viewType == QVViewType::kListView || viewType == QVViewType::kListAndCoverFlowView;
}

} // namespace

QVContentItemCommands::QVContentItemCommands(QVContentPaneController& pane)
    : QObject(&pane)
    , mPane(pane)
{
    mCreateSlideshowButton = new QPushButton(Localization::string(QStringLiteral("Create_Slideshow_Button_Title")));
    mCreateSlideshowButton->setObjectName(QStringLiteral("CreateSlideshowButton"));
    mTransferButton = new QPushButton(Localization::string(QStringLiteral("Transfer_Button_Title")));
    mTransferButton->setObjectName(QStringLiteral("TransferButton"));
    for (QPushButton* button : { mCreateSlideshowButton, mTransferButton }) {
        button->hide(); // until a library is shown
        button->setEnabled(false);
        button->setFocusPolicy(Qt::TabFocus); // a click leaves the keyboard with the items
    }
    connect(mCreateSlideshowButton, &QPushButton::clicked, this, [this] { createSlideShow(); });
    connect(mTransferButton, &QPushButton::clicked, this, [this] { placeMediasInITunes(); });
}

QWidget* QVContentItemCommands::window() const
{
    return mPane.getMainWindow();
}

void QVContentItemCommands::showSheet(const QString& titleKey, const QString& messageKey) const
{
    AlertPresenter::shared().showAlert(Alert::fromKeys(titleKey, messageKey, { QStringLiteral("OK") }), window(), {});
}

void QVContentItemCommands::setPlayTitle(const QString& key)
{
    if (mPlayMenuItem)
        mPlayMenuItem->setText(Localization::string(key));
}

// ---- playing ----

void QVContentItemCommands::playMovie(const ItemPtr& item)
{
    if (!item)
        return;
    const std::shared_ptr<QVAggregateController> registry = mPane.registry();
    const int shownType = mPane.aggregateTypeShown();
    // Comes before the file check, so an item that is also in the trash gets an explanation
    // instead of silence. The trash itself is left out here and falls to the silent return below.
    if (registry && shownType != QVAggregate::kTrashAggregate && registry->isItemPresentInTrash(item)) {
        showSheet(QStringLiteral("Item_In_Trash_Title"), QStringLiteral("Item_In_Trash_Msg"));
        return;
    }
    // Items shown in the burn collection or the trash do not play, and a missing file ends the
    // call without a message.
    if (shownType == QVAggregate::kBurnAggregate || shownType == QVAggregate::kTrashAggregate || !fileExists(item))
        return;
    // Parental control: 1 (and any value but 0) keeps restricted items from playing.
    if (item->isRestricted() && UserDefaults::standardUserDefaults().integerValue(kViewRestrictedVideos) != 0) {
        showSheet(QStringLiteral("Restricted_Video_Title"), QStringLiteral("Restricted_Video_Msg"));
        return;
    }
    if (!mPane.playHook())
        return;
    mPane.savePropertiesForLastSelectedItem();
    mPane.playHook()(item, mPane.itemArray());
}

// A downloaded item of either kind plays. One not yet downloaded is previewed only if it is a
// video and the network is up; a photo in that state does nothing.
void QVContentItemCommands::playSelectedItemAtIndex(int index)
{
    const ItemPtr item = mPane.itemAtIndex(index);
    if (isDownloaded(item))
        playMovie(item);
    else if (item && item->itemType() == QVMediaItem::kVideoItem
        && QVNetworkMonitor::networkMonitor().isNetworkActive())
        showPreviewForItem(item);
}

// Works from the first selected row of the list alone; the grid's selection is not read. Unlike
// playSelectedItemAtIndex, it does not ask for the network before a preview.
void QVContentItemCommands::playOrPreviewSelectedItem()
{
    const QList<int> rows = mPane.listView()->selectedRows();
    const ItemPtr item = rows.isEmpty() ? nullptr : mPane.itemAtIndex(rows.first());
    if (isDownloaded(item))
        playMovie(item);
    else if (item && item->itemType() == QVMediaItem::kVideoItem)
        showPreviewForItem(item);
}

void QVContentItemCommands::playItemFromMenu()
{
    if ((QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying) != 0) {
        // The menu title itself serves as the state: a title equal to the localised "Pause"
        // becomes "Play", and any other becomes "Pause". Code that sets the title some other way
        // would upset this toggle.
        if (mPlayMenuItem)
            setPlayTitle(mPlayMenuItem->text() == Localization::string(QStringLiteral("Pause"))
                    ? QStringLiteral("Play")
                    : QStringLiteral("Pause"));
        if (mTogglePlay)
            mTogglePlay();
        return;
    }
    setPlayTitle(QStringLiteral("Pause"));
    const QList<int> downloaded = mPane.getDownloadedSelectedItemIndices();
    // With several items selected, only the first downloaded one starts; playMovie may still turn
    // it down.
    if (!downloaded.isEmpty())
        playMovie(mPane.itemAtIndex(downloaded.first()));
}

void QVContentItemCommands::showPreviewForItem(const ItemPtr& item)
{
    if (item && mPreviewHook)
        mPreviewHook(item);
}

// ---- deleting ----

void QVContentItemCommands::deleteSelectedItems()
{
    if (mPane.getSelectedItemIndices().isEmpty())
        return;
    // The shown view's own rule picks what goes: downloaded items, or in the favourites the ones not yet
    // downloaded. A running download is never taken.
    if (mPane.viewType() == QVViewType::kThumbnailView)
        mPane.thumbnailGrid()->deleteSelectedItems();
    else
        mPane.listView()->deleteSelectedItems();
    // The view's rule may have spared some or all of the selection, so this works from what is
    // left in the pane and not from what was selected.
    handleUpdatesAfterItemsDeletion();
}

// The indexes are positions in the list as shown, which under a live filter or another sort order
// differ from positions in the collection; the two branches below translate them.
void QVContentItemCommands::deleteItemsInSet(const QList<int>& indexes)
{
    const QVContentPane::AggregatePtr aggregate = mPane.getAggregate();
    if (!aggregate || indexes.isEmpty())
        return;
    if (aggregate->aggregateType() == QVAggregate::kBurnAggregate && mPane.burnStrip().isBurning())
        return; // the burn holds these items
    QList<int> sorted = indexes;
    // std::unique drops only neighbouring equals, so the sort must come first: {4, 1, 4} becomes
    // {1, 4, 4} and then {1, 4}. No position is thus handed on twice.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (mPane.itemListMode() == QVContentPaneController::kLiveFilter) {
        // The indexes are the filtered list's.
        mPane.liveFilter().deleteIndexes(sorted, *aggregate);
    } else {
        // The rows' items, wherever the list's order (or the search page) has them.
        aggregate->deleteItemsWithIndexes(mPane.liveFilter().collectionIndexesForIndexes(sorted, *aggregate));
    }
    // After the removal the old positions would point at other items, so both selections go before
    // the list is refreshed.
    mPane.thumbnailGrid()->clearSelection();
    mPane.listView()->clearSelection();
    mPane.refreshShownItems();
}

void QVContentItemCommands::handleUpdatesAfterItemsDeletion()
{
    // While items remain, the buttons are left as they are here; the selection decides about them.
    if (mPane.itemCount() == 0)
        enableOrDisableButtons(false);
    mPane.reloadViews();
}

// ---- transfer ----

int QVContentItemCommands::transferTypeForCategory(int category)
{
    // Every category but photos maps to the music library, the mixed one too. Both callers here
    // run requiredApplicationsAvailableWhileTransferring first, which refuses a mixed collection.
    return category == QVAggregate::kPhotoCategory ? QVTransferService::kToPhotoLibrary
                                                   : QVTransferService::kToMusicLibrary;
}

// Answers whether a transfer can go ahead and tells the person if an application is lacking. A
// mixed category or an absent service gives false without an alert, so callers simply return on
// false.
bool QVContentItemCommands::requiredApplicationsAvailableWhileTransferring()
{
    const int category
        = mPane.getAggregate() ? mPane.getAggregate()->aggregateCategoryType() : mPane.aggregateCategoryType();
    if (category == QVAggregate::kMixedCategory || mTransferService == nullptr)
        return false;
    const auto usable = [this](const char* key) {
        return mTransferService->verifyVersionOfApp(Localization::string(QString::fromLatin1(key)))
            == QVTransferService::kAppUsable;
    };
    const bool photos = category == QVAggregate::kPhotoCategory;
    // A photo collection needs one usable application, any other needs two, and the second of
    // those is checked only if the first is usable.
    if (photos ? usable("iPhoto") : (usable("iTunes") && usable("QuickTime Player")))
        return true;
    AlertPresenter::shared().showAlert(
        Alert::fromKeys(QStringLiteral("TRANSFER_NOT_POSSIBLE"),
            photos ? QStringLiteral("REQ_IPHOTO_VERSION") : QStringLiteral("REQ_ITUNES_QT_VERSION"),
            { QStringLiteral("OK") }),
        nullptr, {});
    return false;
}

void QVContentItemCommands::transferCollection()
{
    const QVContentPane::AggregatePtr aggregate = mPane.getAggregate();
    // A true answer also means that mTransferService is set, which the call at the end relies on.
    if (!aggregate || !requiredApplicationsAvailableWhileTransferring())
        return;
    QList<ItemPtr> downloaded;
    for (const ItemPtr& item : aggregate->items()) {
        if (isDownloaded(item))
            downloaded.append(item);
    }
    if (!downloaded.isEmpty())
        mTransferService->tranferMedias(
            downloaded, transferTypeForCategory(aggregate->aggregateCategoryType()), aggregate->aggregateName());
}

// itemType narrows only the grid's selection; list rows are chosen by state alone, whatever their
// kind. Once a list view has selected rows there is no way back to the grid: if none of them is
// downloaded, the result is empty.
QList<QVContentItemCommands::ItemPtr> QVContentItemCommands::selectedDownloadedItems(int itemType) const
{
    const QList<int> rows = mPane.listView()->selectedRows();
    if (listKindOfView(mPane.viewType()) && !rows.isEmpty()) {
        QList<ItemPtr> items;
        for (const int index : rows) {
            if (const ItemPtr item = mPane.itemAtIndex(index); isDownloaded(item))
                items.append(item);
        }
        return items;
    }
    return getArrayFromSelectedIndexes(mPane.views().gridSelection(), itemType);
}

// Sends the selection, where transferCollection sends the whole collection. Despite the name, a
// photo collection goes to the photo library.
void QVContentItemCommands::placeMediasInITunes()
{
    const QVContentPane::AggregatePtr aggregate = mPane.getAggregate();
    if (!aggregate || !requiredApplicationsAvailableWhileTransferring())
        return;
    const int type = transferTypeForCategory(aggregate->aggregateCategoryType());
    const QList<ItemPtr> items = selectedDownloadedItems(
        type == QVTransferService::kToPhotoLibrary ? QVMediaItem::kPhotoItem : QVMediaItem::kVideoItem);
    if (!items.isEmpty())
        mTransferService->tranferMedias(items, type, aggregate->aggregateName());
}

// Keeps the order of the indexes and silently skips null items, items not downloaded and items of
// the other kind. QVBurnStrip::burnCD uses it as well for its grid selection.
QList<QVContentItemCommands::ItemPtr> QVContentItemCommands::getArrayFromSelectedIndexes(
    const QList<int>& indexes, int itemType) const
{
    QList<ItemPtr> items;
    for (const int index : indexes) {
        const ItemPtr item = mPane.itemAtIndex(index);
        if (isDownloaded(item) && item->itemType() == itemType)
            items.append(item);
    }
    return items;
}

// Only a smart folder is really examined. Any other collection, or none at all, gives true, so the
// caller has to test for an empty collection itself.
bool QVContentItemCommands::areAnyItemDownloaded() const
{
    const QVContentPane::AggregatePtr aggregate = mPane.getAggregate();
    if (!aggregate || aggregate->aggregateType() != QVAggregate::kSmartAggregate)
        return true;
    const QList<ItemPtr> items = aggregate->items();
    return std::any_of(items.cbegin(), items.cend(), [](const ItemPtr& item) { return isDownloaded(item); });
}

// ---- slideshows and the smart-folder strip ----

void QVContentItemCommands::createSlideShow()
{
    const QList<ItemPtr> photos = selectedDownloadedItems(QVMediaItem::kPhotoItem);
    // Without photos the call ends before the editor is made or its view replaces the one on show.
    if (photos.isEmpty())
        return;
    mPane.thumbnailGrid()->setFocusOnView(false);
    QVSlideshowHandler& editor = slideshowEditor();
    mPane.carrier()->showView(editor.getMainView());
    // The editor asks for the slideshow; the source list adds and selects its row, which shows it here.
    editor.messageFromContentView(photos);
}

// Makes the editor when there is none yet. validateMenuItem asks the pane's slideshowEditor
// instead and accepts null, so that checking a menu does not create an editor.
QVSlideshowHandler& QVContentItemCommands::slideshowEditor()
{
    return mPane.slideshowEditorMadeIfNeeded();
}

void QVContentItemCommands::downloadNow()
{
    // The cast gives null for no collection as well as for one of another kind, so a single test
    // covers both.
    const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(mPane.getAggregate());
    if (!smart)
        return;
    // The flag is lowered before the redraw so that the redraw sees the new state, and only then
    // does the download start.
    mPane.setSmartFolderWaiting(false);
    mPane.modifyViewDrawingFromToolbarhandlr(false);
    smart->startDownload();
}

void QVContentItemCommands::cancelDownload()
{
    const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(mPane.getAggregate());
    if (!smart)
        return;
    mPane.listView()->clearSelection();
    mPane.thumbnailGrid()->clearSelection();
    // Here the folder is stopped first, then the flag is lowered and the view redrawn, so the
    // redraw finds the download already over.
    smart->cancelSmartFolderDownload();
    mPane.setSmartFolderDownloading(false);
    mPane.modifyViewDrawingFromToolbarhandlr(false);
}

// ---- buttons and menus ----

void QVContentItemCommands::showButtonsForCollection(const std::shared_ptr<QVAggregate>& shown, int shownCount)
{
    // The count is that of the shown items, so a library whose list shows nothing hides both
    // buttons. A video library showing three items gets the transfer button only; a photo library
    // gets both.
    const bool library = shown && shown->aggregateType() == QVAggregate::kDefaultAggregate && shownCount > 0;
    const bool photos = library && shown->aggregateCategoryType() == QVAggregate::kPhotoCategory;
    // Both start disabled because no selection is known to fit the new collection;
    // handleTheButtonsBasedOnSelectedItems turns them on.
    mCreateSlideshowButton->setEnabled(false);
    mTransferButton->setEnabled(false);
    mCreateSlideshowButton->setVisible(photos);
    mTransferButton->setVisible(library);
    if (!library)
        return;
    QVImageStore& images = QVImageStore::imageStore();
    // The store is asked for images at the screen's pixel ratio, so the icons suit a high-density
    // display.
    const qreal ratio = mTransferButton->devicePixelRatioF();
    mTransferButton->setIcon(QPixmap::fromImage(images.imageNamed(
        photos ? QStringLiteral("transferIPhoto_enable.tiff") : QStringLiteral("transferITunes_enable.tiff"), ratio)));
    // In the menus' words for the same command.
    mTransferButton->setToolTip(
        Localization::string(photos ? QStringLiteral("Transfer_Photo_Title") : QStringLiteral("Transfer_Video_Title")));
    if (photos)
        mCreateSlideshowButton->setIcon(
            QPixmap::fromImage(images.imageNamed(QStringLiteral("slideShow_enable.tiff"), ratio)));
}

// Acts only for smart folders, libraries and searches. For other collections even a call with
// false changes nothing, and the buttons keep their last state.
void QVContentItemCommands::enableOrDisableButtons(bool enable)
{
    const int type = mPane.aggregateTypeShown();
    if (type != QVAggregate::kSmartAggregate && type != QVAggregate::kDefaultAggregate
        && type != QVAggregate::kSearchInAggregate)
        return;
    const int category
        = mPane.getAggregate() ? mPane.getAggregate()->aggregateCategoryType() : mPane.aggregateCategoryType();
    mCreateSlideshowButton->setEnabled(enable && category == QVAggregate::kPhotoCategory);
    // Without the transfer there is nothing for its button to do.
    mTransferButton->setEnabled(enable && mTransferService != nullptr);
}

// One usable item is enough to enable the buttons. For list rows it must be both marked as
// downloaded and present on disk, and the search stops at the first such row; in other cases the
// grid applies its own test.
void QVContentItemCommands::handleTheButtonsBasedOnSelectedItems()
{
    bool enable = false;
    const QList<int> rows = mPane.listView()->selectedRows();
    if (listKindOfView(mPane.viewType()) && !rows.isEmpty()) {
        enable = std::any_of(rows.cbegin(), rows.cend(), [this](int row) {
            const ItemPtr item = mPane.itemAtIndex(row);
            return isDownloaded(item) && fileExists(item);
        });
    } else {
        enable = mPane.thumbnailGrid()->enableTheButtonsForDownloadedItems();
    }
    enableOrDisableButtons(enable);
}

// A hidden button counts as enabled, so true does not mean that the button can be pressed.
bool QVContentItemCommands::isTransferButtonEnabled() const
{
    return mTransferButton->isHidden() || mTransferButton->isEnabled();
}

bool QVContentItemCommands::validateMenuItem(Command command) const
{
    const QWidget* main = window();
    // True only if there is a window, which is why the slideshow case can pass main on after
    // testing key.
    const bool key = main != nullptr && main->isActiveWindow();
    const QVContentPane::AggregatePtr aggregate = mPane.getAggregate();
    switch (command) {
    case Command::TransferCollection: {
        // -1 stands for no collection. It must match neither type tested below, since that is what
        // keeps the later calls from going through a null aggregate.
        const int type = aggregate ? aggregate->aggregateType() : -1;
        return key && mTransferService != nullptr
            && (type == QVAggregate::kSmartAggregate || type == QVAggregate::kUserAggregate) && aggregate->count() > 0
            && areAnyItemDownloaded() && aggregate->aggregateCategoryType() != QVAggregate::kMixedCategory;
    }
    case Command::TransferSelection:
        // Relies on the button's state instead of examining the selection again, so the menu is
        // only as current as the last enableOrDisableButtons call.
        return key && mTransferService != nullptr && mTransferButton->isEnabled();
    case Command::CreateSlideShow:
        // The button's enabled state alone would not do, as a hidden button can still be enabled;
        // isVisibleTo also tells whether it is on show within the window.
        return key && aggregate && aggregate->aggregateType() == QVAggregate::kDefaultAggregate
            && aggregate->aggregateCategoryType() == QVAggregate::kPhotoCategory && mCreateSlideshowButton->isEnabled()
            && mCreateSlideshowButton->isVisibleTo(main);
    case Command::SelectNone:
        // Needs no active window, and a selection in the slideshow editor counts too if an editor
        // has been made.
        return !mPane.getSelectedItemIndices().isEmpty()
            || (mPane.slideshowEditor() && !mPane.slideshowEditor()->mediaSelectionIndexArray().isEmpty());
    }
    return false;
}
