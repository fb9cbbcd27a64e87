#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVItemImageInfo;
class QVItemInfoSection;
class QVMediaItem;
class QVThumbnailImageReceiver;

// Posted after OK wrote the descriptions back into the items; object the window, no user info. The content
// pane redraws its descriptions on it.
inline const QString kItemsDescriptionChangedNotification = QStringLiteral("QVItemsDescriptionChangedNotification");

// The modal item-info window: title, thumbnail, preview link, licence, folder, size, download date, category
// and two facts that depend on the item's type, and an editable description. Previous and Next walk the item
// list inside the same modal loop; OK writes every description back into its item, Cancel drops the edits.
// Three sections (General, Where, Description) open and close, their states kept in the user defaults.
// Main thread only.
class QVItemInfoController : public QDialog {
    Q_OBJECT

public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;
    using UrlOpener = std::function<void(const QUrl&)>;

    inline static const QString kGeneralSectionState = QStringLiteral("GeneralSectionState");
    inline static const QString kWhereSectionState = QStringLiteral("WhereSectionState");
    inline static const QString kDescriptionSectionState = QStringLiteral("DescriptionSectionState");
    inline static const QString kLicencesPage = QStringLiteral("https://creativecommons.org/licenses/");
    inline static const QString kNotAvailable = QStringLiteral("Not Available");

    explicit QVItemInfoController(QWidget* parent = nullptr);
    ~QVItemInfoController() override;

    // The Show Info command: one window per parent, made on first use and reused; the item list is walked by
    // Previous and Next and `currentItem` (else the list's first item) is shown first. Returns when the user
    // pressed OK or Cancel. An empty list shows nothing; while the window is open a second call does nothing.
    static void showForItems(const QList<ItemPtr>& itemList, QWidget* parent, const ItemPtr& currentItem = {});

    void setCurrentItem(const ItemPtr& item) { mCurrentItem = item; }
    ItemPtr currentItem() const { return mCurrentItem; }
    void setItemList(const QList<ItemPtr>& items) { mItemList = items; }
    QList<ItemPtr> itemList() const { return mItemList; }
    void setDescriptionList(const QStringList& descriptions) { mDescriptionList = descriptions; }
    QStringList descriptionList() const { return mDescriptionList; }

    // Fills the window for the current item. With `modal` it first takes every item's description and then runs
    // the window modally; without it only refills (navigation).
    void loadItemInfoAndMakeWindowModal(bool modal);
    // Tests open the window (returning at once) instead of running a nested event loop.
    void setRunsModalLoop(bool runs) { mRunsModalLoop = runs; }
    // Where the preview and licence links go (the browser); only http and https addresses are handed on.
    void setUrlOpener(UrlOpener opener) { mUrlOpener = std::move(opener); }

    // "500 bytes", "1 KB", "4 MB", "3 GB" (1,024-based, truncated); empty for 0 bytes.
    static QString sizeTextForBytes(qint64 bytes);
    // The date in the short date and time styles; a single space for no date.
    static QString systemFormatForDate(const QDateTime& date);

public Q_SLOTS:
    void previousItemInfo();
    void nextItemInfo();
    void okItemInfo();
    void cancelItemInfo();
    void showPreview();
    void toggleGeneralSection();
    void toggleWhereSection();
    void toggleDescSection();
    // The item's fetched thumbnail arrived (main thread); only the shown item's counts.
    void didReceiveThumbnailImageForItem(const ItemPtr& item);

protected:
    // Escape and the window's close button are Cancel.
    void reject() override;

private:
    void buildWindow();
    void setUpSections();
    void saveSections() const;
    void fillWindow();
    void fillLicence();
    void fillFolderAndSize();
    void fillTypeRows();
    void showDescription();
    void storeEditedDescription();
    void moveBy(int step);
    void openLink(const QUrl& address) const;
    void finish(bool accepted);

    ItemPtr mCurrentItem;
    QList<ItemPtr> mItemList; // a copy taken at Show Info: items arriving meanwhile never shift the entries
    QStringList mDescriptionList;
    QPlainTextEdit* mItemDescriptionField = nullptr;
    QVItemImageInfo* mItemImageView = nullptr;
    QLabel* mItemTitleField = nullptr;
    QLabel* mItemDownloadDateField = nullptr;
    QLabel* mItemInfoFirstField = nullptr;
    QLabel* mItemInfoFirstTitle = nullptr;
    QLabel* mItemInfoSecondField = nullptr;
    QLabel* mItemInfoSecondTitle = nullptr;
    QLabel* mItemLocationField = nullptr;
    QLabel* mItemSizeField = nullptr;
    QPushButton* mItemURLField = nullptr;
    QPushButton* mPreviousItemButton = nullptr;
    QPushButton* mNextItemButton = nullptr;
    bool mUpdate = false; // the description was edited once; never reset
    QLabel* mItemLicenseField = nullptr;
    QVItemInfoSection* mWhereBaseView = nullptr;
    QVItemInfoSection* mDescBaseView = nullptr;
    QVItemInfoSection* mGeneralBaseView = nullptr;
    QLabel* mItemInfoThirdTitle = nullptr;
    QLabel* mCategoryField = nullptr;

    bool mFilling = false; // the window itself is setting the description text
    bool mRunsModalLoop = true;
    UrlOpener mUrlOpener;
    std::shared_ptr<QVThumbnailImageReceiver> mThumbnailReceiver;
};
