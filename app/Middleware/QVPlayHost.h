#pragma once

#include "playback/Handler/QVPlayHandlerHost.h"

#include <QPointer>

class QVContentPaneController;
class QVOutlineViewController;
class QVPlayHandler;
class QVToolBarHandlr;

// Joins the play handler to the main window: the content pane's play commands go to the handler, and what the
// players ask of the main window (the pane's view slot, the source list's selection, the toolbar) comes back
// through here. Lives as long as the handler uses it. Main thread only.
class QVPlayHost : public QVPlayHandlerHost {
public:
    // The source list and the toolbar may be missing (nullptr): their parts are then skipped.
    QVPlayHost(QVPlayHandler& handler, QVContentPaneController& pane, QWidget* mainWindow,
        QVOutlineViewController* sourceList = nullptr, QVToolBarHandlr* toolBar = nullptr);
    ~QVPlayHost() override;

    void addSubViewToContentView(QWidget* view) override;
    void removeQTviewForThumbnail(bool restoreToolbar) override;
    std::shared_ptr<QVAggregate> getSelectedAggregate() const override;
    QWidget* getMainWindow() const override { return mMainWindow; }
    void makeOrderFront() override;
    void selectOutLineNode(const std::shared_ptr<QVAggregate>& collection) override;
    void selectThumbnilAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list) override;
    void tellToolBarToDisableSearch() override;

private:
    void enableToolBar(bool enable);

    QVPlayHandler& mHandler;
    QPointer<QVContentPaneController> mPane;
    QPointer<QWidget> mMainWindow;
    QPointer<QVOutlineViewController> mSourceList;
    QPointer<QVToolBarHandlr> mToolBar;
};
