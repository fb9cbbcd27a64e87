#pragma once

#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVSearchNotifications.h"
#include "mainwindow/QVSiteSearch.h"
#include "views/Controls/QVSegmentedControl.h"
#include "views/QVViewType.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QToolBar;
class QVAggregate;
class QVAggregateController;
class QWidget;

// The recent searches in the preferences.
inline const QString kRecentSearchResults = QStringLiteral("Recent_Search_Results");

// The main window's toolbar: the view-type switch with the View menu's view-type items, the search field and the
// button that saves a site search. The field follows the source list's selection: with a site (or its unsaved
// search) selected, Return hands the text to the site search (QVSiteSearch), which asks the registry for a new
// search of the site; with a collection selected, every change the user types filters the shown items by title;
// for the Trash, the burn collection, slideshows and sites that cannot search by title it is disabled. The save
// button and the View menu's item save the site search. Main thread only.
//
// The content pane is reached only through the signals below and the site search both are handed; it tells the
// toolbar what it shows through setShownAggregateSource and where the keyboard goes next through
// setContentKeyView.
class QVToolBarHandlr : public QObject {
    Q_OBJECT

public:
    explicit QVToolBarHandlr(QObject* parent = nullptr);
    ~QVToolBarHandlr() override;

    // Puts the switch, the field and the save button in the toolbar.
    void placeIn(QToolBar* toolBar);
    // The registry the field asks about the selection (and the toolbar's own site search asks searches of); by
    // default the program's.
    void setRegistry(std::shared_ptr<QVAggregateController> registry);
    // The site search the field's text goes to (not null); by default one of the toolbar's own.
    void setSiteSearch(QVSiteSearch* search);
    QVSiteSearch* siteSearch() const { return mSiteSearch; }
    // The window whose being the active one enables the menu items; by default the field's window.
    void setMainWindow(QWidget* window) { mMainWindow = window; }
    // The collection the content pane shows (the live filter depends on its type); by default the current search
    // collection, else the selected one.
    void setShownAggregateSource(std::function<std::shared_ptr<QVAggregate>()> source);
    // The item view the keyboard goes to after the field (or instead of it while the field is disabled).
    void setContentKeyView(QWidget* view) { mContentKeyView = view; }

    QVSegmentedControl* segmentedControl() const { return mSegmentedControl; }
    QVSearchField* searchField() const { return mItmSearchField; }
    QPushButton* saveSearchButton() const { return mSaveSearchResults; }
    // The View menu: the four view-type items and the item that saves the search.
    QMenu* viewMenu() const { return mViewMenu; }
    QAction* searchSaveMenuItem() const { return mSearchSaveMenuItem; }
    // The View menu's item of a view type; nullptr for others.
    QAction* menuItemForType(int viewType) const;

    // ---- the view type ----
    int typeOfView() const { return mTypeOfView; }
    void setTypeOfView(int viewType) { mTypeOfView = viewType; }
    // The switch chose a type: when it differs, it becomes the type, its item is ticked and the pane redraws.
    void changeTheType(int viewType);
    // The same from the View menu, selecting the type's segment too.
    void setTheViewTypeFromMenu(QAction* item);
    // The pane restored a collection's saved type: no redraw.
    void changeTheSegmentControlTo(int viewType);
    // Thumbnails, with the list segments of the switch disabled.
    void selectThePhotoTag();
    // Clears every tick and answers the item of the type (nullptr for others).
    QAction* getmenuItem(int viewType) const;
    // Photo collections have no list: false disables the list segments and their menu items.
    void disableOrEnableControls(bool enable);
    // false disables the whole switch and clears every tick; true enables it and ticks the current type.
    void disableOrEnableSegmentControls(bool enable);
    // true enables the search field, false disables it.
    void disableSearch(bool enable);
    bool isSegmentControlIsSelected() const;

    // ---- the search field ----
    // Prepares the field for a new selection of the source list.
    void searchFieldUIUpdate(const QVariantMap& selection);
    // The field's action: a site search, giving one up (empty text) or the title filter.
    void searchForItem(const QString& text);
    // Every change the user typed (the live filter).
    void controlTextDidChange(const QString& text);
    void controlTextDidBeginEditing();
    // The save button's and the View menu's Save Search.
    void saveSearchResults();
    // Tab left the source list: the field takes the keyboard, or the item view when the field is disabled.
    void changeResponder();
    bool validateMenuItem(const QAction* item) const;

    QString searchItem() const;
    void setSearcSiteNameAs(const QString& text);
    void clearSearchField();
    void setAggregateInfoDictionary(const QVariantMap& info) { mAggregetInfo = info; }
    const QVariantMap& aggregateInfo() const { return mAggregetInfo; }
    void setRecentSearchList(const QStringList& searches);
    QStringList getRecentSearchlist() const;
    void writeRecentSearchInToUserDefaults() const;

Q_SIGNALS:
    // The pane redraws in this view type.
    void viewTypeChosen(int viewType);
    // The pane filters the shown items by this title text (empty: all of them).
    void filterTextEdited(const QString& text);
    // The user started typing while a list is shown: the pane keeps its columns.
    void searchEditingBegan();

private:
    std::shared_ptr<QVAggregateController> registry() const;
    std::shared_ptr<QVAggregate> shownAggregate() const;
    bool isMainWindowKey() const;
    void validateViewMenu();

    QPointer<QVSegmentedControl> mSegmentedControl;
    QAction* mListViewItem = nullptr;
    QAction* mListAndThumbnailViewItem = nullptr;
    QAction* mThumbnailItem = nullptr;
    QAction* mCoverFlowItem = nullptr;
    QActionGroup* mViewItems = nullptr;
    QPointer<QMenu> mViewMenu;
    QAction* mSearchSaveMenuItem = nullptr;
    QPointer<QVSearchField> mItmSearchField;
    QPointer<QPushButton> mSaveSearchResults;
    int mTypeOfView = QVViewType::kThumbnailView;
    QVariantMap mAggregetInfo; // the source list's last selection
    QPointer<QVSiteSearch> mSiteSearch;

    std::shared_ptr<QVAggregateController> mRegistry;
    QPointer<QWidget> mMainWindow;
    QPointer<QWidget> mContentKeyView;
    std::function<std::shared_ptr<QVAggregate>()> mShownAggregate;
    bool mIsEditing = false; // the user typed since the field last lost the keyboard
    std::uint64_t mSelectionObserver = 0;
    std::uint64_t mResponderObserver = 0;
};
