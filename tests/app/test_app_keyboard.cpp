// The main window as a person with only a keyboard meets it, in the running program: Tab walks every control in
// reading order, Ctrl+F reaches the search field, the menu key opens the chosen item's menu in each view, the
// menu bar's titles carry mnemonics, and the source list's Play starts the shown collection.

#include "support/AppSessionTest.h"
#include "support/QtPrinters.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "views/CoverFlow/QVCoverFlowController.h"
#include "views/CoverFlow/QVIKFlowView.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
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
        ASSERT_TRUE(sSession->show(sSession->siteRow(qvtest::kClipwell), qvtest::kClipwell));
        sSession->chooseView(QVViewType::kThumbnailView);
        QVSearchField* field = window()->toolBarHandlr()->searchField();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("clip"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(waitUntil(
            [] {
                const std::shared_ptr<QVAggregate> shown = pane()->getAggregate();
                return shown && shown->aggregateType() == QVAggregate::kSiteSearchAggregate && !pane()->isSearching()
                    && pane()->stripMainButton()->isEnabled();
            },
            std::chrono::seconds(20)));
        pane()->selectItemAtBottom();
    };
    // The photo album site, whose account pop-up shows in the strip.
    const auto albumSite = [] {
        sSession->sourceList()->selectItem(sSession->siteRow(qvtest::kAlbumora));
        ASSERT_TRUE(waitUntil([] { return pane()->strip().accountChooser()->isVisible(); }));
    };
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

} // namespace
