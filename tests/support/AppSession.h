#pragma once

// The program's application controller run in a test process: started as bin/quorvel starts it (the agreement
// already given), its site plug-ins aimed at a site simulator for this run only, its real main window shown and
// active; and the small look-ups a test needs to drive that window as a person does.

#include "app/Middleware/QVAppController.h"
#include "app/Middleware/QVMenuCommands.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVOutlineViewController.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class QVAggregate;
class QVOutlineViewNode;

namespace qvtest {

class AppSession {
public:
    // `siteSettings`: the "Key=Value" lines the simulator gives (qvsim::installAllSites). A scheduled launch
    // shows only its tray icon.
    explicit AppSession(const QStringList& siteSettings, QVLaunchMode launchMode = QVLaunchMode::Normal);
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // init, then the launch's continuation; fails when the main window did not come up shown and active (in a
    // scheduled launch: when the user's data was not loaded).
    ::testing::AssertionResult start();

    QVAppController& app() const { return *mApp; }
    QVMainWindow* window() const { return mApp->getMainWindow(); }
    QVContentPaneController* pane() const { return window()->contentPaneController(); }
    QVOutlineViewController* sourceList() const { return window()->outlineViewController(); }

    // The site's row of the source list; nullptr when it has none.
    QVOutlineViewNode* siteRow(const QString& siteId) const;
    // Selects the row and waits until the pane shows the collection of `key` whole.
    ::testing::AssertionResult show(QVOutlineViewNode* row, const QString& key) const;
    // The pane shows the collection of that key, every item of it in.
    bool paneShows(const QString& key) const;
    // A site's collection has every item the site answered; any other collection is always whole.
    static bool settled(const std::shared_ptr<QVAggregate>& collection);
    // The View menu's choice of a view type.
    void chooseView(int viewType) const;
    // A search of the video site for `text` typed in the search field, shown as thumbnails, its strip of pages
    // and Save Search under the items; fails when its page did not come.
    ::testing::AssertionResult searchVideoSite(const QString& text) const;
    // The photo album site chosen in the source list; fails when its account pop-up did not show in the strip.
    ::testing::AssertionResult showAlbumSite() const;
    // The library of the item type filled up to `count` viewed items whose files are there (named from `idPrefix`,
    // with the file name's `suffix`), shown in the view type.
    std::shared_ptr<QVAggregate> showLibrary(
        int itemType, int count, int viewType, const QString& idPrefix, const QString& suffix) const;
    // Runs a menu command as the person does: the menu opens (which validates its items), then the item.
    ::testing::AssertionResult runCommand(QVMenuCommands::Command which) const;

private:
    std::unique_ptr<QVAppController> mApp;
};

} // namespace qvtest
