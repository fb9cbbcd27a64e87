/*
 * Builds the tree of sites, medley rows, collections and search results from the registry, keeps
 * it current from notifications, and announces the selected row to the rest of the program.
 * aggregatesLoaded makes the tree, and the handlers set up in observeNotifications then change
 * single rows or the group of sites. Rows are inserted, moved and removed through mModel so that
 * the view follows. Selections go out through post, mostly from onSelectionChanged. mIsBuilding
 * and mDownloadAggregateRemoved hold them back while code rearranges rows, so the order in which
 * these flags are set and cleared matters.
 */
#include "mainwindow/QVOutlineViewController.h"

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAppStatus.h"
#include "core/QVImageStore.h"
#include "core/QVItemHandler.h"
#include "core/QVNaturalCompare.h"
#include "core/QVScheduledAggregateInterface.h"
#include "core/QVSiteAggregateInterface.h"
#include "core/QVSmartAggregate.h"
#include "core/QVSortDescriptor.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVImageAndTextCell.h"
#include "mainwindow/QVOutlineCommands.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewModel.h"
#include "mainwindow/QVUserProfileHandler.h"
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"
#include "platform/UserDefaults.h"
#include "views/Controls/QVNamedImage.h"
#include "views/Controls/QVWindowActivation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

namespace C = QVContract;

const QString kSiteInformation = QStringLiteral("SiteInformation");
constexpr int kProgressColumnWidth = 22;

QString localized(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

int intOf(const QVariant& value)
{
    return static_cast<int>(TextValue::intValue(value));
}

} // namespace

QVOutlineViewController::QVOutlineViewController(QObject* parent)
    : QObject(parent)
    , mModel(new QVOutlineViewModel(this))
    , mOutlineView(new QVOutlineView)
    , mButtonBar(new QWidget)
{
    mModel->root()->setNoName();
    mModel->setRenameHandler([this](QVOutlineViewNode* node, const QString& text) { setObjectValue(node, text); });
    // The model is set before anything below it: setModel creates the selection model that is
    // connected further down, and the header needs the model's columns before their resize modes
    // can be set.
    mOutlineView->setModel(mModel);
    // setItemDelegate takes no ownership, so the view is made the delegate's parent and deletes
    // it.
    mOutlineView->setItemDelegate(new QVImageAndTextCell(mOutlineView));
    mOutlineView->header()->setStretchLastSection(false);
    mOutlineView->header()->setSectionResizeMode(QVOutlineViewModel::kSiteColumn, QHeaderView::Stretch);
    mOutlineView->header()->setSectionResizeMode(QVOutlineViewModel::kProgressColumn, QHeaderView::Fixed);
    mOutlineView->header()->resizeSection(QVOutlineViewModel::kProgressColumn, kProgressColumnWidth);

    connect(mOutlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { outlineViewSelectionDidChange(); });
    connect(mOutlineView, &QVOutlineView::editRequested, this, [this] { editCollection(); });
    connect(mOutlineView, &QVOutlineView::responderWillChange, this, [this] { responderWillChange(); });
    mCommands = new QVOutlineCommands(*this);
    connect(mOutlineView, &QVOutlineView::deleteRequested, mCommands, [this] { mCommands->deleteCollection(); });
    connect(mOutlineView, &QVOutlineView::contextMenuRequested, mCommands,
        [this](QVOutlineViewNode* node, const QPoint& position) {
            if (QMenu* menu = mCommands->menuForNode(node, mOutlineView)) {
                // menuForNode hands the menu over to its caller, and popup returns while the menu
                // is still open, so it cannot be deleted here. The attribute lets it delete itself
                // on closing.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(position);
            }
        });
    // The pointer is copied into the handler, so mCommands has to be created before this line and
    // has to stay alive as long as drags can reach the view.
    mOutlineView->setDropHandler([commands = mCommands](const QVOutlineViewNode* node, const QMimeData* data, bool ours,
                                     bool perform) { return commands->handleDrop(node, data, ours, perform); });
    connect(mOutlineView, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        // Collapsing the row that holds the selection hands the selection to the first site.
        const QVOutlineViewNode* selected = mOutlineView->selectedNode();
        if (selected != nullptr && selected->parentNode() == QVOutlineViewModel::nodeForIndex(index))
            selectRow(1);
    });

    mButtonBar->setObjectName(QStringLiteral("SourceListButtons"));
    auto* layout = new QHBoxLayout(mButtonBar);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    const auto makeButton = [this](const QString& name) {
        auto* button = new QToolButton(mButtonBar);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::TabFocus); // a click leaves the keyboard with the list
        button->setIconSize(QVNamedImage::naturalSize(QStringLiteral("Leapord_Add_normal.tif")));
        // Both buttons report to eventFilter, which changes their icons when the window becomes
        // active or inactive.
        button->installEventFilter(this);
        return button;
    };
    mAddButton = makeButton(QStringLiteral("SourceListAddButton"));
    // The button has no action of its own; pressing it opens the menu at once, and the style sheet
    // below removes the arrow that Qt would draw for it.
    mAddButton->setPopupMode(QToolButton::InstantPopup);
    mAddButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* addMenu = new QMenu(mAddButton);
    addMenu->addAction(localized("New_Video_Collection"), this, [this] { createNewVideoCollection(); });
    addMenu->addAction(localized("New_Photo_Collection"), this, [this] { createNewPhotoCollection(); });
    mAddButton->setMenu(addMenu);
    mDeleteButton = makeButton(QStringLiteral("SourceListDeleteButton"));
    mDeleteButton->setEnabled(false);
    // Both buttons show only an image: their tooltips say what they do, and a screen reader reads the same.
    for (const auto& [button, key] :
        { std::pair { mAddButton, "Add_Collection_Name" }, std::pair { mDeleteButton, "Delete_Collection_Name" } }) {
        button->setToolTip(localized(key));
        button->setAccessibleName(button->toolTip());
    }
    // The button does what the Delete key does: the selected collection goes, asking first when it holds items.
    connect(mDeleteButton, &QToolButton::clicked, mCommands, [this] { mCommands->deleteCollection(); });
    layout->addWidget(mAddButton);
    layout->addWidget(mDeleteButton);
    layout->addStretch(1);
    // The buttons are in no window yet, so they start with the inactive look; eventFilter switches
    // it at the first activation.
    updateButtonLook(false);

    // Comes last because the handlers use the view, the model and the delete button, which all
    // have to exist when a notification arrives.
    observeNotifications();
}

QVOutlineViewController::~QVOutlineViewController()
{
    // The observers go first, so that no post reaches the controller while it is being taken
    // apart.
    for (const std::uint64_t token : mObservers)
        NotificationCenter::defaultCenter().removeObserver(token);
    // Views never placed in a window are still ours.
    if (mOutlineView && mOutlineView->parent() == nullptr)
        delete mOutlineView.data();
    if (mButtonBar && mButtonBar->parent() == nullptr)
        delete mButtonBar.data();
}

QVOutlineViewNode* QVOutlineViewController::rootNode() const
{
    return mModel->root().get();
}

std::shared_ptr<QVAggregateController> QVOutlineViewController::registry() const
{
    // A registry set on this object wins over the program-wide one. The cast gives null when the
    // program-wide registry is of another class or absent, so callers test the result.
    if (mRegistry)
        return mRegistry;
    return std::dynamic_pointer_cast<QVAggregateController>(QVAggregateRegistryInterface::aggregateRegistry());
}

QVOutlineViewNode* QVOutlineViewController::groupOfKind(int kind) const
{
    // Gives null while the group is not in the tree. The tree owns the node, so the pointer is
    // good only until the group is removed, as siteInformationDidChange does when no site is left.
    return rootNode()->getNodeOfType(kind).get();
}

// ---- building the tree ----

void QVOutlineViewController::aggregatesLoaded()
{
    const std::shared_ptr<QVAggregateController> source = registry();
    // addAgregateWithInfo selects rows as it adds them. With this flag set,
    // outlineViewSelectionDidChange ignores those changes; otherwise each could take the focus and
    // be posted.
    mIsBuilding = true;
    mSiteList.clear();
    if (source)
        source->getSiteListForDisplay(mSiteList);
    if (!mSiteList.isEmpty()) {
        QVariantList sorted;
        // The sites go in before the collections because their group is appended to the root: on
        // an empty root that is index 0, the top of the list. Without sites no group is made, and
        // another header becomes row 0.
        sortAggregatesSortedArray(mSiteList, sorted);
        createSiteRelatedData(sorted);
    }
    QVariantList infos;
    if (source)
        source->getAggregateListWithInfo(infos);
    createDataFromAggregates(infos);
    if (mUserProfileHandler) {
        mUserProfileHandler->setOutLineController(this);
        mUserProfileHandler->setProfileList(accountProfiles(infos));
    }
    // Runs after every row is in, because it places rows by fixed positions, some of them counted
    // from the end.
    sortUINodes();
    for (const QVOutlineViewNode::Ptr& group : rootNode()->childNodes())
        expandWithChildren(group.get());
    mIsBuilding = false;
    mIsBuilt = true;
    // The selections made while building reached no one; the first site's selection goes out once.
    selectSilently(1);
    outlineViewSelectionDidChange();
}

QList<QVariantMap> QVOutlineViewController::accountProfiles(const QVariantList& infos) const
{
    QList<QVariantMap> profiles;
    const std::shared_ptr<QVAggregateController> source = registry();
    if (!source)
        return profiles;
    for (const QVariant& entry : infos) {
        const QVariantMap info = entry.toMap();
        // Only site listings can hold an account, and of those only the ones with a user name make
        // a profile. A listing missing from the registry gives a null pointer, which the cast
        // passes on and the next test skips.
        if (intOf(info.value(kAggrType)) != QVAggregate::kSiteListingAggregate)
            continue;
        const std::shared_ptr<QVAggregate> listing = source->aggregateForKey(info.value(kAggrKey).toString());
        const auto* account = dynamic_cast<const QVSiteAggregateInterface*>(listing.get());
        if (account == nullptr || account->userName().isEmpty())
            continue;
        QVariantMap profile { { C::kUserName, account->userName() }, { kAggrName, info.value(kAggrName) },
            { kAggrKey, info.value(kAggrKey) } };
        // The password is left out rather than stored empty, so readers test for it with contains,
        // as onSelectionChanged does.
        if (const QString password = account->userPassword(); !password.isEmpty())
            profile.insert(C::kUserPassword, password);
        profiles.append(profile);
    }
    return profiles;
}

void QVOutlineViewController::setUserProfileHandler(QVUserProfileHandler* handler)
{
    mUserProfileHandler = handler;
}

void QVOutlineViewController::createSiteRelatedData(const QVariantList& sites)
{
    QVOutlineViewNode* group = makeGroup(kSiteGroup, QStringLiteral("Browse_Sites"), rootNode()->numberOfChildren());
    addSiteNodes(group, sites);
}

void QVOutlineViewController::addSiteNodes(QVOutlineViewNode* group, const QVariantList& sites)
{
    for (const QVariant& entry : sites) {
        const QVariantMap site = entry.toMap();
        auto node = std::make_shared<QVOutlineViewNode>();
        node->setIsNormalNode(true);
        node->setCollectionType(0);
        node->setNodeDictionary(site);
        node->setNameOfNode(site.value(C::kSiteName).toString());
        // Site type 1 gets the photo icon, every other value the movie icon.
        node->setNodeIcon(intOf(site.value(C::kSiteType)) == 1 ? QStringLiteral("panel_photoSite.tif")
                                                               : QStringLiteral("movieSite_Icon.tif"));
        mModel->insertNode(group, node, group->numberOfChildren());
    }
}

void QVOutlineViewController::siteInformationDidChange(const QVNotification&)
{
    const std::shared_ptr<QVAggregateController> source = registry();
    // Before the first build there is nothing to update, since aggregatesLoaded reads the site
    // list itself.
    if (!mIsBuilt || !source)
        return;
    QVariantList shown;
    source->getSiteListForDisplay(shown);
    QVariantList sorted;
    if (!shown.isEmpty())
        sortAggregatesSortedArray(shown, sorted);

    QVOutlineViewNode* group = groupOfKind(kSiteGroup);
    QStringList before;
    if (group != nullptr) {
        for (const QVOutlineViewNode::Ptr& node : group->childNodes())
            before.append(node->infoDictionary().value(C::kSiteId).toString());
    }
    QStringList after;
    for (const QVariant& site : std::as_const(sorted))
        after.append(site.toMap().value(C::kSiteId).toString());
    // Only the ids and their order are compared. A change from A, B to B, A rebuilds the rows; a
    // notification that leaves the same ids in the same order touches nothing and keeps the
    // selection undisturbed.
    if (before == after)
        return;

    const QVOutlineViewNode* selected = mOutlineView->selectedNode();
    // What is selected is noted as text, because removing the rows below can free the node that
    // selected points to. A site is remembered by its site id, any other row by its collection
    // key.
    const bool siteSelected = selected != nullptr && group != nullptr && selected->parentNode() == group;
    const QString selectedSite = siteSelected ? selected->infoDictionary().value(C::kSiteId).toString() : QString();
    const QString selectedKey = !siteSelected && selected != nullptr ? selected->aggregateKey() : QString();

    // The rows are made again in the new order; the selection is put back by hand below, posted only when it
    // had to move to another collection.
    mIsBuilding = true;
    if (group != nullptr) {
        // Removing a child shifts the rest up, so the first one is taken until none is left. The
        // header goes as well when no site remains, so that no empty group shows.
        while (group->numberOfChildren() > 0)
            mModel->removeNode(group->childAtIndex(0).get());
        if (sorted.isEmpty()) {
            mModel->removeNode(group);
            group = nullptr;
        }
    } else if (!sorted.isEmpty()) {
        // Index 0 puts a group made later at the top, where aggregatesLoaded would have put it.
        group = makeGroup(kSiteGroup, QStringLiteral("Browse_Sites"), 0);
    }
    if (group != nullptr) {
        addSiteNodes(group, sorted);
        expandWithChildren(group);
    }
    mIsBuilding = false;

    const QVOutlineViewNode* keep = nullptr;
    if (siteSelected && group != nullptr) {
        for (const QVOutlineViewNode::Ptr& node : group->childNodes()) {
            // If the selected site is no longer listed, keep stays null and the selection falls
            // back to row 1 below.
            if (node->infoDictionary().value(C::kSiteId).toString() == selectedSite)
                keep = node.get();
        }
    } else if (!selectedKey.isEmpty()) {
        keep = nodeOfKey(selectedKey);
    }
    if (keep != nullptr) {
        // The same site or collection is still selected, only its row number may differ, so
        // listeners are told nothing.
        selectSilently(mOutlineView->rowForIndex(mModel->indexForNode(keep)));
    } else {
        selectRow(1);
        // Called directly because the view may already have moved its selection to row 1 while
        // rows were removed; selectRow then changes nothing and no signal comes.
        onSelectionChanged();
    }
    updateDeleteButton();
}

void QVOutlineViewController::createDataFromAggregates(const QVariantList& infos)
{
    for (const QVariant& info : infos)
        addAgregateWithInfo(info.toMap());
}

QVOutlineViewNode* QVOutlineViewController::makeGroup(int kind, const QString& nameKey, int index)
{
    // The node gets its name and kind before insertion, so the model and the view meet it
    // complete. The shared pointer ends with this method; the tree keeps the node alive behind the
    // raw pointer returned.
    auto group = std::make_shared<QVOutlineViewNode>();
    group->setNameOfNode(Localization::string(nameKey));
    group->setCollectionType(kind);
    group->setIsNormalNode(false);
    mModel->insertNode(rootNode(), group, index);
    return group.get();
}

QVOutlineViewNode* QVOutlineViewController::ensureGroup(int kind, const QString& nameKey, int index)
{
    // The index counts only when the group has to be made; an existing group stays where it is.
    QVOutlineViewNode* group = groupOfKind(kind);
    return group != nullptr ? group : makeGroup(kind, nameKey, index);
}

// Puts a collection's row into the group its type belongs to, then selects it. The row is inserted
// and sorted before the selection, because sorting can still change its row number. A type that
// fits none of the three branches gets no row, node stays null and the selection is left alone.
void QVOutlineViewController::addAgregateWithInfo(const QVariantMap& info)
{
    const int type = intOf(info.value(kAggrType));
    const int category = intOf(info.value(kAggrCategory));
    QVOutlineViewNode* node = nullptr;
    if (type == QVAggregate::kSiteSearchAggregate) {
        const int rootCount = rootNode()->numberOfChildren();
        // A new group goes in front of the last one: with sites, medley and collections there are
        // 3 children, so index 2 puts the search results just above the collections.
        QVOutlineViewNode* group = ensureGroup(
            kSearchResultsGroup, QStringLiteral("Search_Results"), rootCount - 1 != 0 ? rootCount - 1 : 2);
        QVOutlineViewNode::Ptr made = createNodeWithInfoParentNode(info, group);
        // Category 0 enters at the top and the others at the end. The sort below only exchanges
        // rows of equal type and category, so the categories stay in separate runs.
        mModel->insertNode(group, made, category == 0 ? 0 : group->numberOfChildren());
        node = made.get();
        // Has to precede selectItem: only visible rows have a number, and a row inside a closed
        // group would not be selected.
        expandWithChildren(group);
        sortCollectionCategorySubCategory(kSearchResultsGroup, type, category);
    } else if (type >= QVAggregate::kSmartAggregate && type <= QVAggregate::kBurnAggregate) {
        node = placeCollection(info, type, category);
        sortCollectionCategorySubCategory(kCollectionsGroup, type, category);
    } else if (type == QVAggregate::kDownloadingAggregate || type == QVAggregate::kFavoriteAggregate) {
        node = placeMedleyNode(info, type);
    }
    if (!mIsSmartFolderSelectionIgnored && node != nullptr)
        selectItem(node);
    // The flag holds for one call only. It is cleared even when nothing was added, so a caller has
    // to set it right before each row that is not to be selected.
    mIsSmartFolderSelectionIgnored = false;
}

QVOutlineViewNode* QVOutlineViewController::placeCollection(const QVariantMap& info, int type, int category)
{
    QVOutlineViewNode* group
        = ensureGroup(kCollectionsGroup, QStringLiteral("Collections"), rootNode()->numberOfChildren());
    // Photo slideshows sit one level deeper, under a "My_Projects" row that is made with the first
    // of them. That row has a kind of its own, by which updateCount and the sorting find it again.
    if (type == QVAggregate::kSlideShowAggregate && category == QVAggregate::kPhotoCategory) {
        QVOutlineViewNode* projects = group->getNodeWithName(localized("My_Projects")).get();
        if (projects == nullptr) {
            auto made = std::make_shared<QVOutlineViewNode>();
            made->setIsNormalNode(true);
            made->setCollectionType(kMyProjectsKind);
            made->setNameOfNode(localized("My_Projects"));
            made->setNodeIcon(QStringLiteral("panel_myProjects.tif"));
            mModel->insertNode(group, made, group->getTheFreeIndexFortypeDataType(type, category));
            projects = made.get();
        }
        QVOutlineViewNode::Ptr node = createNodeWithInfoParentNode(info, projects);
        mModel->insertNode(projects, node, projects->numberOfChildren());
        expandWithChildren(projects);
        return node.get();
    }
    int index = group->getTheFreeIndexFortypeDataType(type, category);
    // A free index past the end goes to the top instead. With 5 children, 7 becomes 0, while 5
    // stays and appends the row.
    if (index > group->numberOfChildren())
        index = 0;
    QVOutlineViewNode::Ptr node = createNodeWithInfoParentNode(info, group);
    mModel->insertNode(group, node, index);
    return node.get();
}

QVOutlineViewNode* QVOutlineViewController::placeMedleyNode(const QVariantMap& info, int type)
{
    QVOutlineViewNode* group = ensureGroup(kMedleyGroup, QStringLiteral("MEDLEY"), 1);
    // Each type has one row here. A second call gives back the row that exists, with its
    // dictionary unchanged, so that the caller can still select it.
    if (QVOutlineViewNode* existing = group->getNodeOfType(type).get())
        return existing;
    // The selection stays on its row's collection and nothing is posted (the view keeps it by itself).
    QVOutlineViewNode::Ptr node = createNodeWithInfoParentNode(info, group);
    // The Downloads go to the end of the group and the Favourites to its top, whichever of them
    // arrives first.
    mModel->insertNode(group, node, type == QVAggregate::kDownloadingAggregate ? group->numberOfChildren() : 0);
    expandWithChildren(group);
    return node.get();
}

QVOutlineViewNode::Ptr QVOutlineViewController::createNodeWithInfoParentNode(
    const QVariantMap& info, QVOutlineViewNode*) const
{
    auto node = std::make_shared<QVOutlineViewNode>();
    node->setNodeDictionary(info);
    const int type = intOf(info.value(kAggrType));
    node->setCollectionType(type);
    node->setNewVideoCount(intOf(info.value(kUnviewedItemCount)));
    node->setIsNormalNode(true);
    const std::shared_ptr<QVAggregateController> source = registry();
    // Without a registry the Trash is taken to be empty. The answer changes the icon of the Trash
    // row only.
    node->setNodeIcon(iconForCollection(type, intOf(info.value(kAggrCategory)), !source || source->isTrashEmpty()));
    return node;
}

// Chooses by category first and by type second, with searches settled beforehand because they have
// icons of their own. An empty string means that the row has no icon. In the video and photo
// categories a type without its own icon falls back to that of all videos or all photos; in the
// mixed category it gets none.
QString QVOutlineViewController::iconForCollection(int type, int category, bool trashEmpty)
{
    if (type < 0 || type > QVAggregate::kSearchInAggregate)
        return {};
    if (type == QVAggregate::kSiteSearchAggregate) {
        if (category == QVAggregate::kVideoCategory)
            return QStringLiteral("Video_Search.tif");
        return category == QVAggregate::kPhotoCategory ? QStringLiteral("Image_Search.tif") : QString();
    }
    switch (category) {
    case QVAggregate::kVideoCategory:
        if (type == QVAggregate::kSmartAggregate)
            return QStringLiteral("smartFolder_movie.tif");
        return type == QVAggregate::kUserAggregate ? QStringLiteral("new_videoCollections.tif")
                                                   : QStringLiteral("panel_allVideos.tif");
    case QVAggregate::kPhotoCategory:
        switch (type) {
        case QVAggregate::kSmartAggregate:
            return QStringLiteral("smartFolder_photo.tif");
        case QVAggregate::kSlideShowAggregate:
            return QStringLiteral("panel_slideshow.tif");
        case QVAggregate::kUserAggregate:
            return QStringLiteral("new_photoCollections.tif");
        default:
            return QStringLiteral("panel_allImages.tif");
        }
    case QVAggregate::kMixedCategory:
        switch (type) {
        case QVAggregate::kDownloadingAggregate:
            return QStringLiteral("downloads.tif");
        case QVAggregate::kFavoriteAggregate:
            return QStringLiteral("favorites");
        case QVAggregate::kUserAggregate:
            return QStringLiteral("panel_folder.tif");
        case QVAggregate::kBurnAggregate:
            return QStringLiteral("burn_folder.tif");
        case QVAggregate::kTrashAggregate:
            return trashEmpty ? QStringLiteral("panel_trash.tif") : QStringLiteral("trash_full_icon.tif");
        default:
            return {};
        }
    default:
        return {};
    }
}

// Gives the collections their fixed order: all videos, all photos, "My_Projects" when present,
// user videos, user photos, smart video folders, then the burn row and the Trash at the end. The
// top positions are filled downwards, so each move shifts only rows that have not been placed yet.
void QVOutlineViewController::sortUINodes()
{
    QVOutlineViewNode* group = groupOfKind(kCollectionsGroup);
    if (group == nullptr)
        return;
    // Rows that do not exist are passed over, so optional ones such as the burn row need no test
    // at the calls.
    const auto moveTo = [this](const QVOutlineViewNode::Ptr& node, int index) {
        if (node)
            mModel->reorderNode(node.get(), index);
    };
    moveTo(group->getNodeWithName(localized("All_Videos")), 0);
    moveTo(group->getNodeWithName(localized("All_Photos")), 1);
    moveTo(group->getNodeWithName(localized("Trash")), group->numberOfChildren() - 1);
    const QVOutlineViewNode::Ptr projects = group->getNodeOfType(kMyProjectsKind);
    moveTo(projects, 2);
    // The runs begin below the fixed rows. With "My_Projects" present, two user video collections
    // take 3 and 4, one user photo collection 5 and a smart video folder 6; without it everything
    // moves up by one.
    int next = projects ? 3 : 2;
    const std::pair<int, int> runs[] = { { QVAggregate::kUserAggregate, QVAggregate::kVideoCategory },
        { QVAggregate::kUserAggregate, QVAggregate::kPhotoCategory },
        { QVAggregate::kSmartAggregate, QVAggregate::kVideoCategory } };
    for (const auto& [type, category] : runs) {
        for (const QVOutlineViewNode::Ptr& node : group->getOutlineViewNodesWithCollectionTypeOfSubType(type, category))
            moveTo(node, next++);
    }
    // One place above the Trash: with 10 rows the Trash is at 9 and this goes to 8. It is moved
    // last, when the rows above have been placed.
    moveTo(group->getNodeOfType(QVAggregate::kBurnAggregate), group->numberOfChildren() - 2);
}

void QVOutlineViewController::sortCollectionCategorySubCategory(int groupKind, int type, int category)
{
    QVOutlineViewNode* group = groupOfKind(groupKind);
    if (group == nullptr)
        return;
    // The holder is the node whose children are renumbered: the group itself, or "My_Projects" for
    // slideshows. Slideshows are sorted all together, whatever category was passed.
    QVOutlineViewNode* holder = group;
    QList<QVOutlineViewNode::Ptr> nodes;
    if (type == QVAggregate::kSlideShowAggregate) {
        holder = group->getNodeOfType(kMyProjectsKind).get();
        if (holder == nullptr)
            return;
        nodes = holder->getAllOutlineNodesOfCollection(QVAggregate::kSlideShowAggregate);
    } else {
        nodes = group->getOutlineViewNodesWithCollectionTypeOfSubType(type, category);
    }
    if (nodes.size() < 2)
        return;
    // The run keeps its place and only its members change seats, so they have to stand next to
    // each other, starting with the first node found. C, A, B at 4, 5, 6 become A at 4, B at 5 and
    // C at 6; a stranger between them would be pushed aside.
    int start = holder->getTheIndexOfObject(nodes.first().get());
    // Equal names keep their present order, so the list never shuffles between runs.
    std::stable_sort(nodes.begin(), nodes.end(), [](const QVOutlineViewNode::Ptr& a, const QVOutlineViewNode::Ptr& b) {
        // The names compared come from the dictionaries, not from nameOfNode, so a rename has to
        // reach the dictionary before this runs.
        QVSortDescriptor first, second;
        first.setAggName(a->infoDictionary().value(kAggrName).toString());
        second.setAggName(b->infoDictionary().value(kAggrName).toString());
        return sortNodes(first, second) < 0;
    });
    for (const QVOutlineViewNode::Ptr& node : std::as_const(nodes))
        mModel->reorderNode(node.get(), start++);
}

QVariantList QVOutlineViewController::getSiteListArray()
{
    return UserDefaults::standardUserDefaults().value(kSiteInformation).toList();
}

void QVOutlineViewController::sortAggregatesSortedArray(const QVariantList& sites, QVariantList& sorted)
{
    // The order stored in the preferences decides, and only sites found in both lists come
    // through: a stored order of C, A, B with the sites A and C gives C, A. A site without a
    // stored entry is left out. Results are appended, so the caller passes an empty list.
    for (const QVariant& entry : getSiteListArray()) {
        const QString siteId = entry.toMap().value(C::kSiteId).toString();
        const auto found = std::find_if(sites.cbegin(), sites.cend(),
            [&siteId](const QVariant& site) { return site.toMap().value(C::kSiteId).toString() == siteId; });
        if (found != sites.cend())
            sorted.append(*found);
    }
}

int QVOutlineViewController::sortNodes(const QVSortDescriptor& first, const QVSortDescriptor& second)
{
    return QVNaturalCompare::compare(first.getAggName(), second.getAggName());
}

void QVOutlineViewController::expandWithChildren(const QVOutlineViewNode* node)
{
    mOutlineView->expandRecursively(mModel->indexForNode(node));
}

// ---- the selection ----

void QVOutlineViewController::outlineViewSelectionDidChange()
{
    if (mIsBuilding)
        return;
    // The list takes the keyboard with every change it is told of, including rows selected by
    // code, unless a build is under way.
    mOutlineView->setFocus();
    onSelectionChanged();
    // Repeated here because onSelectionChanged returns early during a silent selection, and the
    // button has to match the row then too.
    updateDeleteButton();
}

// Turns the selected row into the map that is posted. Ordinary collections send their dictionary
// as it is. A site row gets a new map whose key comes from the first source that has one: a search
// noted on the row, the default account of the photo-album site, or else the site id.
void QVOutlineViewController::onSelectionChanged()
{
    // Despite its name the flag silences every selection post. selectSilently and both removal
    // methods set it while they move the selection themselves.
    if (mDownloadAggregateRemoved)
        return;
    const int row = mOutlineView->selectedRow();
    const QVOutlineViewNode* node = mOutlineView->nodeAtRow(row);
    // A header stands for no collection, so the first row below it is used in its place.
    if (node != nullptr && node->isGroupHeader())
        node = mOutlineView->nodeAtRow(row + 1);
    if (node == nullptr)
        return;
    QVariantMap selection;
    if (node->collectionType() != QVAggregate::kSiteListingAggregate) {
        selection = node->infoDictionary();
    } else {
        const QVariantMap& site = node->infoDictionary();
        selection.insert(kAggrCategory, site.value(C::kSiteType));
        selection.insert(kAggrName, site.value(C::kSiteName));
        selection.insert(kAggrType, 0);
        selection.insert(C::kSiteId, site.value(C::kSiteId));
        // updateNodeForSearch puts this key on the site's row while a search belongs to it and
        // takes it off when the search is given up. Its presence therefore decides whether the
        // search or the plain site is shown.
        if (site.contains(kAggrKey)) {
            selection.insert(kAggrKey, site.value(kAggrKey));
            selection.insert(kSearchAggIsPresent, true);
        } else if (node->nameOfNode() == kAlbumoraSiteName && mUserProfileHandler) {
            // The photo-album site lists an account: the default one, else the site itself.
            if (const std::optional<QVariantMap> account = mUserProfileHandler->getDefaultUserDetails()) {
                selection.insert(C::kUserName, account->value(C::kUserName));
                selection.insert(kAggrName, account->value(kAggrName));
                selection.insert(kAggrKey, account->value(kAggrKey));
                if (account->contains(C::kUserPassword))
                    selection.insert(C::kUserPassword, account->value(C::kUserPassword));
            } else {
                selection.insert(kAggrKey, site.value(C::kSiteId));
            }
            mUserProfileHandler->setSelectedItem();
        } else {
            // A site without search or account is identified by its site id; getAggregatekey falls
            // back to the same value.
            selection.insert(kAggrKey, site.value(C::kSiteId));
        }
    }
    updateDeleteButton();
    mOutlineView->scrollTo(mOutlineView->indexAtRow(row));
    post(selection);
}

void QVOutlineViewController::post(const QVariantMap& selection)
{
    NotificationCenter::defaultCenter().post(
        kHierarchySelectionChangedNotification, QVariant::fromValue<QObject*>(this), selection);
}

void QVOutlineViewController::selectItem(const QVOutlineViewNode* node)
{
    const int row = mOutlineView->rowForIndex(mModel->indexForNode(node));
    // A row hidden in a collapsed one has no number, so the selection stays as it was.
    if (row == QVOutlineView::kNoRow)
        return;
    // Read before selectRow, since afterwards the two rows would be equal whatever was selected
    // earlier.
    const bool alreadySelected = row == mOutlineView->selectedRow();
    selectRow(row);
    // The view says nothing when the row was selected already: the selection goes out again all the same.
    if (alreadySelected && mOutlineView->window()->isVisible())
        outlineViewSelectionDidChange();
}

void QVOutlineViewController::selectRow(int row)
{
    const QVOutlineViewNode* node = mOutlineView->nodeAtRow(row);
    // Headers pass the selection to their first child, which lets callers give a plain row number.
    // If the header is the last row, row + 1 does not exist and selectRowIndex does nothing.
    mOutlineView->selectRowIndex(node != nullptr && node->isGroupHeader() ? row + 1 : row);
}

// Moves the selection without a post; the focus and the delete button still follow through
// outlineViewSelectionDidChange. The flag ends up false whatever it was before, so this must not
// be called inside a stretch that still needs it set; removeNodeKeepingSelection restores the old
// value for that reason.
void QVOutlineViewController::selectSilently(int row)
{
    mDownloadAggregateRemoved = true;
    selectRow(row);
    mDownloadAggregateRemoved = false;
}

void QVOutlineViewController::selectRowForPlay(const QString& key)
{
    const QVOutlineViewNode* group = groupOfKind(kCollectionsGroup);
    if (group == nullptr)
        return;
    // selectItem posts even if the collection was selected already, as long as the window is
    // visible, so listeners hear of it either way.
    if (const QVOutlineViewNode::Ptr node = group->getNodeWithKey(key))
        selectItem(node.get());
}

QString QVOutlineViewController::getAggregatekey() const
{
    const QVOutlineViewNode* node = mOutlineView->selectedNode();
    if (node == nullptr)
        return {};
    const QString key = node->aggregateKey();
    // Site rows have no collection key of their own unless a search is noted on them, so their
    // site id stands in.
    return !key.isEmpty() ? key : node->infoDictionary().value(C::kSiteId).toString();
}

QString QVOutlineViewController::getSiteId() const
{
    const QVOutlineViewNode* node = mOutlineView->selectedNode();
    return node != nullptr ? node->infoDictionary().value(C::kSiteId).toString() : QString();
}

// Posts the selected site again for the given account, or for the site itself when there is none.
// A search key noted on the row is not used here. It acts only while a site row is selected, so an
// account change does not replace a collection the person has moved on to.
void QVOutlineViewController::displayDefaultUser(const std::optional<QVariantMap>& details)
{
    const QVOutlineViewNode* node = mOutlineView->selectedNode();
    if (node == nullptr || node->parentNode() != groupOfKind(kSiteGroup))
        return;
    const QVariantMap& site = node->infoDictionary();
    QVariantMap selection { { kAggrCategory, site.value(C::kSiteType) }, { kAggrType, 0 },
        { C::kSiteId, site.value(C::kSiteId) } };
    if (details) {
        selection.insert(kAggrName, details->value(kAggrName));
        selection.insert(C::kUserName, details->value(C::kUserName));
        if (details->contains(C::kUserPassword))
            selection.insert(C::kUserPassword, details->value(C::kUserPassword));
        // With an account its key names the listing; otherwise the site id does, just as in
        // onSelectionChanged.
        selection.insert(kAggrKey, details->value(kAggrKey));
    } else {
        selection.insert(kAggrName, site.value(C::kSiteName));
        selection.insert(kAggrKey, site.value(C::kSiteId));
    }
    mOutlineView->scrollTo(mOutlineView->indexAtRow(mOutlineView->selectedRow()));
    post(selection);
}

void QVOutlineViewController::updateDeleteButton()
{
    const QVOutlineViewNode* node = mOutlineView->selectedNode();
    mDeleteButton->setEnabled(node != nullptr && node->canDeleteNode());
}

// ---- renaming and new collections ----

void QVOutlineViewController::editCollection()
{
    const QVOutlineViewNode* node = mOutlineView->selectedNode();
    // The burn row is ruled out here by its type, before the model's own test for editable rows.
    if (node == nullptr || node->collectionType() == QVAggregate::kBurnAggregate
        || !QVOutlineViewModel::isEditable(node))
        return;
    const QModelIndex index = mModel->indexForNode(node);
    // The row is scrolled into view first, so that the editor opens where it can be seen.
    mOutlineView->scrollTo(index);
    mOutlineView->edit(index);
}

// Returns the name the row ends up with, so the caller never has to know whether the change was
// taken. "  Trips " becomes "Trips"; blank text and rows that cannot be deleted give back the old
// name.
QString QVOutlineViewController::renameWithGivenName(QVOutlineViewNode* node, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return node->nameOfNode();
    if (node->canDeleteNode())
        node->setNameOfNode(trimmed);
    return node->nameOfNode();
}

void QVOutlineViewController::setObjectValue(QVOutlineViewNode* node, const QString& text)
{
    if (text.isEmpty() || text == node->nameOfNode())
        return;
    const QString name = renameWithGivenName(node, text);
    // The dictionary gets the name before the sort below, which compares dictionary names; the
    // name used is the one the row kept, not the text typed.
    node->setAggName(name);
    mModel->nodeChanged(node);
    const QVOutlineViewNode* parent = node->parentNode();
    // A slideshow's parent is "My_Projects", not a group; it counts as the collections group, from
    // where the sort finds its holder by type.
    const int groupKind = parent == groupOfKind(kSearchResultsGroup) ? kSearchResultsGroup : kCollectionsGroup;
    sortCollectionCategorySubCategory(groupKind, node->collectionType(), node->category());
    // Sorting may have moved the row, so it is selected by node, not by its former number. Being
    // selected already, it is posted again, and listeners receive the new name.
    selectItem(node);
    if (node->hasInfoDictionary()) {
        NotificationCenter::defaultCenter().post(QString(kQVAggregateTitleDidChangeNotification),
            QVariant::fromValue<QObject*>(this), { { kAggrKey, node->aggregateKey() }, { kAggrName, name } });
    }
}

// Only asks the registry for a user collection under a name it reports as unique. No row is made
// here: that is left to aggregateDidCreate or addAggregate once the collection exists.
void QVOutlineViewController::createCollection(int category)
{
    const std::shared_ptr<QVAggregateController> source = registry();
    if (!source)
        return;
    auto request = std::make_shared<QVariantMap>();
    request->insert(kAggrCategory, category);
    request->insert(kAggrDelegate, QVAggregateController::requestDelegate(this));
    request->insert(kAggrName, source->uniqueNameForAggregateOfTypeCategoryType(QVAggregate::kUserAggregate, category));
    request->insert(kAggrType, QVAggregate::kUserAggregate);
    source->requestForAggregateOfType(request);
}

void QVOutlineViewController::aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate)
{
    if (!aggregate)
        return;
    // Adding the row also selects it, and editCollection depends on that, since it edits whatever
    // row is selected.
    addAgregateWithInfo(aggregate->aggregateDetailsOfAggregate());
    editCollection();
}

void QVOutlineViewController::responderWillChange()
{
    NotificationCenter::defaultCenter().post(kResponderWillChangeNotification, QVariant::fromValue<QObject*>(this));
}

// ---- the buttons under the list ----

void QVOutlineViewController::updateButtonLook(bool windowIsKey)
{
    const auto icon = [this](const QString& name) {
        QPixmap pixmap
            = QPixmap::fromImage(QVImageStore::imageStore().imageNamed(name, mAddButton->devicePixelRatioF()));
        pixmap.setDevicePixelRatio(mAddButton->devicePixelRatioF());
        return QIcon(pixmap);
    };
    mAddButton->setIcon(
        icon(windowIsKey ? QStringLiteral("Leapord_Add_normal.tif") : QStringLiteral("Leapord_Add_Disable.tif")));
    mDeleteButton->setIcon(
        icon(windowIsKey ? QStringLiteral("Leapord_Delete_normal.tif") : QStringLiteral("Leapord_Delete_Disable.tif")));
}

bool QVOutlineViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Both buttons sit in the same bar and so in the same window; listening to one is enough to
    // update both. The event is passed on unchanged.
    if (watched == mAddButton && QVWindowActivation::isActivationEvent(*event))
        updateButtonLook(mAddButton->window()->isActiveWindow());
    return QObject::eventFilter(watched, event);
}

// ---- live updates ----

void QVOutlineViewController::observe(const QString& name, Observer observer)
{
    // The token is kept so that the destructor can take the observer away.
    mObservers.push_back(NotificationCenter::defaultCenter().addObserver(
        name, {},
        [this, observer](const QVNotification& notification) {
            // On the main thread the handler runs at once, before the poster continues. A post
            // from a worker is handled later, when the tree may have changed, which is why
            // handlers look rows up by key or type instead of being handed nodes. A queued call is
            // dropped if the controller has gone by then.
            if (MainThread::isMainThread()) {
                (this->*observer)(notification);
                return;
            }
            // A worker's post: the copy travels to the main thread, where the tree lives.
            QMetaObject::invokeMethod(
                this, [this, observer, notification] { (this->*observer)(notification); }, Qt::QueuedConnection);
        },
        this));
}

void QVOutlineViewController::observeNotifications()
{
    // updateCount and addAggregate are registered for two notifications each, so they work from
    // the userInfo alone and cannot tell which of the two arrived.
    observe(kAggregatesDidLoadNotification, &QVOutlineViewController::aggregatesDidLoad);
    observe(kQVSiteInformationDidChangeNotification, &QVOutlineViewController::siteInformationDidChange);
    observe(kQVNewItemIsDownloadedNotification, &QVOutlineViewController::updateCount);
    observe(kQVDownloadingIsInProgressNotification, &QVOutlineViewController::startUpdateProgress);
    observe(kQVDownloadingIsCompletedNotification, &QVOutlineViewController::stopUpdateProgress);
    observe(kQVAggregateDidCreatedNotification, &QVOutlineViewController::addAggregate);
    observe(kQVNewItemIsViewedNotification, &QVOutlineViewController::updateCount);
    observe(kQVSmartFolderIsEditedNotification, &QVOutlineViewController::smartFolderRenamed);
    observe(kRemoveBurnAggregateNotification, &QVOutlineViewController::removeAgrregate);
    observe(kQVItemIsAddedToTrashNotification, &QVOutlineViewController::trashFull);
    observe(kBurningDidStart, &QVOutlineViewController::burnStarted);
    observe(kBurningDidEnd, &QVOutlineViewController::burnCompleted);
    observe(kNetworkStatusChangedNotification, &QVOutlineViewController::changeNetworkElapsedIcon);
    observe(kSaveSearchAggUpdateNotification, &QVOutlineViewController::updateNodeForSearch);
    observe(kQVItemsCouldNotBeDeletedDueToBurnNotification, &QVOutlineViewController::itemsAreDeletedFromTrash);
    observe(kQVSmartFolderDownloadCancelledNotification, &QVOutlineViewController::smartFolderDownloadCancelled);
    observe(kQVDownloadsAggregateRemoveNotification, &QVOutlineViewController::removeDownloadsCollection);
    observe(kQVDownloadsAggregateAddNotification, &QVOutlineViewController::addAggregate);
}

void QVOutlineViewController::aggregatesDidLoad(const QVNotification&)
{
    aggregatesLoaded();
}

QVOutlineViewNode* QVOutlineViewController::collectionsNodeOfKey(const QString& key) const
{
    const QVOutlineViewNode* group = groupOfKind(kCollectionsGroup);
    // An empty key is turned away here, because it could match a row that has no key, such as
    // "My_Projects".
    return group != nullptr && !key.isEmpty() ? group->getNodeWithKey(key).get() : nullptr;
}

QVOutlineViewNode* QVOutlineViewController::nodeOfKey(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    // Searches depth first, so it also reaches slideshows below "My_Projects". The function has to
    // be a named std::function to call itself, and it is captured by reference, so it must not
    // outlive this method.
    std::function<QVOutlineViewNode*(const QVOutlineViewNode*)> find
        = [&find, &key](const QVOutlineViewNode* parent) -> QVOutlineViewNode* {
        for (const QVOutlineViewNode::Ptr& child : parent->childNodes()) {
            if (child->hasInfoDictionary() && child->aggregateKey() == key)
                return child.get();
            if (QVOutlineViewNode* found = find(child.get()))
                return found;
        }
        return nullptr;
    };
    return find(rootNode());
}

QVOutlineViewNode* QVOutlineViewController::medleyNodeOfKey(const QString& key) const
{
    const QVOutlineViewNode* group = groupOfKind(kMedleyGroup);
    return group != nullptr && !key.isEmpty() ? group->getNodeWithKey(key).get() : nullptr;
}

void QVOutlineViewController::redraw(const QVOutlineViewNode* node)
{
    if (node != nullptr)
        mModel->nodeChanged(node);
}

void QVOutlineViewController::removeNodeKeepingSelection(const QVOutlineViewNode* node)
{
    if (node == nullptr)
        return;
    // Row and selection are read before the removal, which may free the node and renumber the
    // rows.
    const int row = mOutlineView->selectedRow();
    const bool wasSelected = mOutlineView->selectedNode() == node;
    const bool silent = mDownloadAggregateRemoved;
    mDownloadAggregateRemoved = true;
    mModel->removeNode(node);
    // The row that moved up into the gap is selected, or the new last one: removing row 7 of 8
    // gives min(7, 6) = 6. Nothing is posted here; callers that want the new selection shown call
    // onSelectionChanged afterwards.
    if (wasSelected && mOutlineView->numberOfRows() > 0)
        selectRow(std::min(row, mOutlineView->numberOfRows() - 1));
    // The earlier value is put back instead of false, so a caller that was already silent stays
    // silent.
    mDownloadAggregateRemoved = silent;
    updateDeleteButton();
}

void QVOutlineViewController::addAggregate(const QVNotification& notification)
{
    const auto aggregate = notification.userInfo.value(kAggregateInfoKey).value<std::shared_ptr<QVAggregate>>();
    if (!aggregate)
        return;
    const QVariantMap info = aggregate->aggregateDetailsOfAggregate();
    const int type = intOf(info.value(kAggrType));
    const bool ignoreSelection = type == QVAggregate::kDownloadingAggregate
        || notification.userInfo.value(kIgnoreSmartFolderSelection).toBool();
    // Set just before the call that reads and clears it. Downloads are never selected on arrival;
    // for other types the notification decides.
    mIsSmartFolderSelectionIgnored = ignoreSelection;
    addAgregateWithInfo(info);
    // A collection the person made is selected and takes the keyboard for its name; one the program made for
    // itself (the downloads under way, a smart folder's run) leaves the keyboard where the person has it.
    if (!ignoreSelection)
        mOutlineView->setFocus();
    const QVOutlineViewNode* selected = mOutlineView->selectedNode();
    // The name is opened for editing only if the new row really became the selected one; otherwise
    // editCollection would open the name of whatever row was selected before.
    if (ignoreSelection || type == QVAggregate::kBurnAggregate || selected == nullptr
        || selected->aggregateKey() != info.value(kAggrKey).toString())
        return;
    editCollection();
}

void QVOutlineViewController::updateCount(const QVNotification& notification)
{
    const QString key = notification.userInfo.value(kAggrKey).toString();
    // The libraries and collections first; the Downloads and Favourites rows and the slideshows under
    // "My_Projects" follow their counts too, so no badge goes stale.
    QVOutlineViewNode* node = collectionsNodeOfKey(key);
    if (node == nullptr)
        node = medleyNodeOfKey(key);
    // Slideshows are looked up under their own parent row, which neither of the two lookups above
    // goes through.
    if (node == nullptr) {
        if (const QVOutlineViewNode* group = groupOfKind(kCollectionsGroup)) {
            if (const QVOutlineViewNode::Ptr projects = group->getNodeOfType(kMyProjectsKind))
                node = projects->getNodeWithKey(key).get();
        }
    }
    if (node == nullptr)
        return;
    // The notification brings the full count, not a difference, so a repeated one does no harm.
    node->setNewVideoCount(intOf(notification.userInfo.value(kUnviewedItemCount)));
    redraw(node);
}

void QVOutlineViewController::startUpdateProgress(const QVNotification& notification)
{
    if (const auto aggregate = notification.object.value<std::shared_ptr<QVAggregate>>())
        setBusyProcessingForAggregateKey(true, aggregate->aggregateType(), aggregate->aggregateKey());
}

void QVOutlineViewController::stopUpdateProgress(const QVNotification& notification)
{
    if (const auto aggregate = notification.object.value<std::shared_ptr<QVAggregate>>())
        setBusyProcessingForAggregateKey(false, aggregate->aggregateType(), aggregate->aggregateKey());
}

void QVOutlineViewController::setBusyProcessingForAggregateKey(bool busy, int type, const QString& key)
{
    QVOutlineViewNode* node = nullptr;
    // The type tells which group to search. Other types show no progress, so node stays null and
    // the call ends without effect.
    if (type == QVAggregate::kDownloadingAggregate || type == QVAggregate::kFavoriteAggregate)
        node = medleyNodeOfKey(key);
    else if (type == QVAggregate::kSmartAggregate)
        node = collectionsNodeOfKey(key);
    if (node == nullptr)
        return;
    node->setIsBusyProcessing(busy);
    redraw(node);
}

void QVOutlineViewController::smartFolderRenamed(const QVNotification& notification)
{
    QVOutlineViewNode* node = collectionsNodeOfKey(notification.userInfo.value(kAggrKey).toString());
    if (node == nullptr)
        return;
    const QString name = notification.userInfo.value(kAggrName).toString();
    node->setNameOfNode(name);
    // Both names are set before the sort: nameOfNode is what the row shows, the dictionary's name
    // is what the sort compares.
    node->setAggName(name);
    redraw(node);
    sortCollectionCategorySubCategory(kCollectionsGroup, QVAggregate::kSmartAggregate, node->category());
    selectItem(node);
}

void QVOutlineViewController::burnStarted(const QVNotification&)
{
    // The state is noted even if no burn row exists; only the icon needs the row.
    mBurnStarted = true;
    if (const QVOutlineViewNode* group = groupOfKind(kCollectionsGroup)) {
        if (const QVOutlineViewNode::Ptr burn = group->getNodeOfType(QVAggregate::kBurnAggregate)) {
            burn->setNodeIcon(QStringLiteral("burn_progress.tif"));
            redraw(burn.get());
        }
    }
}

void QVOutlineViewController::burnCompleted(const QVNotification& notification)
{
    mBurnStarted = false;
    const QVOutlineViewNode* group = groupOfKind(kCollectionsGroup);
    // A shared pointer is held here so that the node outlives its removal from the tree further
    // down.
    const QVOutlineViewNode::Ptr burn
        = group != nullptr ? group->getNodeOfType(QVAggregate::kBurnAggregate) : QVOutlineViewNode::Ptr();
    if (!burn)
        return;
    // A burn that failed or was stopped keeps its collection, so that it can be burned again; a written disc
    // ends it.
    if (notification.userInfo.contains(kBurnErrorStatus)) {
        burn->setNodeIcon(QStringLiteral("burn_folder.tif"));
        redraw(burn.get());
        return;
    }
    // The collection leaves the registry while its row still exists, since the key is read from
    // that row.
    if (const std::shared_ptr<QVAggregateController> source = registry())
        source->deleteAggregateForKey(burn->aggregateKey());
    removeNodeKeepingSelection(burn.get());
    // The removal above was silent, so the row now selected is announced here, once.
    onSelectionChanged();
}

void QVOutlineViewController::removeAgrregate(const QVNotification& notification)
{
    mBurnStarted = false;
    const QString key = notification.userInfo.value(kAggrKey).toString();
    // The lookup gives null for an unknown or empty key and the removal accepts that, so the
    // registry is still asked to delete a collection that has no row.
    removeNodeKeepingSelection(collectionsNodeOfKey(key));
    if (const std::shared_ptr<QVAggregateController> source = registry(); source && !key.isEmpty())
        source->deleteAggregateForKey(key);
    onSelectionChanged();
}

void QVOutlineViewController::trashFull(const QVNotification&)
{
    changeTrashIconToFull(true);
}

void QVOutlineViewController::changeTrashIconToFull(bool full)
{
    const QVOutlineViewNode* group = groupOfKind(kCollectionsGroup);
    const QVOutlineViewNode::Ptr trash
        = group != nullptr ? group->getNodeWithName(localized("Trash")) : QVOutlineViewNode::Ptr();
    if (!trash)
        return;
    trash->setNodeIcon(full ? QStringLiteral("trash_full_icon.tif") : QStringLiteral("panel_trash.tif"));
    redraw(trash.get());
}

void QVOutlineViewController::itemsAreDeletedFromTrash(const QVNotification& notification)
{
    // Going by the branches, a true value here is the case where items stayed behind; only false
    // turns the icon to empty.
    if (notification.userInfo.value(kIsTrashEmpty).toBool()) {
        // The running burn still holds some of the Trash's items: they stay, and so does the full icon.
        AlertPresenter::shared().showAlert(
            Alert::fromKeys({}, QStringLiteral("Trash_Alert_Msg"), { QStringLiteral("Ok_Msg") }),
            mOutlineView->window(), {});
    } else {
        changeTrashIconToFull(false);
    }
    const QVOutlineViewNode* selected = mOutlineView->selectedNode();
    // When the Trash is the collection on show, its selection is posted again so that listeners
    // take up its changed contents.
    if (selected != nullptr && selected->collectionType() == QVAggregate::kTrashAggregate)
        onSelectionChanged();
}

void QVOutlineViewController::removeDownloadsCollection(const QVNotification& notification)
{
    if (intOf(notification.userInfo.value(kAggrType)) != QVAggregate::kDownloadingAggregate)
        return;
    const QVOutlineViewNode* downloads = medleyNodeOfKey(notification.userInfo.value(kAggrKey).toString());
    if (downloads == nullptr)
        return;
    const int row = mOutlineView->selectedRow();
    const bool wasSelected = mOutlineView->selectedNode() == downloads;
    // A selection elsewhere stays on its node and is not posted again.
    mDownloadAggregateRemoved = true;
    mModel->removeNode(downloads);
    mDownloadAggregateRemoved = false;
    if (wasSelected && mOutlineView->numberOfRows() > 0) {
        // The neighbour that took the row is selected and posted; a header or "My_Projects" passes it on.
        int next = std::min(row, mOutlineView->numberOfRows() - 1);
        const QVOutlineViewNode* node = mOutlineView->nodeAtRow(next);
        if (node != nullptr && (node->isGroupHeader() || node->collectionType() == kMyProjectsKind))
            ++next;
        selectRow(std::min(next, mOutlineView->numberOfRows() - 1));
    }
    updateDeleteButton();
}

void QVOutlineViewController::updateNodeForSearch(const QVNotification& notification)
{
    const QVOutlineViewNode* group = groupOfKind(kSiteGroup);
    const QVOutlineViewNode::Ptr site = group != nullptr
        ? group->getSiteNodeWithKey(notification.userInfo.value(C::kSiteId).toString())
        : QVOutlineViewNode::Ptr();
    if (!site)
        return;
    if (notification.userInfo.value(kSearchUpdate).toBool()) {
        // Only the dictionary changes here and nothing is posted; onSelectionChanged finds the key
        // the next time this site is announced.
        site->updateNodeDict(kAggrKey, notification.userInfo.value(kAggrKey), true);
        return;
    }
    site->updateNodeDict(kAggrKey, {}, false);
    // The search was given up: the site's listing shows again.
    onSelectionChanged();
}

void QVOutlineViewController::changeNetworkElapsedIcon(const QVNotification& notification)
{
    const bool reachable = notification.object.toBool();
    // When the network returns outside the main-window mode, the current selection is announced
    // again. This stands before the test for the group because it does not depend on there being
    // collections.
    if (reachable && QVAppStatus::appStatus().appMode() != QVAppStatus::kModeMainWindow)
        onSelectionChanged();
    const QVOutlineViewNode* group = groupOfKind(kCollectionsGroup);
    if (group == nullptr)
        return;
    const std::shared_ptr<QVAggregateController> source = registry();
    for (const QVOutlineViewNode::Ptr& node : group->getAllOutlineNodesOfCollection(QVAggregate::kSmartAggregate)) {
        // A folder counts as idle if there is no registry or its collection has no schedule, so it
        // keeps its ordinary icon.
        int state = QVScheduledAggregateInterface::kScheduleIdle;
        if (source) {
            if (const auto* scheduled = dynamic_cast<const QVScheduledAggregateInterface*>(
                    source->aggregateForKey(node->aggregateKey()).get()))
                state = scheduled->scheduledDownloadState();
        }
        // Only a folder with work outstanding shows the waiting icon: offline and scheduled gives
        // it, offline and idle does not. Once the network is back waiting is false for all of
        // them, so the same loop restores the ordinary icons.
        const bool waiting = !reachable
            && (state == QVScheduledAggregateInterface::kScheduleScheduled
                || state == QVScheduledAggregateInterface::kScheduleDownloading);
        if (node->category() == QVAggregate::kVideoCategory)
            node->setNodeIcon(
                waiting ? QStringLiteral("video_nw_elapsed.tif") : QStringLiteral("smartFolder_movie.tif"));
        else if (node->category() == QVAggregate::kPhotoCategory)
            node->setNodeIcon(
                waiting ? QStringLiteral("photo_nw_elapsed.tif") : QStringLiteral("smartFolder_photo.tif"));
        redraw(node.get());
    }
}

void QVOutlineViewController::smartFolderDownloadCancelled(const QVNotification&)
{
    QVOutlineViewNode* selected = mOutlineView->selectedNode();
    if (selected == nullptr || selected->collectionType() != QVAggregate::kSmartAggregate)
        return;
    // Puts back the ordinary icon that changeNetworkElapsedIcon may have replaced; every category
    // other than photo gets the movie icon.
    selected->setNodeIcon(selected->category() == QVAggregate::kPhotoCategory
            ? QStringLiteral("smartFolder_photo.tif")
            : QStringLiteral("smartFolder_movie.tif"));
    redraw(selected);
}
