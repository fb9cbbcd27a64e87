#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QPushButton;
class QVContentPaneController;
class QVAggregate;
class QVMediaItem;
class QVSlideshowHandler;
class QVTransferService;

// The commands the content pane carries out on its shown items: playing or previewing one, deleting the
// selection, making a slideshow of the selected photos, transferring downloaded items to the library programs,
// and a smart folder's Download Now and Cancel; the Create Slideshow and transfer buttons follow the selection.
// A command whose part of the program is missing (no previewer, no transfer) does nothing and its menu item and
// button stay disabled. Main thread only.
class QVContentItemCommands : public QObject {
    Q_OBJECT

public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;
    enum class Command { TransferCollection, TransferSelection, CreateSlideShow, SelectNone };

    explicit QVContentItemCommands(QVContentPaneController& pane);

    QPushButton* createSlideshowButton() const { return mCreateSlideshowButton; }
    QPushButton* transferButton() const { return mTransferButton; }
    // The web preview of an item not downloaded; without one nothing previews.
    void setPreviewHook(std::function<void(const ItemPtr&)> hook) { mPreviewHook = std::move(hook); }
    void setTransferService(QVTransferService* service) { mTransferService = service; }
    // The Control menu's Play/Pause item, retitled as playback starts and stops; and how playback is toggled.
    void setPlayMenuItem(QAction* item) { mPlayMenuItem = item; }
    void setTogglePlay(std::function<void()> toggle) { mTogglePlay = std::move(toggle); }

    // ---- playing ----
    void playMovie(const ItemPtr& item);
    void playSelectedItemAtIndex(int index);
    void playOrPreviewSelectedItem();
    void playItemFromMenu();
    void showPreviewForItem(const ItemPtr& item);
    // Playback took the item view's place (true) or gave it back: the Control menu's item reads Pause or Play.
    void playbackShownInWindow(bool shown) { setPlayTitle(shown ? QStringLiteral("Pause") : QStringLiteral("Play")); }
    bool canPreview() const { return static_cast<bool>(mPreviewHook); }

    // ---- deleting ----
    void deleteSelectedItems();
    void deleteItemsInSet(const QList<int>& indexes);
    void handleUpdatesAfterItemsDeletion();

    // ---- transfer ----
    static int transferTypeForCategory(int category);
    bool requiredApplicationsAvailableWhileTransferring();
    void transferCollection();
    void placeMediasInITunes();
    // The items at the indexes (into the shown items) that are downloaded and of the item type.
    QList<ItemPtr> getArrayFromSelectedIndexes(const QList<int>& indexes, int itemType) const;
    bool areAnyItemDownloaded() const;

    // ---- slideshows and the smart-folder strip ----
    void createSlideShow();
    // The pane's slideshow editor, made on first use (it also makes the slideshows of finished smart folders).
    QVSlideshowHandler& slideshowEditor();
    void downloadNow();
    void cancelDownload();

    // ---- buttons and menus ----
    // A collection was shown: only a library with items shows the buttons, disabled until the selection says
    // (Create Slideshow for photos only); the transfer button names where the library's kind goes.
    void showButtonsForCollection(const std::shared_ptr<QVAggregate>& shown, int shownCount);
    void enableOrDisableButtons(bool enable);
    void handleTheButtonsBasedOnSelectedItems();
    bool isTransferButtonEnabled() const;
    bool validateMenuItem(Command command) const;

private:
    QList<ItemPtr> selectedDownloadedItems(int itemType) const;
    QWidget* window() const;
    void showSheet(const QString& titleKey, const QString& messageKey) const;
    void setPlayTitle(const QString& key);

    QVContentPaneController& mPane;
    QPushButton* mCreateSlideshowButton = nullptr;
    QPushButton* mTransferButton = nullptr;
    std::function<void(const ItemPtr&)> mPreviewHook;
    QVTransferService* mTransferService = nullptr;
    QPointer<QAction> mPlayMenuItem;
    std::function<void()> mTogglePlay;
};
