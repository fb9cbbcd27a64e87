#pragma once

#include "views/Controls/QVButton.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBurnStrip;

// The strip under the items: which row the shown collection's state calls for, and its controls (the search's
// pages and Save Search, the burn's status and controls, the account pop-up, a smart folder's Download Now and
// Edit, or Cancel). The pane decides what the buttons do; the strip only lays them out for a row. Main thread only.
class QVContentStrip {
public:
    // The strip under the items, by the first state that holds.
    enum StripRow : int { kNoStrip, kBurnStrip, kSearchStrip, kAccountStrip, kCancelStrip, kDownloadNowStrip };

    // What the shown collection's state says, in the order the rows are chosen.
    struct Facts {
        bool burnCollection = false;
        bool siteSearch = false; // a site search the user may save
        bool noResults = false;
        bool accountSite = false;
        bool smartFolderDownloading = false;
        bool smartFolderWaiting = false;
    };
    static StripRow rowFor(const Facts& facts);

    // What the row's controls show beyond the row itself.
    struct Pages {
        bool previous = false; // an earlier search page exists
        bool next = false; // a later search page exists and none is being fetched
        bool downloadNow = false; // the smart folder's site allows Download Now
    };

    // Makes the strip's widget inside parent, which owns it.
    explicit QVContentStrip(QWidget* parent);
    QVContentStrip(const QVContentStrip&) = delete;
    QVContentStrip& operator=(const QVContentStrip&) = delete;
    // The burn strip's own controls take their places in the strip: its indicator first, its buttons last.
    void placeBurnControls(QVBurnStrip& burnStrip);

    QWidget* widget() const { return mStrip; }
    QVButton* mainButton() const { return mMainButton; }
    // A waiting smart folder's second button: edits its rules, enabled with Download Now.
    QVButton* editButton() const { return mEditButton; }
    QPushButton* previousPageButton() const { return mPreviousButton; }
    QPushButton* nextPageButton() const { return mNextButton; }
    QLabel* burnStatusField() const { return mBurnStatusField; }
    // The photo-album site's account pop-up, shown in the strip on the account row.
    void setAccountChooser(QWidget* chooser, StripRow shownRow);
    QWidget* accountChooser() const { return mAccountChooser; }
    // The buttons Tab reaches, left to right (the account pop-up aside: the window places it).
    QList<QWidget*> tabControls() const;
    // Lays the strip out for the row; without a strip on show its controls keep their state.
    void apply(StripRow row, const Pages& pages);

private:
    QPointer<QWidget> mStrip;
    QVBurnStrip* mBurnStrip = nullptr;
    QPushButton* mPreviousButton = nullptr;
    QPushButton* mNextButton = nullptr;
    QLabel* mBurnStatusField = nullptr;
    QVButton* mMainButton = nullptr;
    QVButton* mEditButton = nullptr;
    QPointer<QWidget> mAccountChooser;
};
