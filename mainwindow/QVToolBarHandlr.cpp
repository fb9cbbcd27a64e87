/*
 * Connects the toolbar's view control, search field and save button, and the matching View menu,
 * to the rest of the window. A view type chosen in the control or the menu is stored in
 * mTypeOfView, copied to the other one and sent out as viewTypeChosen; types set by the program
 * take the same path without the signal. A selection notification resets the search field. Typed
 * text then becomes either a live filter signal or, for site selections, a search run by the
 * QVSiteSearch object. That object also decides whether the save button and menu item are enabled.
 */
#include "mainwindow/QVToolBarHandlr.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVSiteAggregateInterface.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVSearchField.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/Controls/QVSegmentedControl.h"
#include "views/QVViewType.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QToolBar>
#include <QWidget>

namespace C = QVContract;

namespace {

constexpr int kSearchFieldWidth = 220;
constexpr int kSearchFontPoints = 12;
constexpr int kToolbarEdgeMargin = 8;

QString L(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

} // namespace

QVToolBarHandlr::QVToolBarHandlr(QObject* parent)
    : QObject(parent)
{
    mSegmentedControl = new QVSegmentedControl;
    mSegmentedControl->setObjectName(QStringLiteral("ViewTypeControl"));
    // Set before the connection below, so this first choice can't reach changeTheType().
    mSegmentedControl->setSelectedSegment(mTypeOfView);
    connect(mSegmentedControl, &QVSegmentedControl::changeTheType, this, &QVToolBarHandlr::changeTheType);

    mViewMenu = new QMenu(L("View_Menu_Title"));
    mViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    mViewItems = new QActionGroup(this);
    // This policy lets the checked item be unchecked by choosing it again, so
    // setTheViewTypeFromMenu() puts the mark back. It also allows the state with no mark that
    // getmenuItem() leaves.
    mViewItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const char* const titles[] = { "As_List_Menu_Title", "As_List_And_Thumbnails_Menu_Title",
        "As_Thumbnails_Menu_Title", "As_Cover_Flow_Menu_Title" };
    QAction** const items[] = { &mListViewItem, &mListAndThumbnailViewItem, &mThumbnailItem, &mCoverFlowItem };
    // The view type indexes both arrays, so their order must follow the values of QVViewType.
    for (int type = QVViewType::kListView; type <= QVViewType::kListAndCoverFlowView; ++type) {
        QAction* item = mViewMenu->addAction(L(titles[type]));
        item->setObjectName(QString::fromLatin1(titles[type]));
        item->setData(type); // the item's tag is its view type
        item->setCheckable(true);
        mViewItems->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] {
            // Out of the menu (a shortcut) the item was not validated: check now.
            if (validateMenuItem(item))
                setTheViewTypeFromMenu(item);
            else
                item->setChecked(item->data().toInt() == mTypeOfView);
        });
        *items[type] = item;
    }
    // setChecked() doesn't emit triggered, so the handler above stays silent.
    mThumbnailItem->setChecked(true);
    mViewMenu->addSeparator();
    mSearchSaveMenuItem = mViewMenu->addAction(L("Save_Search_Results_Menu_Title"));
    mSearchSaveMenuItem->setObjectName(QStringLiteral("Save_Search_Results_Menu_Title"));
    connect(mSearchSaveMenuItem, &QAction::triggered, this, [this] {
        if (validateMenuItem(mSearchSaveMenuItem))
            saveSearchResults();
    });
    // Items are checked each time the menu opens, as the active window and the saveable search may
    // have changed since.
    connect(mViewMenu, &QMenu::aboutToShow, this, [this] { validateViewMenu(); });
    // Out of the menu every item stays enabled, so that a shortcut reaches it and the item decides then.
    connect(mViewMenu, &QMenu::aboutToHide, this, [this] {
        for (QAction* each : mViewMenu->actions())
            each->setEnabled(true);
    });

    mItmSearchField = new QVSearchField;
    QFont font = mItmSearchField->font();
    font.setPointSize(kSearchFontPoints);
    mItmSearchField->setFont(font);
    mItmSearchField->setFixedWidth(kSearchFieldWidth);
    // A search term in black, a selection's name as a grey hint.
    QPalette palette = mItmSearchField->palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::PlaceholderText, Qt::gray);
    mItmSearchField->setPalette(palette);
    connect(mItmSearchField, &QVSearchField::searchRequested, this, &QVToolBarHandlr::searchForItem);
    // textEdited comes from the user's typing only. Text set by the program, as in
    // searchFieldUIUpdate(), starts no filtering.
    connect(mItmSearchField, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The flag lets the start of editing be reported once, at the first change, until Return
        // or loss of focus ends the edit.
        if (!mIsEditing) {
            mIsEditing = true;
            controlTextDidBeginEditing();
        }
        // In the whole-text mode only Return (or the clear button) searches.
        if (!mItmSearchField->sendsWholeSearchString())
            controlTextDidChange(text);
    });
    connect(mItmSearchField, &QLineEdit::editingFinished, this, [this] { mIsEditing = false; });

    mSaveSearchResults = new QPushButton(L("Save_Search_Button_Title"));
    mSaveSearchResults->setObjectName(QStringLiteral("SaveSearchButton"));
    mSaveSearchResults->setEnabled(false);
    connect(mSaveSearchResults, &QPushButton::clicked, this, &QVToolBarHandlr::saveSearchResults);

    // The recent searches of the last run.
    const QVariant recent = UserDefaults::standardUserDefaults().value(kRecentSearchResults);
    // An invalid value means that nothing was stored, and the field keeps its own list.
    if (recent.isValid())
        setRecentSearchList(recent.toStringList());
    // This needs the save button and the save menu item, which it connects and updates, and has to
    // come before the selection observer, whose handler uses the site search.
    setSiteSearch(new QVSiteSearch(this));

    NotificationCenter& center = NotificationCenter::defaultCenter();
    mSelectionObserver = center.addObserver(
        kHierarchySelectionChangedNotification, {},
        [this](const QVNotification& notification) { searchFieldUIUpdate(notification.userInfo); }, this);
    mResponderObserver = center.addObserver(
        kResponderWillChangeNotification, {}, [this](const QVNotification&) { changeResponder(); }, this);
}

QVToolBarHandlr::~QVToolBarHandlr()
{
    // The observers' callbacks hold this object's pointer, so they go first.
    NotificationCenter::defaultCenter().removeObserver(mSelectionObserver);
    NotificationCenter::defaultCenter().removeObserver(mResponderObserver);
    // What no toolbar took is still ours.
    for (QWidget* widget : { static_cast<QWidget*>(mSegmentedControl), static_cast<QWidget*>(mItmSearchField),
             static_cast<QWidget*>(mSaveSearchResults), static_cast<QWidget*>(mViewMenu) }) {
        // A widget with a parent is deleted by that parent; deleting it here too would free it
        // twice.
        if (widget != nullptr && widget->parent() == nullptr)
            delete widget;
    }
}

void QVToolBarHandlr::placeIn(QToolBar* toolBar)
{
    // addWidget() gives the toolbar ownership of each widget. The expanding spacer pushes the save
    // button and the field to the far end.
    toolBar->addWidget(mSegmentedControl);
    auto* spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);
    toolBar->addWidget(mSaveSearchResults);
    toolBar->addWidget(mItmSearchField);
    auto* margin = new QWidget(toolBar); // keeps the field off the window's edge
    margin->setFixedWidth(kToolbarEdgeMargin);
    toolBar->addWidget(margin);
    // The window flags are passed along because setParent() without them would turn the popup menu
    // into an ordinary child widget.
    if (mViewMenu->parent() == nullptr)
        mViewMenu->setParent(toolBar, mViewMenu->windowFlags());
}

void QVToolBarHandlr::setRegistry(std::shared_ptr<QVAggregateController> registry)
{
    mRegistry = std::move(registry);
    // The registry is passed on only to a site search that this object owns; one owned elsewhere
    // keeps what it has.
    if (mSiteSearch && mSiteSearch->parent() == this)
        mSiteSearch->setRegistry(mRegistry);
}

void QVToolBarHandlr::setSiteSearch(QVSiteSearch* search)
{
    // When handOver() returns false, the connections and the button stay as they are.
    if (!QVSiteSearch::handOver(mSiteSearch, search, this))
        return;
    if (search->parent() == this && mRegistry)
        search->setRegistry(mRegistry);
    connect(search, &QVSiteSearch::saveableChanged, this, [this](bool saveable) {
        if (mSaveSearchResults)
            mSaveSearchResults->setEnabled(saveable);
    });
    connect(search, &QVSiteSearch::saved, this, [this] { mSearchSaveMenuItem->setEnabled(false); });
    // The signal reports later changes only, so the current state is copied once here.
    mSaveSearchResults->setEnabled(search->isSaveable());
}

void QVToolBarHandlr::setShownAggregateSource(std::function<std::shared_ptr<QVAggregate>()> source)
{
    // Once a source is set, shownAggregate() uses its answer alone, even when that is null.
    mShownAggregate = std::move(source);
}

QAction* QVToolBarHandlr::menuItemForType(int viewType) const
{
    switch (viewType) {
    case QVViewType::kListView:
        return mListViewItem;
    case QVViewType::kListAndThumbnailView:
        return mListAndThumbnailViewItem;
    case QVViewType::kThumbnailView:
        return mThumbnailItem;
    case QVViewType::kListAndCoverFlowView:
        return mCoverFlowItem;
    default:
        return nullptr;
    }
}

// ---- the view type ----

void QVToolBarHandlr::changeTheType(int viewType)
{
    // The control already shows the new segment here, so only the menu mark and the signal remain.
    // Choosing the current type again emits nothing.
    if (viewType == mTypeOfView)
        return;
    mTypeOfView = viewType;
    if (QAction* item = getmenuItem(viewType))
        item->setChecked(true);
    Q_EMIT viewTypeChosen(viewType);
}

void QVToolBarHandlr::setTheViewTypeFromMenu(QAction* item)
{
    const int viewType = item->data().toInt();
    // The click has just removed the mark from the current type's item, so it is set again and no
    // change is sent.
    if (viewType == mTypeOfView) {
        item->setChecked(true);
        return;
    }
    mSegmentedControl->setSelectedSegment(viewType);
    mTypeOfView = viewType;
    Q_EMIT viewTypeChosen(viewType);
    // Called for its side effect of clearing every mark; the chosen item gets its own on the next
    // line.
    getmenuItem(viewType);
    item->setChecked(true);
}

void QVToolBarHandlr::changeTheSegmentControlTo(int viewType)
{
    // Stored before the control moves: should the control report this change, changeTheType()
    // finds the same type and stops. No viewTypeChosen is sent from here.
    mTypeOfView = viewType;
    if (QAction* item = getmenuItem(viewType))
        item->setChecked(true);
    mSegmentedControl->setSelectedSegment(viewType);
}

void QVToolBarHandlr::selectThePhotoTag()
{
    mTypeOfView = QVViewType::kThumbnailView;
    // The result needs no null check, as the thumbnail type has a menu item from the constructor
    // on.
    getmenuItem(QVViewType::kThumbnailView)->setChecked(true);
    mSegmentedControl->selectOnlyPhotoSegment();
}

QAction* QVToolBarHandlr::getmenuItem(int viewType) const
{
    // More than a lookup: all marks are cleared first, so a caller that wants one must check the
    // returned item. An unknown type gives null and leaves no mark.
    for (QAction* item : mViewItems->actions())
        item->setChecked(false);
    return menuItemForType(viewType);
}

void QVToolBarHandlr::disableOrEnableControls(bool enable)
{
    // Only the two types with a plain list or a list and thumbnails are affected in the menu; the
    // thumbnail and cover flow items keep their state.
    mSegmentedControl->setListSegmentsDisabled(!enable);
    mListViewItem->setEnabled(enable);
    mListAndThumbnailViewItem->setEnabled(enable);
}

void QVToolBarHandlr::disableOrEnableSegmentControls(bool enable)
{
    mSegmentedControl->setControlDisabled(!enable);
    // Disabling leaves the menu without a mark; enabling brings it back from mTypeOfView, which is
    // not changed here.
    QAction* item = getmenuItem(mTypeOfView);
    if (enable && item != nullptr)
        item->setChecked(true);
}

void QVToolBarHandlr::disableSearch(bool enable)
{
    // True enables the field and false disables it, whatever the method's name suggests.
    mItmSearchField->setEnabled(enable);
}

bool QVToolBarHandlr::isSegmentControlIsSelected() const
{
    return mSegmentedControl->isSegmentControlIsSelected();
}

// ---- the search field ----

void QVToolBarHandlr::searchFieldUIUpdate(const QVariantMap& selection)
{
    mAggregetInfo = selection;
    // The site search has to know the new selection first, because isSaveable() is asked about it
    // below.
    mSiteSearch->selectionChanged(selection);

    const std::shared_ptr<QVAggregateController> held = registry();
    const QString key = selection.value(kAggrKey).toString();
    const std::shared_ptr<QVAggregate> collection = held ? held->aggregateForKey(key) : nullptr;
    // A site that shows its unsaved search shows the search's term; anything else shows its name as a hint.
    const bool showsSearch = collection && !collection->aggregateName().isEmpty() && mSiteSearch->isSaveable();

    mItmSearchField->clear();
    mItmSearchField->setPlaceholderText(selection.value(kAggrName).toString());
    // The name goes in as real text in this case, over the hint set just before.
    if (showsSearch)
        mItmSearchField->setText(collection->aggregateName());
    // In whole-text mode, typing alone sends nothing; see the textEdited handler in the
    // constructor.
    mItmSearchField->setSendsWholeSearchString(mSiteSearch->isSiteSearchSelection(selection));

    mItmSearchField->setEnabled(true);
    bool searchable = true;
    switch (selection.value(kAggrType).toInt()) {
    case QVAggregate::kTrashAggregate:
    case QVAggregate::kBurnAggregate:
    case QVAggregate::kSlideShowAggregate:
        searchable = false;
        break;
    default:
        // A selection with a site needs that site's title filter. Without a registry the map is
        // empty, which counts as no filter. Selections without a site stay searchable.
        if (selection.contains(C::kSiteId)) {
            const QVariantMap capabilities = held
                ? held->searchCapabilitiesForSiteWithKey(selection.value(C::kSiteId).toString())
                : QVariantMap {};
            searchable = capabilities.value(C::kTitleFilter, false).toBool();
        }
        break;
    }
    // This comes last, so that it replaces the text and the hint set above.
    if (!searchable) {
        mItmSearchField->clear();
        mItmSearchField->setEnabled(false);
        mItmSearchField->setPlaceholderText(L("Not_Available"));
    }
}

void QVToolBarHandlr::searchForItem(const QString& text)
{
    // One request from the field takes one of two ways: a site search, or the live filter over the
    // shown items.
    if (mSiteSearch->isSiteSearchSelection(mAggregetInfo))
        mSiteSearch->search(text);
    else
        Q_EMIT filterTextEdited(text);
}

void QVToolBarHandlr::controlTextDidChange(const QString& text)
{
    const std::shared_ptr<QVAggregate> shown = shownAggregate();
    if (shown) {
        // A site's listing and its unsaved search are searched on Return instead.
        const int type = shown->aggregateType();
        const auto* site = dynamic_cast<const QVSiteAggregateInterface*>(shown.get());
        // A site search whose collection doesn't offer the site interface counts as unsaved. A
        // saved one is filtered at each change, like any other collection, and so is the case with
        // nothing shown.
        if (type == QVAggregate::kSiteListingAggregate
            || (type == QVAggregate::kSiteSearchAggregate && (site == nullptr || !site->isSearchAggregateSaved())))
            return;
    }
    Q_EMIT filterTextEdited(text);
}

void QVToolBarHandlr::controlTextDidBeginEditing()
{
    // In the thumbnail view the start of an edit is not reported.
    if (mTypeOfView != QVViewType::kThumbnailView)
        Q_EMIT searchEditingBegan();
}

void QVToolBarHandlr::saveSearchResults()
{
    mSiteSearch->save();
}

void QVToolBarHandlr::changeResponder()
{
    // The window lays the Tab chain that goes on from the field; only the first step is taken here.
    if (mItmSearchField->isEnabled()) {
        mItmSearchField->setFocus(Qt::TabFocusReason);
    } else if (mContentKeyView) {
        // The fallback while the field is disabled; without such a view the focus stays where it
        // is.
        mContentKeyView->setFocus(Qt::TabFocusReason);
    }
}

bool QVToolBarHandlr::validateMenuItem(const QAction* item) const
{
    // While another window is active, every item is refused, whatever the state below.
    if (!isMainWindowKey())
        return false;
    if (item == mSearchSaveMenuItem)
        return mSiteSearch->isSaveable();
    // The const_cast only serves the comparison in contains(), which takes a non-const pointer;
    // the item isn't changed.
    if (item != nullptr && mViewItems->actions().contains(const_cast<QAction*>(item)))
        return !mSegmentedControl->isControlDisabled();
    return false;
}

QString QVToolBarHandlr::searchItem() const
{
    return mItmSearchField->text();
}

void QVToolBarHandlr::setSearcSiteNameAs(const QString& text)
{
    // Set by the program, so it appears as a search term without starting a filter or a search.
    mItmSearchField->setText(text);
}

void QVToolBarHandlr::clearSearchField()
{
    mItmSearchField->setText(QString());
}

void QVToolBarHandlr::setRecentSearchList(const QStringList& searches)
{
    mItmSearchField->setRecentSearches(searches);
}

QStringList QVToolBarHandlr::getRecentSearchlist() const
{
    return mItmSearchField->recentSearches();
}

void QVToolBarHandlr::writeRecentSearchInToUserDefaults() const
{
    // Stored under the key that the constructor reads; this class writes the list nowhere else.
    UserDefaults::standardUserDefaults().setValue(kRecentSearchResults, getRecentSearchlist());
}

std::shared_ptr<QVAggregateController> QVToolBarHandlr::registry() const
{
    // Looked up at each call, so a registry set later takes effect at once. Callers check the
    // result for null.
    return mRegistry ? mRegistry : QVAggregateController::sharedAggregateController();
}

std::shared_ptr<QVAggregate> QVToolBarHandlr::shownAggregate() const
{
    // The order of trust: the given source, then the site search's own collection, then the
    // selected key in the registry.
    if (mShownAggregate)
        return mShownAggregate();
    if (mSiteSearch->searchAggregate())
        return mSiteSearch->searchAggregate();
    const std::shared_ptr<QVAggregateController> held = registry();
    return held ? held->aggregateForKey(mAggregetInfo.value(kAggrKey).toString()) : nullptr;
}

bool QVToolBarHandlr::isMainWindowKey() const
{
    // Without a main window set, the field's own window counts. A field not yet placed in a
    // toolbar is its own window.
    const QWidget* window = mMainWindow ? mMainWindow.data() : mItmSearchField->window();
    return window != nullptr && window->isActiveWindow();
}

void QVToolBarHandlr::validateViewMenu()
{
    for (QAction* each : mViewMenu->actions()) {
        // Separators have no command to check, and validateMenuItem() would refuse them.
        if (!each->isSeparator())
            each->setEnabled(validateMenuItem(each));
    }
}
