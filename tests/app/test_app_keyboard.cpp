// The main window as a person with only a keyboard meets it, in the running program: Tab walks every control in
// reading order, Ctrl+F reaches the search field, the menu key opens the chosen item's menu in each view, the
// menu bar's titles carry mnemonics, and the source list's Play starts the shown collection.

#include "support/AppSessionTest.h"
#include "support/QtPrinters.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "app/QVMessageBoxPresenter.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "mainwindow/QVUserProfileHandler.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Movie/MovieEngine.h"
#include "playback/Movie/QVMovieController.h"
#include "views/CoverFlow/QVCoverFlowController.h"
#include "views/CoverFlow/QVIKFlowView.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using qvtest::waitUntil;

QStringList names(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

namespace C = QVContract;
using Pane = QVContentPaneController;

class KeyboardInTheProgram : public qvtest::AppSessionTest {
protected:
    static QVMainWindow* window() { return sSession->window(); }
    static Pane* pane() { return sSession->pane(); }
    static QVOutlineView* sources() { return sSession->sourceList()->outlineView(); }

    static std::shared_ptr<QVAggregate> library(int itemType)
    {
        return QVAggregateController::sharedAggregateController()->itemHandler()->defaultAggregateOfTheItemOfType(
            itemType);
    }

    static std::shared_ptr<QVAggregate> showLibrary(int itemType, int count, int viewType)
    {
        return sSession->showLibrary(itemType, count, viewType, QStringLiteral("key"), QStringLiteral(".mp4"));
    }

    static void activate()
    {
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }

    static QString nameOf(const QWidget* widget)
    {
        if (widget == nullptr)
            return QStringLiteral("(none)");
        return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                              : widget->objectName();
    }

    // The controls Tab reaches from the source list until it comes back to it (or gives up).
    static QStringList tabWalk(Qt::Key key = Qt::Key_Tab)
    {
        sources()->setFocus(Qt::OtherFocusReason);
        QStringList walked;
        for (int step = 0; step < 40; ++step) {
            QWidget* from = QApplication::focusWidget();
            if (from == nullptr)
                break;
            QTest::keyClick(from, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget* to = QApplication::focusWidget();
            if (to == sources())
                return walked;
            walked << nameOf(to);
            if (to == from)
                break;
        }
        walked << QStringLiteral("(never back at the source list)");
        return walked;
    }

    // Chooses the item alone, as a click does.
    static void choose(int index)
    {
        if (pane()->viewType() == QVViewType::kThumbnailView) {
            pane()->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ index }, true);
            return;
        }
        auto* list = qobject_cast<QVListViewClass*>(pane()->getListView());
        list->setCurrentIndex(list->model()->index(index, 0));
        list->selectRowIndexes({ index }, false);
    }

    static QMenu* openPopUp() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    static void closePopUp()
    {
        if (QMenu* menu = openPopUp())
            menu->close();
        waitUntil([] { return QApplication::activePopupWidget() == nullptr; });
    }
};

TEST_F(KeyboardInTheProgram, TabWalksEveryControlInReadingOrderAndBack)
{
    const auto inLibrary = [](int itemType, int viewType) {
        return [itemType, viewType] {
            showLibrary(itemType, 3, viewType);
            pane()->selectItemAtBottom(); // the item command buttons want a chosen item
        };
    };
    // A search of the video site, with its strip of pages and Save Search under the items.
    const auto siteSearch = [] {
        ASSERT_TRUE(sSession->searchVideoSite(QStringLiteral("clip")));
        pane()->selectItemAtBottom();
    };
    // The photo album site, whose account pop-up shows in the strip.
    const auto albumSite = [] { ASSERT_TRUE(sSession->showAlbumSite()); };
    const struct {
        const char* what;
        std::function<void()> show;
        std::initializer_list<const char*> chain;
    } cases[] = {
        { "videos as a list", inLibrary(QVMediaItem::kVideoItem, QVViewType::kListView),
            { "ViewTypeControl", "SearchField", "ListView", "TransferButton", "SourceListAddButton" } },
        { "videos as a list under thumbnails", inLibrary(QVMediaItem::kVideoItem, QVViewType::kListAndThumbnailView),
            { "ViewTypeControl", "SearchField", "ThumbnailGrid", "ListView", "TransferButton",
                "SourceListAddButton" } },
        { "videos in cover flow", inLibrary(QVMediaItem::kVideoItem, QVViewType::kListAndCoverFlowView),
            { "ViewTypeControl", "SearchField", "ListView", "TransferButton", "SourceListAddButton" } },
        { "photos as thumbnails", inLibrary(QVMediaItem::kPhotoItem, QVViewType::kThumbnailView),
            { "ViewTypeControl", "SearchField", "ThumbnailGrid", "CreateSlideshowButton", "TransferButton",
                "ZoomSmallButton", "QVZoomSlider", "ZoomBigButton", "SourceListAddButton" } },
        { "a site search", siteSearch,
            { "ViewTypeControl", "SaveSearchButton", "SearchField", "NextPageButton", "StripMainButton",
                "ThumbnailGrid", "SourceListAddButton" } }, // no earlier page: its button is off
        { "the photo album site", albumSite,
            { "ViewTypeControl", "SearchField", "ThumbnailGrid", "SourceListAddButton", "SwitchUserButton" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        activate();
        const QStringList chain = names(c.chain);
        EXPECT_EQ(tabWalk().join(QLatin1Char(' ')), chain.join(QLatin1Char(' ')));
        QStringList backwards = chain;
        std::reverse(backwards.begin(), backwards.end());
        EXPECT_EQ(tabWalk(Qt::Key_Backtab).join(QLatin1Char(' ')), backwards.join(QLatin1Char(' ')))
            << "Shift+Tab walks the chain the other way";
    }
}

// Every control the Tab chain reaches draws its focus: the control's picture with the focus differs from its
// picture without it; in the grid, the picture of the current item's cell.
TEST_F(KeyboardInTheProgram, EveryControlOfTheChainShowsWhereTheFocusIs)
{
    const auto lookOf = [](QWidget* control, const QRect& part) { return control->grab(part).toImage(); };
    const struct {
        const char* what;
        std::function<void()> show;
        bool chosen;
    } cases[] = {
        { "videos as a list", [] { showLibrary(QVMediaItem::kVideoItem, 3, QVViewType::kListView); }, true },
        { "photos as thumbnails", [] { showLibrary(QVMediaItem::kPhotoItem, 3, QVViewType::kThumbnailView); }, true },
        { "photos as thumbnails, none chosen",
            [] { showLibrary(QVMediaItem::kPhotoItem, 3, QVViewType::kThumbnailView); }, false },
        { "the photo album site", [] { ASSERT_TRUE(sSession->showAlbumSite()); },
            false }, // no account chosen: the grid is empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        pane()->selectNone();
        if (c.chosen)
            choose(0);
        activate();
        QList<QWidget*> chain { sources() };
        sources()->setFocus(Qt::OtherFocusReason);
        for (int step = 0; step < 40; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* to = QApplication::focusWidget();
            if (to == nullptr || chain.contains(to))
                break;
            chain << to;
        }
        ASSERT_GT(chain.size(), 3);
        for (QWidget* control : chain) {
            SCOPED_TRACE(nameOf(control).toStdString());
            // The grid shows its focus on the chosen cell, or around all of it when none is chosen.
            QRect part = control->rect();
            if (control == pane()->thumbnailGrid() && c.chosen)
                part = pane()->thumbnailGrid()->viewportRectForCell(0).toAlignedRect().translated(
                    pane()->thumbnailGrid()->viewport()->pos());
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitUntil([control] { return control->hasFocus(); }));
            const QImage focused = lookOf(control, part);
            QWidget* elsewhere = control == sources() ? static_cast<QWidget*>(window()->toolBarHandlr()->searchField())
                                                      : static_cast<QWidget*>(sources());
            elsewhere->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitUntil([control] { return !control->hasFocus(); }));
            EXPECT_NE(focused, lookOf(control, part)) << "the focus does not show";
        }
    }
}

TEST_F(KeyboardInTheProgram, CtrlFGoesToTheSearchFieldFromAnyView)
{
    showLibrary(QVMediaItem::kVideoItem, 3, QVViewType::kListView);
    activate();
    QVSearchField* field = window()->toolBarHandlr()->searchField();
    for (QWidget* from : { static_cast<QWidget*>(sources()), pane()->getListView() }) {
        SCOPED_TRACE(nameOf(from).toStdString());
        from->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([from] { return from->hasFocus(); }));
        QTest::keyClick(from, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([field] { return field->hasFocus(); }));
    }
}

TEST_F(KeyboardInTheProgram, TheMenuKeyOpensTheMenuOfTheChosenItemAtIt)
{
    const struct {
        const char* what;
        int viewType;
        bool shiftF10;
        QWidget* (*keyView)();
    } cases[] = {
        { "the grid", QVViewType::kThumbnailView, false,
            [] { return static_cast<QWidget*>(pane()->thumbnailGrid()); } },
        { "the grid, Shift+F10", QVViewType::kThumbnailView, true,
            [] { return static_cast<QWidget*>(pane()->thumbnailGrid()); } },
        { "the list", QVViewType::kListView, false, [] { return pane()->getListView(); } },
        { "the cover flow", QVViewType::kListAndCoverFlowView, false,
            [] { return static_cast<QWidget*>(pane()->coverFlowController()->getCoverFlowView()); } },
        { "the list under the cover flow", QVViewType::kListAndCoverFlowView, true,
            [] { return pane()->getListView(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showLibrary(QVMediaItem::kVideoItem, 24, c.viewType);
        activate();
        // The first item is chosen; the middle of the view (where the key's menu used to land) shows another.
        choose(0);
        QWidget* view = c.keyView();
        view->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([view] { return view->hasFocus(); }));
        QTest::keyClick(view, c.shiftF10 ? Qt::Key_F10 : Qt::Key_Menu, c.shiftF10 ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_TRUE(waitUntil([] { return openPopUp() != nullptr; })) << "no menu opened";
        EXPECT_EQ(pane()->getSelectedItemIndices(), QList<int> { 0 }) << "the menu acts on the chosen item";
        closePopUp();

        // The desktop's own menu key event, as X11 sends it: at the middle of the focused view.
        const QPoint middle(view->width() / 2, view->height() / 2);
        QContextMenuEvent fromDesktop(QContextMenuEvent::Keyboard, middle, view->mapToGlobal(middle));
        QApplication::sendEvent(view, &fromDesktop);
        ASSERT_TRUE(waitUntil([] { return openPopUp() != nullptr; })) << "no menu opened from the desktop's event";
        EXPECT_EQ(pane()->getSelectedItemIndices(), QList<int> { 0 }) << "not the item in the middle of the view";
        closePopUp();
    }
}

TEST_F(KeyboardInTheProgram, TheMenuKeyInTheSourceListOpensTheSelectedRowsMenu)
{
    // The Trash's row, which has a menu, chosen among rows above and below it.
    std::shared_ptr<QVAggregate> trash;
    for (const std::shared_ptr<QVAggregate>& each : QVAggregateController::sharedAggregateController()->aggregateList())
        trash = each->aggregateType() == QVAggregate::kTrashAggregate ? each : trash;
    ASSERT_NE(trash, nullptr);
    sSession->sourceList()->selectItem(sSession->sourceList()->nodeOfKey(trash->aggregateKey()));
    activate();
    sources()->setFocus(Qt::OtherFocusReason);
    const QVOutlineViewNode* selected = sources()->selectedNode();
    ASSERT_NE(selected, nullptr);
    const QRect row = sources()->visualRect(sources()->indexAtRow(sources()->selectedRow()));
    QTest::keyClick(sources(), Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([] { return openPopUp() != nullptr; })) << "no menu opened";
    EXPECT_EQ(sources()->selectedNode(), selected) << "the selection stays where the person put it";
    const QPoint at = sources()->viewport()->mapFromGlobal(openPopUp()->pos());
    EXPECT_TRUE(at.y() >= row.top() && at.y() <= row.bottom()) << "the menu opens at the row, not at " << at.y();
    closePopUp();
}

TEST_F(KeyboardInTheProgram, EveryMenuOfTheBarHasItsOwnMnemonic)
{
    QSet<QChar> letters;
    for (QAction* menu : window()->menuBar()->actions()) {
        const QString title = menu->text();
        const qsizetype amp = title.indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << title.toStdString();
        ASSERT_LT(amp + 1, title.size());
        const QChar letter = title.at(amp + 1).toLower();
        EXPECT_FALSE(letters.contains(letter)) << title.toStdString();
        letters.insert(letter);
    }
    EXPECT_GE(letters.size(), 6) << "Quorvel, File, Edit, View, Controls, Help";
}

TEST_F(KeyboardInTheProgram, TheSourceListsPlayStartsTheShownCollection)
{
    const std::shared_ptr<QVAggregate> videos = showLibrary(QVMediaItem::kVideoItem, 3, QVViewType::kListView);
    const Pane::PlayHook kept = pane()->playHook();
    QList<QVMediaItemPtr> played;
    pane()->setPlayHook([&played](const QVMediaItemPtr& item, const QList<QVMediaItemPtr>&) { played << item; });
    const struct {
        const char* what;
        int chosen;
        int plays;
    } cases[] = {
        { "nothing chosen: from the first item", -1, 0 },
        { "from the chosen item", 2, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        played.clear();
        pane()->selectNone();
        if (c.chosen >= 0)
            choose(c.chosen);
        sources()->setFocus(Qt::OtherFocusReason);
        sources()->onRemoteButtonDown(16); // the remote's Play
        ASSERT_EQ(played.size(), 1);
        EXPECT_EQ(played.first(), pane()->itemAtIndex(c.plays));
    }
    pane()->setPlayHook(kept);
}

// The keyboard alone, as a person without a mouse goes: a video found on its site is downloaded from its menu, a
// new collection is made and named from the File menu, the video is added to it from its menu and played from
// it, and the accounts sheet of the photo album site is opened from its pop-up and closed with Escape. Every step
// is a key sent where the keyboard is (an open menu, or the focused control); only the waits look inside.
class KeyboardWalk : public KeyboardInTheProgram {
protected:
    static QWidget* keyboardIsAt()
    {
        if (QWidget* popUp = QApplication::activePopupWidget())
            return popUp;
        // A closed pop-up hands the activation back to the window under it, as the desktop does; the offscreen
        // platform can leave it with the hidden menu when the menu's activation arrives after it closed.
        if (QWidget* active = QApplication::activeWindow(); active != nullptr && !active->isVisible()) {
            window()->activateWindow();
            waitUntil([] { return QApplication::activeWindow() == window(); });
        }
        if (QWidget* focused = QApplication::focusWidget())
            return focused;
        return QApplication::activeWindow();
    }

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* at = keyboardIsAt();
        ASSERT_NE(at, nullptr) << "the keyboard is nowhere";
        QTest::keyClick(at, key, modifiers);
    }

    static QString plain(QString text) { return text.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0); }

    // In the menu that is open, Down until the entry of that title is lit, then Return.
    static ::testing::AssertionResult chooseInMenu(const QString& title)
    {
        if (!waitUntil([] { return openPopUp() != nullptr; }))
            return ::testing::AssertionFailure() << "no menu is open for " << title.toStdString();
        QMenu* menu = openPopUp();
        QStringList seen;
        for (int step = 0; step < 40; ++step) {
            if (QAction* lit = menu->activeAction()) {
                if (plain(lit->text()) == title) {
                    QTest::keyClick(menu, Qt::Key_Return);
                    return ::testing::AssertionSuccess();
                }
                seen << plain(lit->text());
            }
            QTest::keyClick(menu, Qt::Key_Down);
        }
        return ::testing::AssertionFailure()
            << "no entry " << title.toStdString() << " among " << seen.join(QStringLiteral(", ")).toStdString();
    }

    // Up and Down in the source list until its chosen row is the one of that key, and its collection shown.
    static ::testing::AssertionResult goToSource(const QString& key)
    {
        const QVOutlineViewNode* row = sSession->siteRow(key);
        return goToSource(row != nullptr ? row : sSession->sourceList()->nodeOfKey(key), key);
    }

    static ::testing::AssertionResult goToSource(const QVOutlineViewNode* target, const QString& key)
    {
        sources()->setFocus(Qt::TabFocusReason); // where the keyboard starts in the main window
        if (target == nullptr)
            return ::testing::AssertionFailure() << "no row for " << key.toStdString();
        for (const Qt::Key direction : { Qt::Key_Down, Qt::Key_Up }) {
            for (int step = 0; step < 60 && sources()->selectedNode() != target; ++step)
                QTest::keyClick(sources(), direction);
        }
        if (sources()->selectedNode() != target)
            return ::testing::AssertionFailure() << "the arrows never reached " << key.toStdString();
        // The photo album site shows nothing until an account is chosen: its pop-up is what it shows.
        const bool shown
            = waitUntil([&key] { return sSession->paneShows(key) || pane()->strip().accountChooser()->isVisible(); },
                std::chrono::seconds(30));
        if (!shown)
            return ::testing::AssertionFailure() << key.toStdString() << " is not shown";
        return ::testing::AssertionSuccess();
    }

    // Tab from the source list to the view of the items.
    static QWidget* tabToTheItems()
    {
        for (int step = 0; step < 12; ++step) {
            QTest::keyClick(keyboardIsAt(), Qt::Key_Tab);
            QWidget* at = QApplication::focusWidget();
            if (at == pane()->thumbnailGrid() || at == pane()->getListView())
                return at;
        }
        return nullptr;
    }

    // Arrows through the items until the chosen one is `wanted` (or the first one that `wanted` accepts).
    static QVMediaItemPtr arrowTo(QWidget* view, const std::function<bool(const QVMediaItemPtr&)>& wanted)
    {
        const Qt::Key next = view == pane()->thumbnailGrid() ? Qt::Key_Right : Qt::Key_Down;
        for (int step = 0; step <= pane()->itemCount(); ++step) {
            QTest::keyClick(view, next);
            const QList<int> chosen = pane()->getSelectedItemIndices();
            if (chosen.size() == 1 && wanted(pane()->itemAtIndex(chosen.first())))
                return pane()->itemAtIndex(chosen.first());
        }
        return nullptr;
    }
};

TEST_F(KeyboardWalk, DownloadsMakesACollectionAddsPlaysAndOpensTheAccounts)
{
    activate();
    const QString videos = library(QVMediaItem::kVideoItem)->aggregateKey();

    // The video site; the first post with a file not yet downloaded, downloaded from its menu.
    ASSERT_TRUE(goToSource(qvtest::kClipwell));
    QWidget* view = tabToTheItems();
    ASSERT_NE(view, nullptr) << "Tab never reached the items";
    const QVMediaItemPtr video = arrowTo(view, [](const QVMediaItemPtr& item) {
        return item && item->state() == QVMediaItem::kNotDownloaded
            && item->downloadURL().endsWith(QLatin1String(".mp4"));
    });
    ASSERT_NE(video, nullptr) << "no post to download";
    press(Qt::Key_Menu);
    ASSERT_TRUE(chooseInMenu(Localization::string(QStringLiteral("Download"))));
    ASSERT_TRUE(waitUntil([&video] { return video->state() == QVMediaItem::kDownloaded; }, std::chrono::seconds(120)))
        << "state " << video->state();
    EXPECT_EQ(library(QVMediaItem::kVideoItem)->itemForKey(video->itemID()), video);
    // The downloads' collection came and went in the source list; the keyboard stayed with the items.
    EXPECT_EQ(keyboardIsAt(), view) << nameOf(keyboardIsAt()).toStdString();

    // A new video collection from the File menu, named in its row's editor.
    const QList<std::shared_ptr<QVAggregate>> before
        = QVAggregateController::sharedAggregateController()->aggregateList();
    press(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(chooseInMenu(Localization::string(QStringLiteral("New_Video_Collection"))));
    std::shared_ptr<QVAggregate> made;
    ASSERT_TRUE(waitUntil([&] {
        for (const std::shared_ptr<QVAggregate>& each :
            QVAggregateController::sharedAggregateController()->aggregateList())
            made = before.contains(each) ? made : each;
        return made != nullptr;
    }));
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }))
        << "the new row's name editor has not the keyboard";
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(keyboardIsAt(), QStringLiteral("Walked"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&made] { return made->aggregateName() == QStringLiteral("Walked"); }))
        << made->aggregateName().toStdString();

    // The video added to it from its menu in the library.
    ASSERT_TRUE(goToSource(videos));
    view = tabToTheItems();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(arrowTo(view, [&video](const QVMediaItemPtr& item) { return item == video; }), video);
    press(Qt::Key_Menu);
    ASSERT_TRUE(chooseInMenu(Localization::string(QStringLiteral("Add_to_Collection"))));
    ASSERT_TRUE(waitUntil([] { return openPopUp() && openPopUp()->title() != QString(); }));
    ASSERT_TRUE(chooseInMenu(QStringLiteral("Walked")));
    ASSERT_TRUE(waitUntil([&] { return made->itemForKey(video->itemID()) != nullptr; }));

    // Played from the collection with Return, and back with Escape.
    ASSERT_TRUE(goToSource(made->aggregateKey()));
    view = tabToTheItems();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(arrowTo(view, [&video](const QVMediaItemPtr& item) { return item && item->itemID() == video->itemID(); }),
        nullptr);
    press(Qt::Key_Return);
    const auto movie
        = [] { return dynamic_cast<QVMovieController*>(sSession->app().playHandler()->movieController()); };
    ASSERT_TRUE(waitUntil(
        [&] { return movie() && movie()->getPlayItem() && movie()->getPlayItem()->itemID() == video->itemID(); },
        std::chrono::seconds(60)))
        << "Return did not play the video";
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return pane()->carrier()->currentView() == view && !movie()->engine()->isPlaying(); },
        std::chrono::seconds(60)))
        << "Escape did not give the browser back";

    // The photo album site's accounts sheet, from its pop-up in the strip, shown by the program's own presenter.
    AlertPresenter::setShared(std::make_shared<QVMessageBoxPresenter>());
    ASSERT_TRUE(goToSource(qvtest::kAlbumora));
    QComboBox* accounts = nullptr;
    for (int step = 0; step < 12 && accounts == nullptr; ++step) {
        press(Qt::Key_Tab);
        accounts = qobject_cast<QComboBox*>(QApplication::focusWidget());
    }
    ASSERT_NE(accounts, nullptr) << "Tab never reached the account pop-up";
    EXPECT_EQ(accounts->objectName(), QStringLiteral("SwitchUserButton"));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([accounts] { return accounts->view()->isVisible(); })) << "the pop-up did not open";
    const QString manage = Localization::string(QStringLiteral("Manage_User_Accounts"));
    for (int step = 0; step < 12 && accounts->view()->currentIndex().data().toString() != manage; ++step)
        QTest::keyClick(accounts->view(), Qt::Key_Down);
    QTest::keyClick(accounts->view(), Qt::Key_Return);
    QDialog* sheet = window()->userProfileHandler()->userProfileWindow();
    ASSERT_TRUE(waitUntil([sheet] { return sheet->isVisible(); })) << "the accounts sheet did not open";
    ASSERT_TRUE(waitUntil([sheet] { return sheet->isAncestorOf(QApplication::focusWidget()); }))
        << "the sheet has not the keyboard";
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([sheet] { return !sheet->isVisible(); })) << "Escape did not close the sheet";
}

} // namespace
