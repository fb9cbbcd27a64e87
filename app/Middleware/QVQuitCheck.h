#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The check every quit runs before anything is lost, and the save of the user's data: a burn refuses the quit;
// an update, downloads or an export under way are named in one confirmation; then the unfinished downloads are
// cancelled and the library is written when it changed. A write that fails asks whether to stay (and try again
// later) or to quit without the session's changes; the previous file stays whole either way. The answers come
// later, on the main thread, because the alerts do not block. Main thread only.
class QVQuitCheck {
public:
    // The activity bits of the application status the check reads.
    static constexpr int kUpdateBit = 8;
    static constexpr int kExportBit = 16;

    // What the check reaches; a part left empty does not exist (yet) and counts as idle.
    struct Parts {
        std::function<bool()> mainWindowHasSheet;
        std::function<void()> switchToNormalModeWhileDisplayingWindow;
        std::function<int()> appStatus;
        std::function<bool()> downloadsInProgress;
        // The slideshow editor stores its open slideshow, the player its volume and window frame.
        std::function<void()> storeOpenWork;
        std::function<void()> cancelDownloads;
        std::function<int()> unsavedChanges;
        // Writes "Save.xml": 0 written, QVXmlWriter::kNoSpaceLeft not for want of room, anything else not.
        std::function<int()> save;
        std::function<QWidget*()> alertParent;
        std::function<QString()> documentsPath;
    };
    using Decision = std::function<void(bool)>;

    explicit QVQuitCheck(Parts parts);

    // May the application terminate? `decided` gets true to quit now, false to stay. A quit asked for while
    // the check's own alert is up is refused quietly, as is one while the main window shows a sheet.
    void applicationShouldTerminate(const Decision& decided);
    // The same for the main window's close button: closing it quits.
    void windowShouldClose(const Decision& decided) { applicationShouldTerminate(decided); }

    // The session ends or the system asks the program to end: no one can answer an alert. Cancels the
    // unfinished downloads and writes the library when it changed; false when it changed and could not be
    // written.
    bool saveWithoutDialogs();

    // Burns, from the burner's notifications.
    void burningStarted() { mIsBurning = true; }
    void burningFinish() { mIsBurning = false; }
    bool isBurning() const { return mIsBurning; }

    bool isChecking() const { return mChecking; }
    bool shouldTerminate() const { return mShouldTerminate; }

    // "A is", "A and B are", "A, B and C are": the names joined with the localised joining words.
    static QString activityPhrase(const QStringList& names);

    // The steps, as the quit runs them; public so that each can be driven on its own.
    void putSheetForBurnInProgress();
    void checkForApplicationProgressAndDisplayAlertPanel(const Decision& goOn);
    // downloading: downloads are among the activities (the message then says they can be downloaded again).
    void displayProgessAlert(const QStringList& activities, bool downloading, const Decision& goOn);
    void putAlertForProgressAlertMessage(const QString& title, const QString& message, const Decision& goOn);
    // `stop` gets true when the quit must stop.
    void saveAggregates(const Decision& stop);

private:
    QWidget* alertParent() const;
    int appStatus() const;
    bool writeLibrary();

    Parts mParts;
    bool mIsBurning = false;
    bool mIsSaved = false;
    bool mShouldTerminate = false;
    bool mChecking = false; // an alert of the check is up
    int mLastSaveResult = 0; // what the last save answered
};
