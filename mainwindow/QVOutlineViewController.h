#pragma once

#include "core/QVAggregateCreationResponse.h"
#include "export/QVBurnNotifications.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewNode.h"
#include "mainwindow/QVSearchNotifications.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QVAggregateController;
class QVOutlineCommands;
class QVOutlineViewModel;
class QVUserProfileHandler;
class QVSortDescriptor;
class QWidget;
struct QVNotification;

// Posted by the source list at every change of its selection: object the controller, userInfo the selected
// row's aggregate-request dictionary (an account's password included, so it is never logged).
inline const QString kHierarchySelectionChangedNotification = QStringLiteral("QVHierarchySelectionChangedNotification");
// Posted when Tab leaves the source list; no userInfo.
inline const QString kResponderWillChangeNotification = QStringLiteral("QVResponderWillChangeNotification");
// Observed: the user's collections have been loaded (posted by the application controller).
inline const QString kAggregatesDidLoadNotification = QStringLiteral("QVAggregatesDidLoadNotification");
inline const QString kSearchAggIsPresent = QStringLiteral("Search_Agg_Is_Present");
inline const QString kAlbumoraSiteName = QStringLiteral("Albumora");
// Observed, from the content pane: a cancelled burn's collection goes; userInfo {"aggr_key"}.
inline const QString kRemoveBurnAggregateNotification = QStringLiteral("QVRemoveBurnAggregateNotification");
// In the userInfo of a created collection's announcement: YES keeps the selection where it is.
inline const QString kIgnoreSmartFolderSelection = QStringLiteral("ignore_smart_folder_selection");

// The source list on the left of the main window: builds the tree of sites, Downloads and Favourites, saved
// searches and the user's collections from the registry when the user's data has loaded, keeps the order of
// each group, and posts what the selected row shows (kHierarchySelectionChangedNotification). It also renames
// collections in place and makes new user collections from the add button. Main thread only.
//
// Once built, the list follows the rest of the program through notifications (new, renamed and removed
// collections, unviewed counts, downloads, the Trash, burns, the network and the toolbar's unsaved searches).
// Their posters may be on any thread: each one reaches the list on the main thread.
//
// Rows are counted as the view shows them (row 0 the first group header, row 1 the first site). The list
// never has an empty selection once built; group headers and "My_Projects" are never selected.
class QVOutlineViewController : public QObject, public QVAggregateCreationResponse {
    Q_OBJECT

public:
    // Group kinds of the four headers.
    static constexpr int kSiteGroup = 0;
    static constexpr int kSearchResultsGroup = 1;
    static constexpr int kCollectionsGroup = 10;
    static constexpr int kMedleyGroup = 11;
    static constexpr int kMyProjectsKind = 3;

    explicit QVOutlineViewController(QObject* parent = nullptr);
    ~QVOutlineViewController() override;

    // The list and its add and delete buttons; the caller places them (the window owns them then).
    QVOutlineView* outlineView() const { return mOutlineView; }
    QWidget* buttonBar() const { return mButtonBar; }
    QToolButton* addButton() const { return mAddButton; }
    QToolButton* deleteButton() const { return mDeleteButton; }
    QVOutlineViewModel* model() const { return mModel; }
    QVOutlineViewNode* rootNode() const;

    // The registry the tree is built from; by default the program's installed registry.
    void setRegistry(std::shared_ptr<QVAggregateController> registry) { mRegistry = std::move(registry); }
    // The account-profile sheet of the photo-album site: told the accounts when the tree is built, and asked
    // for the default account when that site is selected. Not owned.
    void setUserProfileHandler(QVUserProfileHandler* handler);

    // ---- building the tree ----
    void aggregatesLoaded();
    void createSiteRelatedData(const QVariantList& sites);
    void addSiteNodes(QVOutlineViewNode* group, const QVariantList& sites);
    // The preferences changed which sites are shown or their order: the site rows follow at once. A selected site
    // that stays keeps its selection without being posted again; one that went hands the selection to the first row.
    void siteInformationDidChange(const QVNotification& notification);
    void createDataFromAggregates(const QVariantList& infos);
    // The account listings among the collections, as profiles {"UserName", "UserPassword" when there is one,
    // "aggr_name", "aggr_key"}.
    QList<QVariantMap> accountProfiles(const QVariantList& infos) const;
    void addAgregateWithInfo(const QVariantMap& info);
    QVOutlineViewNode::Ptr createNodeWithInfoParentNode(const QVariantMap& info, QVOutlineViewNode* parent) const;
    void sortUINodes();
    void sortCollectionCategorySubCategory(int groupKind, int type, int category);
    static QVariantList getSiteListArray();
    static void sortAggregatesSortedArray(const QVariantList& sites, QVariantList& sorted);
    // Names in the natural order (QVNaturalCompare), as channels and titles: negative, 0 or positive.
    static int sortNodes(const QVSortDescriptor& first, const QVSortDescriptor& second);
    // The icon of a collection row by type and media category; empty for none.
    static QString iconForCollection(int type, int category, bool trashEmpty);

    // ---- the selection ----
    void onSelectionChanged();
    void outlineViewSelectionDidChange();
    void selectItem(const QVOutlineViewNode* node);
    void selectRow(int row);
    void selectRowForPlay(const QString& key);
    QString getAggregatekey() const;
    QString getSiteId() const;
    // Posts the selected site's selection for a chosen account (nullopt: the site itself).
    void displayDefaultUser(const std::optional<QVariantMap>& details);
    bool isSmartFolderSelectionIgnored() const { return mIsSmartFolderSelectionIgnored; }
    void setSmartFolderSelectionIgnored(bool ignored) { mIsSmartFolderSelectionIgnored = ignored; }

    // ---- renaming and new collections ----
    void editCollection();
    QString renameWithGivenName(QVOutlineViewNode* node, const QString& name);
    // An in-place edit ended with this text.
    void setObjectValue(QVOutlineViewNode* node, const QString& text);
    void createCollection(int category);
    void createNewVideoCollection() { createCollection(0); }
    void createNewPhotoCollection() { createCollection(1); }
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override;
    void responderWillChange();

    // The named group header, nullptr when the tree has none.
    QVOutlineViewNode* groupOfKind(int kind) const;

    // ---- live updates (each the answer to one observed notification) ----
    void addAggregate(const QVNotification& notification);
    void updateCount(const QVNotification& notification);
    void startUpdateProgress(const QVNotification& notification);
    void stopUpdateProgress(const QVNotification& notification);
    void smartFolderRenamed(const QVNotification& notification);
    void burnStarted(const QVNotification& notification);
    void burnCompleted(const QVNotification& notification);
    void removeAgrregate(const QVNotification& notification);
    void trashFull(const QVNotification& notification);
    void itemsAreDeletedFromTrash(const QVNotification& notification);
    void removeDownloadsCollection(const QVNotification& notification);
    void updateNodeForSearch(const QVNotification& notification);
    void changeNetworkElapsedIcon(const QVNotification& notification);
    void smartFolderDownloadCancelled(const QVNotification& notification);
    // The busy mark of a collection's row: the Downloads and Favourites rows for types 8 and 9, else the
    // collections group's; a key without a row changes nothing.
    void setBusyProcessingForAggregateKey(bool busy, int type, const QString& key);
    void changeTrashIconToFull(bool full);
    // Between the start and the end of a burn (or the removal of a cancelled one).
    bool isBurnStarted() const { return mBurnStarted; }

    // The commands on the selected row, its context menus and the drops of dragged items onto rows.
    QVOutlineCommands* commands() const { return mCommands; }
    // The collection row of that key anywhere in the tree; nullptr when there is none.
    QVOutlineViewNode* nodeOfKey(const QString& key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class QVOutlineCommands; // the commands rearrange the tree and its selection as the list does
    std::shared_ptr<QVAggregateController> registry() const;
    QVOutlineViewNode* makeGroup(int kind, const QString& nameKey, int index);
    QVOutlineViewNode* ensureGroup(int kind, const QString& nameKey, int index);
    QVOutlineViewNode* placeCollection(const QVariantMap& info, int type, int category);
    QVOutlineViewNode* placeMedleyNode(const QVariantMap& info, int type);
    void expandWithChildren(const QVOutlineViewNode* node);
    void updateDeleteButton();
    void updateButtonLook(bool windowIsKey);
    void selectSilently(int row);
    void post(const QVariantMap& selection);
    void observeNotifications();
    void aggregatesDidLoad(const QVNotification& notification);
    using Observer = void (QVOutlineViewController::*)(const QVNotification&);
    void observe(const QString& name, Observer observer);
    // Removes the node; the selection stays on its node, or, when it was that node, goes to the row that took
    // its place (the row after when that is a group header). Posts nothing.
    void removeNodeKeepingSelection(const QVOutlineViewNode* node);
    QVOutlineViewNode* collectionsNodeOfKey(const QString& key) const;
    QVOutlineViewNode* medleyNodeOfKey(const QString& key) const;
    void redraw(const QVOutlineViewNode* node);

    QVOutlineViewModel* mModel = nullptr;
    QPointer<QVOutlineView> mOutlineView;
    QPointer<QWidget> mButtonBar;
    QPointer<QToolButton> mAddButton;
    QPointer<QToolButton> mDeleteButton;
    std::shared_ptr<QVAggregateController> mRegistry;
    QVariantList mSiteList;
    bool mIsSmartFolderSelectionIgnored = false;
    bool mDownloadAggregateRemoved = false; // while set, selection changes post nothing
    bool mIsBuilding = false; // the selections made while the tree is built post nothing
    bool mIsBuilt = false;
    bool mBurnStarted = false;
    QPointer<QVUserProfileHandler> mUserProfileHandler;
    std::vector<std::uint64_t> mObservers;
    QVOutlineCommands* mCommands = nullptr;
};
