/*
 * Connects the play handler and the main window in both directions. The constructor registers this
 * object with the handler and gives the pane callbacks that start playback and answer questions
 * about the player; the overrides carry the players' requests back to the window's parts. Those
 * parts are held by guarded pointers, so one destroyed earlier is skipped.
 */
#include "app/Middleware/QVPlayHost.h"

#include "core/QVAggregate.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlayList.h"

#include <QWidget>

QVPlayHost::QVPlayHost(QVPlayHandler& handler, QVContentPaneController& pane, QWidget* mainWindow,
    QVOutlineViewController* sourceList, QVToolBarHandlr* toolBar)
    : mHandler(handler)
    , mPane(&pane)
    , mMainWindow(mainWindow)
    , mSourceList(sourceList)
    , mToolBar(toolBar)
{
    mHandler.setAppController(this);
    // The callbacks hold the handler and the pane by plain pointer, not this object, so the
    // handler has to live for as long as they are installed.
    QVPlayHandler* target = &mHandler;
    QVContentPaneController* shownPane = &pane;
    pane.setPlayHook(
        [target, shownPane](const QVContentPane::ItemPtr& item, const QList<QVContentPane::ItemPtr>& shown) {
            // The pane shows its whole collection: the players get the collection itself, which is what they
            // delete from and show information for. A filter's or search page's items are only a list.
            const std::shared_ptr<QVAggregate> collection = shownPane->getAggregate();
            if (collection && shownPane->itemListMode() == QVContentPaneController::kWholeCollection)
                target->playItemInAggregate(item, QVPlayList(collection));
            else
                target->playItemInAggregate(item, QVPlayList(shown));
        });
    pane.setPlayerQuestions(
        { [target] { return target->getPlayState(); }, [target] { return target->getPlayWindow(); } });
}

QVPlayHost::~QVPlayHost()
{
    // The pane can outlive this object, and its callbacks would then keep pointing at the handler.
    if (mPane) {
        mPane->setPlayHook(nullptr);
        mPane->setPlayerQuestions({});
    }
}

void QVPlayHost::addSubViewToContentView(QWidget* view)
{
    // With no pane nothing is shown, so the toolbar is left as it is too.
    if (!mPane)
        return;
    mPane->addSubViewToContentView(view);
    tellToolBarToDisableSearch();
}

void QVPlayHost::removeQTviewForThumbnail(bool restoreToolbar)
{
    if (mPane)
        mPane->removeQTviewForThumbnail(restoreToolbar);
    // With false the toolbar stays disabled; with true it comes back even when the pane is gone.
    if (restoreToolbar)
        enableToolBar(true);
}

std::shared_ptr<QVAggregate> QVPlayHost::getSelectedAggregate() const
{
    // The pane shows the collection selected in the source list.
    return mPane ? mPane->getAggregate() : nullptr;
}

void QVPlayHost::makeOrderFront()
{
    if (!mMainWindow)
        return;
    // Raising only changes the stacking order; activating asks for the keyboard as well.
    mMainWindow->raise();
    mMainWindow->activateWindow();
}

void QVPlayHost::selectOutLineNode(const std::shared_ptr<QVAggregate>& collection)
{
    if (collection && mSourceList)
        mSourceList->selectRowForPlay(collection->aggregateKey());
}

void QVPlayHost::selectThumbnilAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list)
{
    // The row comes before the thumbnail because the pane follows the source list's selection. A
    // plain list has no collection, so the selected row then stays.
    if (list.aggregate())
        selectOutLineNode(list.aggregate());
    if (mPane)
        mPane->selectThumbnil(item);
}

void QVPlayHost::tellToolBarToDisableSearch()
{
    enableToolBar(false);
}

void QVPlayHost::enableToolBar(bool enable)
{
    if (!mToolBar)
        return;
    // Despite its name, disableSearch takes the enable flag: false is what turns the search off.
    mToolBar->disableSearch(enable);
    mToolBar->disableOrEnableSegmentControls(enable);
}
