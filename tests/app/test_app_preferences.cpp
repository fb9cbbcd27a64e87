// The preferences window: each setting read and written, the site list merged, ticked and reordered, and the
// parental lock against a fake administrator check.

#include "app/Middleware/QVItemCommandServices.h"
#include "app/Middleware/QVPreferenceDefaults.h"
#include "app/QVPreferenceWindowController.h"
#include "app/QVScriptedAlertPresenter.h"
#include "app/QVSiteList.h"
#include "app/QVTableViewController.h"
#include "app/SysctlTask.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

using namespace QVPreferenceDefaults;
using Answer = AdminAuthority::Answer;

// The entry has no checkbox state, so a tick seen later was put there by the code under test. An
// id "A" with order 0 gives the name "A Site" and, unless an address is passed, one with the
// lower-cased id as its host.
QVariantMap site(const QString& id, int order, const QString& url = {})
{
    return { { QVSiteList::kSiteId, id }, { QVSiteList::kSiteName, id + QStringLiteral(" Site") },
        { QVSiteList::kSiteURL, url.isEmpty() ? QStringLiteral("http://%1.example/").arg(id.toLower()) : url },
        { QVSiteList::kSiteType, 0 }, { QVSiteList::kSiteOrder, order } };
}

// "A,B" -> { "A", "B" }; "" -> {}
QStringList list(const char* csv)
{
    return QString::fromLatin1(csv).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Keeps the order of the entries, so one list comparison checks both membership and order. An
// entry without an identifier gives an empty string instead of being skipped, and so makes the
// comparison fail.
QStringList ids(const QVariantList& list)
{
    QStringList result;
    for (const QVariant& entry : list)
        result.append(entry.toMap().value(QVSiteList::kSiteId).toString());
    return result;
}

// The starting point of most window tests: the order numbers 0, 1 and 2 agree with the positions,
// so a site that turns up elsewhere was moved by the test.
QVariantList threeSites()
{
    return { site(QStringLiteral("A"), 0), site(QStringLiteral("B"), 1), site(QStringLiteral("C"), 2) };
}

// Stands in for the administrator check: a test sets the next answer, then reads how often it was
// asked and whether the last request was interactive. It grants unless told otherwise.
class FakeAuthority : public AdminAuthority {
public:
    Answer next = Answer::Granted;
    int asked = 0;
    Answer checkAdministrator(bool interactive, QString* message) override
    {
        ++asked;
        lastInteractive = interactive;
        // The message is written for this answer alone, so a caller that may get it must pass a
        // valid pointer.
        if (next == Answer::Unavailable)
            *message = QStringLiteral("no system bus here");
        return next;
    }
    bool lastInteractive = false;
};

UserDefaults& prefs()
{
    return UserDefaults::standardUserDefaults();
}

class PreferencesTest : public ::testing::Test {
protected:
    // Table tests also call this by hand, once for each row. The run number goes up each time, so
    // the framework's own call uses prefs-1.conf and the first row prefs-2.conf, which does not
    // exist yet. The window of the row before must be gone by then, because the task it was built
    // on is replaced here.
    void SetUp() override
    {
        prefs().setStoragePathForTesting(mFolder.filePath(QStringLiteral("prefs-%1.conf").arg(++mRun)));
        mPresenter = std::make_shared<QVScriptedAlertPresenter>();
        AlertPresenter::setShared(mPresenter);
        mAuthority = std::make_shared<FakeAuthority>();
        // The function reads mRoot when it is called, not when the task is made, so a test can
        // still set mRoot after SetUp.
        mTask = std::make_unique<SysctlTask>(mAuthority, [this] { return mRoot; });
    }
    // The window goes first, while the presenter and the preferences file it works with are still
    // in place. A second call finds no window and does no harm, which the table tests need: the
    // framework calls this once more after their last row.
    void TearDown() override
    {
        mWindow.reset();
        AlertPresenter::setShared(nullptr);
        prefs().setStoragePathForTesting(QString());
    }
    // Makes a new window and only then destroys the one before it, so a reference or control
    // pointer from an earlier call dangles afterwards. What carries over between two windows of a
    // test is the preferences, which is how tests check what was stored.
    QVPreferenceWindowController& window(const QVariantList& sites = threeSites())
    {
        mWindow = std::make_unique<QVPreferenceWindowController>(sites, *mTask);
        return *mWindow;
    }
    // Counts posts of name from now on.
    std::shared_ptr<int> countPosts(const QString& name)
    {
        // The observer shares ownership of the counter, so a post that comes after the test's own
        // pointer has gone still finds a live number.
        auto count = std::make_shared<int>(0);
        mTokens.push_back(
            NotificationCenter::defaultCenter().addObserver(name, {}, [count](const QVNotification&) { ++*count; }));
        return count;
    }
    // The observers are removed here and not in TearDown, so in a table test those of earlier rows
    // go on counting. That does not disturb later rows, as each row reads only the counters it
    // made itself.
    ~PreferencesTest() override
    {
        for (auto token : mTokens)
            NotificationCenter::defaultCenter().removeObserver(token);
    }

    QTemporaryDir mFolder;
    std::shared_ptr<QVScriptedAlertPresenter> mPresenter;
    std::shared_ptr<FakeAuthority> mAuthority;
    std::unique_ptr<SysctlTask> mTask;
    // Declared after mTask and so destroyed before it, even if TearDown did not run: the window
    // was given a reference to the task.
    std::unique_ptr<QVPreferenceWindowController> mWindow;
    std::vector<NotificationCenter::Token> mTokens;
    // What the task is told when it asks whether the program runs as the super-user.
    bool mRoot = false;
    int mRun = 0; // table rows each start from empty preferences
};

TEST_F(PreferencesTest, FirstStartShowsTheDefaultsAndStoresTheSiteList)
{
    auto& w = window();
    // No button has been clicked: making the window is enough to store the merged list.
    EXPECT_EQ(ids(prefs().value(QVSiteList::kSiteInformation).toList()), list("A,B,C"));
    for (const QVariant& entry : prefs().value(QVSiteList::kSiteInformation).toList())
        EXPECT_TRUE(entry.toMap().value(QVSiteList::kCheckboxState).toBool());
    EXPECT_EQ(w.selectedView(), QStringLiteral("General"));
    EXPECT_TRUE(w.mCheckForUpdatesButton->isChecked());
    EXPECT_FALSE(w.mKeepOriginalButton->isChecked());
    EXPECT_TRUE(w.mDownladVeltrioVideoButton->isChecked());
    EXPECT_TRUE(w.mPlaySoundEffectsCheckBox->isChecked());
    EXPECT_EQ(w.mDisplayWindowForVideo->currentIndex(), 0);
    EXPECT_EQ(w.mPlayPhotoModeButton->currentIndex(), 0);
    EXPECT_TRUE(w.mShowPlayButton->isChecked());
    EXPECT_TRUE(w.mShowQuicklookButton->isChecked());
    EXPECT_TRUE(w.mDisplayWarningCheckBox->isChecked());
    EXPECT_TRUE(w.mViewingRestrictedVideo->isChecked()); // the restriction is on by default
    // The parental boxes show their values but cannot be changed until the lock is opened.
    EXPECT_FALSE(w.mViewingRestrictedVideo->isEnabled());
    // The button's object name tells the state of the lock: "Lock" while shut, "unlock" while
    // open.
    EXPECT_EQ(w.mLockButton->objectName(), QStringLiteral("Lock"));
}

// The rows share one preferences file. Each flips a key of its own, so what an earlier row stored
// does not matter to a later one.
TEST_F(PreferencesTest, EachCheckBoxWritesItsKeyOnOk)
{
    struct Row {
        const char* key;
        // A pointer to member, not to a box, because each row makes two windows and needs the same
        // box in both.
        QCheckBox* QVPreferenceWindowController::*box;
        // Whether the stored value is read back as a number, 0 or 1, or as a boolean.
        bool integer;
    };
    const Row rows[] = {
        { "CheckForUpdates", &QVPreferenceWindowController::mCheckForUpdatesButton, true },
        { "KeepOriginalVideos", &QVPreferenceWindowController::mKeepOriginalButton, true },
        { "DownladHighQualityVideo", &QVPreferenceWindowController::mDownladVeltrioVideoButton, true },
        { "PlaySoundEffects", &QVPreferenceWindowController::mPlaySoundEffectsCheckBox, false },
        { "ShowPlayButtonOption", &QVPreferenceWindowController::mShowPlayButton, true },
        { "ShowQuicklookButton", &QVPreferenceWindowController::mShowQuicklookButton, true },
        { "DisplayWarning", &QVPreferenceWindowController::mDisplayWarningCheckBox, false },
        { "ViewRestrictedVideos", &QVPreferenceWindowController::mViewingRestrictedVideo, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        auto& w = window();
        QCheckBox* box = w.*row.box;
        const bool before = box->isChecked();
        // Flipping works from either default: a box that starts ticked must store 0 or false, one
        // that starts clear 1 or true. The restricted-video and warning boxes can be set although
        // the lock is shut, since disabling a widget stops the user's input and not calls from
        // code.
        box->setChecked(!before);
        w.okButtonClick();
        const QVariant stored = prefs().value(QString::fromLatin1(row.key));
        if (row.integer)
            EXPECT_EQ(stored.toLongLong(), before ? 0 : 1);
        else
            EXPECT_EQ(stored.toBool(), !before);
        // A new window shows the stored value.
        EXPECT_EQ((window().*row.box)->isChecked(), !before);
    }
}

TEST_F(PreferencesTest, TheOlderVideoKeyFillsTheNewOneAndOkWritesBoth)
{
    // Must be set before the window is made, because the choice is read from the preferences at
    // that time.
    prefs().setValue(QStringLiteral("WindowForVideoDisplay"), 1);
    auto& w = window();
    EXPECT_EQ(w.mDisplayWindowForVideo->currentIndex(), 1);
    w.mDisplayWindowForVideo->setCurrentIndex(3);
    w.mPlayPhotoModeButton->setCurrentIndex(1);
    w.okButtonClick();
    EXPECT_EQ(prefs().integerValue(kWindowForVideoDisplayNewkey), 3);
    // The older key held 1, so 0 shows that OK rewrote it. It does not get the new choice, 3,
    // which goes to the new key alone.
    EXPECT_EQ(prefs().integerValue(QStringLiteral("WindowForVideoDisplay")), 0);
    EXPECT_EQ(prefs().integerValue(kPhotoDisplayMode), 1);
}

// Each row makes one change, clicks OK and counts three kinds of announcement. The photo mode row
// expects none, which shows that OK by itself announces nothing.
TEST_F(PreferencesTest, OkAnnouncesOnlyWhatChanged)
{
    struct Row {
        const char* what;
        std::function<void(QVPreferenceWindowController&)> change;
        int buttons;
        int videoMode;
        int updates;
    };
    const Row rows[] = {
        { "photo mode only", [](auto& w) { w.mPlayPhotoModeButton->setCurrentIndex(1); }, 0, 0, 0 },
        { "play button", [](auto& w) { w.mShowPlayButton->setChecked(false); }, 1, 0, 0 },
        { "quick look button", [](auto& w) { w.mShowQuicklookButton->setChecked(false); }, 1, 0, 0 },
        { "video mode", [](auto& w) { w.mDisplayWindowForVideo->setCurrentIndex(2); }, 0, 1, 0 },
        { "update check", [](auto& w) { w.mCheckForUpdatesButton->setChecked(false); }, 0, 0, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Fresh preferences for each row. Otherwise a button switched off and stored by one row
        // would still be off in the next window, and its announcements could no longer be told
        // apart from those of the row's own change.
        SetUp();
        // The counters start before the window is made, so a post sent while it is being built
        // would count too and fail the row.
        auto buttons = countPosts(QVPreferenceWindowController::kShowPlayButtonOptionChangeNotification);
        auto video = countPosts(QVPreferenceWindowController::kVideoPlayModeChangedNotification);
        auto& w = window();
        int updates = 0;
        // This change is reported through a callback and not a notification. The one row that
        // causes it unticks the box, so the value passed must be false.
        w.setCheckForUpdatesChanged([&updates](bool on) {
            EXPECT_FALSE(on);
            ++updates;
        });
        row.change(w);
        w.okButtonClick();
        EXPECT_EQ(*buttons, row.buttons);
        EXPECT_EQ(*video, row.videoMode);
        EXPECT_EQ(updates, row.updates);
        TearDown();
    }
}

TEST_F(PreferencesTest, TheDownloadLocationIsStoredOnlyByOkAndMustBeUsable)
{
    // Read before the window is made, as the value that a cancel and a refused OK must both leave
    // in place.
    const QString stored = prefs().stringValue(kDownloadLocation);
    auto& w = window();
    const QString chosen = mFolder.filePath(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    w.setDownloadPath(chosen);
    EXPECT_EQ(w.mDownloadLocation->text(), chosen);
    w.cancelButtonClick();
    EXPECT_EQ(prefs().stringValue(kDownloadLocation), stored);

    // A folder that is not there is refused with a message; nothing is stored.
    w.setDownloadPath(mFolder.filePath(QStringLiteral("gone")));
    EXPECT_TRUE(w.mDownloadLocation->text().contains(QStringLiteral("not found")));
    // A second, valid change made together with the unusable folder, to show that a refused OK
    // stores neither of them.
    w.mKeepOriginalButton->setChecked(true);
    w.okButtonClick();
    EXPECT_EQ(mPresenter->shown(), QStringList { QStringLiteral("Preferences_Location_Unusable") });
    EXPECT_EQ(prefs().stringValue(kDownloadLocation), stored);
    // The refusal covers the whole window: the box was ticked, yet its key still reads 0.
    EXPECT_EQ(prefs().integerValue(kKeepOriginalVideos), 0);

    w.setDownloadPath(chosen);
    w.okButtonClick();
    EXPECT_EQ(prefs().stringValue(kDownloadLocation), chosen);
    w.resetDownloadLocation();
    // Only the start of the label is compared, so the path may be followed by other text.
    EXPECT_TRUE(w.mDownloadLocation->text().startsWith(defaultDownloadLocation()));
}

TEST_F(PreferencesTest, ThePaneChoiceIsStoredAtOnce)
{
    auto& w = window();
    w.toggleActivePreferenceView(QStringLiteral("Parental"));
    EXPECT_EQ(prefs().stringValue(kLastSelectedView), QStringLiteral("Parental"));
    w.cancelButtonClick();
    // Cancel does not bring the earlier pane back, unlike the other settings, which wait for OK.
    EXPECT_EQ(prefs().stringValue(kLastSelectedView), QStringLiteral("Parental"));
    EXPECT_EQ(window().selectedView(), QStringLiteral("Parental"));
    prefs().setValue(kLastSelectedView, QStringLiteral("Bogus"));
    // A stored name that matches no pane falls back to General instead of leaving the window
    // without one.
    EXPECT_EQ(window().selectedView(), QStringLiteral("General"));
}

// Calls the merge directly, without a window or preferences. The stored list decides the order and
// the ticks, while the discovered list adds new sites and supplies good addresses.
TEST(SiteListMerge, AddsNewSitesAtTheirOrderAndRepairsBadEntries)
{
    const QVariantMap a = site(QStringLiteral("A"), 0), b = site(QStringLiteral("B"), 1),
                      c = site(QStringLiteral("C"), 2);
    QVariantMap untickedB = b;
    untickedB.insert(QVSiteList::kCheckboxState, false);
    QVariantMap noOrder = site(QStringLiteral("N"), 0);
    // Taken out altogether, which is not the same as an order of 0, to test a site that does not
    // say where it belongs.
    noOrder.remove(QVSiteList::kSiteOrder);
    QVariantMap badUrl = c;
    badUrl.insert(QVSiteList::kSiteURL, QStringLiteral("file:///etc/passwd"));
    struct Row {
        const char* what;
        QVariantList stored;
        QVariantList discovered;
        const char* expected;
        // How many stored entries had to be mended or dropped. Adding a new site or keeping one
        // whose plug-in has gone is not a repair.
        int repairs;
    };
    // In the first row the stored order C, B, A is kept and D, with order 1, goes in at position
    // 1, giving C, D, B, A. Order 9 is past the end of a list of one, so Z is appended. A second A
    // is dropped and counts as one repair.
    const Row rows[] = {
        { "fourth site at order 1", { c, untickedB, a }, { a, b, c, site(QStringLiteral("D"), 1) }, "C,D,B,A", 0 },
        { "no order goes first", { a, b }, { a, b, noOrder }, "N,A,B", 0 },
        { "order beyond the end goes last", { a }, { a, site(QStringLiteral("Z"), 9) }, "A,Z", 0 },
        { "gone plug-in stays", { a, b, c }, { a, b }, "A,B,C", 0 },
        { "arrival balanced by a removal", { a, b }, { a, site(QStringLiteral("D"), 5) }, "A,B,D", 0 },
        { "duplicates dropped", { a, a, b }, { a, b }, "A,B", 1 },
        { "bad address taken from the plug-in", { a, badUrl }, { a, c }, "A,C", 1 },
        { "bad address of a gone site dropped", { a, badUrl }, { a }, "A", 1 },
        { "entry without identifier dropped", { QVariantMap {}, a }, { a }, "A", 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QStringList repairs;
        const QVariantList merged = QVSiteList::mergedList(row.stored, row.discovered, &repairs);
        EXPECT_EQ(ids(merged), list(row.expected));
        EXPECT_EQ(repairs.size(), row.repairs);
        for (const QVariant& entry : merged) {
            const QVariantMap map = entry.toMap();
            EXPECT_TRUE(map.value(QVSiteList::kSiteURL).toString().startsWith(QStringLiteral("http")));
            // Holds for the first row only, the one whose stored list has B unticked. The
            // discovered B has no tick state, and the merge must not let that undo the user's
            // choice.
            if (map.value(QVSiteList::kSiteId) == QStringLiteral("B") && row.stored.contains(untickedB)) {
                EXPECT_FALSE(map.value(QVSiteList::kCheckboxState).toBool()); // ticks kept
            }
        }
    }
}

TEST_F(PreferencesTest, TheSiteListIsMergedWhenTheWindowIsMadeAndStoredByOk)
{
    // Stores A, B, C first, so that the second window has a list to merge D into and does not
    // behave as on a first start.
    window();
    QVariantList sites = threeSites();
    sites.append(site(QStringLiteral("D"), 1));
    auto& w = window(sites);
    // D has order 1 and lands between A and B. The merged list is stored when the window is made,
    // before any click.
    EXPECT_EQ(ids(prefs().value(QVSiteList::kSiteInformation).toList()), list("A,D,B,C"));
    QVTableViewController* model = w.siteTable();
    ASSERT_TRUE(
        model->setData(model->index(0, QVTableViewController::CheckboxColumn), Qt::Unchecked, Qt::CheckStateRole));
    // Unticking has changed the window's own copy only: the stored entry stays ticked until OK.
    EXPECT_TRUE(
        prefs().value(QVSiteList::kSiteInformation).toList().at(0).toMap().value(QVSiteList::kCheckboxState).toBool());
    w.okButtonClick();
    EXPECT_FALSE(
        prefs().value(QVSiteList::kSiteInformation).toList().at(0).toMap().value(QVSiteList::kCheckboxState).toBool());
}

TEST_F(PreferencesTest, TheLastTickedSiteCannotBeUnticked)
{
    auto& w = window();
    QVTableViewController* model = w.siteTable();
    const auto tick = [model](int row, Qt::CheckState state) {
        return model->setData(model->index(row, QVTableViewController::CheckboxColumn), state, Qt::CheckStateRole);
    };
    EXPECT_TRUE(tick(0, Qt::Unchecked));
    EXPECT_TRUE(tick(1, Qt::Unchecked));
    // Two of the three sites are already unticked, so this would leave none. The model refuses by
    // returning false, shows the warning and keeps the tick.
    EXPECT_FALSE(tick(2, Qt::Unchecked));
    EXPECT_EQ(mPresenter->shown(), QStringList { QStringLiteral("Display_Warning_Msg") });
    EXPECT_EQ(model->index(2, QVTableViewController::CheckboxColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    w.cancelButtonClick();
    // Cancel also undoes the changes that had been accepted: the first site is ticked again.
    EXPECT_EQ(model->index(0, QVTableViewController::CheckboxColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(PreferencesTest, DraggingARowMovesIt)
{
    struct Row {
        const char* what;
        int from;
        int dropRow; // gap before this row; -1 with a parent row: onto that row
        int ontoRow;
        const char* expected;
    };
    // Drop positions are counted with the dragged row still in place. Moving A from row 0 to gap 2
    // puts it before C, giving B, A, C, and gap 3 is the end of the list. Gap 1 is right above row
    // 1 itself, so B stays where it is.
    const Row rows[] = {
        { "first to after the last", 0, 3, -1, "B,C,A" },
        { "first down by one", 0, 2, -1, "B,A,C" },
        { "last to the top", 2, 0, -1, "C,A,B" },
        { "onto a row goes before it", 2, -1, 1, "A,C,B" },
        { "onto itself stays", 1, 1, -1, "A,B,C" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new window for each row starts again from A, B, C, since no row clicks OK and the
        // moves are never stored.
        auto& w = window();
        QVTableViewController* model = w.siteTable();
        // Two cells of the same row count as one dragged row. The caller owns the returned data,
        // hence the unique_ptr.
        std::unique_ptr<QMimeData> data(model->mimeData({ model->index(row.from, 1), model->index(row.from, 2) }));
        ASSERT_TRUE(data);
        // An invalid parent means a drop between rows, at dropRow. A valid one means a drop onto
        // that row, with dropRow at -1.
        const QModelIndex parent = row.ontoRow >= 0 ? model->index(row.ontoRow, 0) : QModelIndex();
        ASSERT_TRUE(model->canDropMimeData(data.get(), Qt::CopyAction, row.dropRow, 0, parent));
        EXPECT_TRUE(model->dropMimeData(data.get(), Qt::CopyAction, row.dropRow, 0, parent));
        EXPECT_EQ(ids(w.getSiteInformation()), list(row.expected));
    }
    auto& w = window();
    QVTableViewController* model = w.siteTable();
    EXPECT_EQ(model->mimeData({ model->index(0, 1), model->index(1, 1) }), nullptr); // one row at a time
}

TEST_F(PreferencesTest, TheLockAsksTheAdministratorCheck)
{
    struct Row {
        const char* what;
        Answer answer;
        bool unlocked;
        const char* alerts;
    };
    const Row rows[] = {
        { "granted", Answer::Granted, true, "" },
        { "refused", Answer::Refused, false, "" },
        { "unavailable", Answer::Unavailable, false, "Parental_Lock_Unavailable" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Gives each row a new task, so rights granted in the first row cannot leave the lock open
        // in the next.
        SetUp();
        auto& w = window();
        mAuthority->next = row.answer;
        w.toggleAuthorization();
        EXPECT_TRUE(mAuthority->lastInteractive);
        EXPECT_EQ(w.mViewingRestrictedVideo->isEnabled(), row.unlocked);
        EXPECT_EQ(w.mDisplayWarningCheckBox->isEnabled(), row.unlocked);
        EXPECT_EQ(w.mLockButton->objectName(), row.unlocked ? QStringLiteral("unlock") : QStringLiteral("Lock"));
        EXPECT_EQ(mTask->isAuthenticated(), row.unlocked);
        // A refusal shows no alert, as the person has just answered the check. Only a check that
        // could not be made needs explaining.
        EXPECT_EQ(mPresenter->shown(), list(row.alerts));
        TearDown();
    }
}

TEST_F(PreferencesTest, TheLockShutsAgainByItsButtonOkAndCancel)
{
    auto deauthenticated = countPosts(SysctlTask::kDeauthenticatedNotification);
    auto& w = window();
    w.toggleAuthorization();
    ASSERT_TRUE(w.mViewingRestrictedVideo->isEnabled());
    // The same button shuts an open lock, and does so without asking the administrator check
    // again.
    w.toggleAuthorization();
    EXPECT_FALSE(w.mViewingRestrictedVideo->isEnabled());
    EXPECT_FALSE(mTask->isAuthenticated());
    EXPECT_EQ(*deauthenticated, 1);

    w.toggleAuthorization();
    w.mViewingRestrictedVideo->setChecked(false); // lift the restriction
    w.okButtonClick();
    EXPECT_FALSE(prefs().boolValue(kViewRestrictedVideos));
    // The lock is shut by OK itself. The window object stays usable after OK and after Cancel, so
    // the test goes on with the same one.
    EXPECT_FALSE(w.mViewingRestrictedVideo->isEnabled());
    EXPECT_FALSE(mTask->isAuthenticated());

    w.toggleAuthorization();
    w.cancelButtonClick();
    EXPECT_FALSE(w.mViewingRestrictedVideo->isEnabled());
    // One post for each way of shutting: the button, OK and Cancel. The check was asked three
    // times as well, once for each opening.
    EXPECT_EQ(*deauthenticated, 3);
    EXPECT_EQ(mAuthority->asked, 3);
}

TEST_F(PreferencesTest, TheSuperUserIsNeverLocked)
{
    // Set before the window is made, because the boxes must be enabled from the start, without a
    // click on the padlock.
    mRoot = true;
    mAuthority->next = Answer::Unavailable; // no system bus: a check that asked would fail
    auto& w = window();
    EXPECT_TRUE(w.mViewingRestrictedVideo->isEnabled());
    w.toggleAuthorization(); // the padlock, clicked
    EXPECT_TRUE(w.mViewingRestrictedVideo->isEnabled());
    w.cancelButtonClick();
    EXPECT_TRUE(w.mViewingRestrictedVideo->isEnabled());
    // The item menus lift a restriction through the same rights, and the super-user holds them too.
    QVSysctlParentalLock lock(*mTask);
    QString message;
    EXPECT_EQ(lock.authenticate(&message), QVParentalLock::Answer::Granted) << message.toStdString();
    lock.deauthenticate();
    // Giving the rights back has no effect for the super-user: the task still counts as
    // authenticated.
    EXPECT_TRUE(mTask->isAuthenticated());
    // Neither the window nor the menus' lock may reach the check. Had one done so, the Unavailable
    // answer set above would have denied the rights.
    EXPECT_EQ(mAuthority->asked, 0);
    EXPECT_EQ(mPresenter->shown(), QStringList());
}

TEST(PolkitAuthorityTest, WithoutASystemBusTheLockStaysShutAndSaysWhy)
{
    // Points to a socket that does not exist. It is set before the authority is made, so that the
    // authority cannot reach the real system bus of the machine running the test.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus");
    PolkitAuthority authority;
    QString message;
    // Unavailable and not Refused: the caller can then show the reason, which the message must
    // contain.
    EXPECT_EQ(authority.checkAdministrator(false, &message), Answer::Unavailable);
    EXPECT_TRUE(message.contains(QStringLiteral("stay locked"))) << message.toStdString();
}

// Saves each pane as a picture when QUORVEL_SCREENSHOT_DIR names a folder, to be looked at.
TEST_F(PreferencesTest, EachPaneDraws)
{
    auto& w = window();
    w.show();
    w.activateWindow();
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    QList<int> heights;
    QList<QImage> toolbars;
    const auto* toolbar = w.findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    // The order matters: the comparisons after the loop use index 0 for General, 1 for Playback
    // and 2 for Parental.
    for (const QString& pane : { QStringLiteral("General"), QStringLiteral("Playback"), QStringLiteral("Parental") }) {
        w.toggleActivePreferenceView(pane);
        const QImage image = w.grab().toImage();
        EXPECT_FALSE(image.isNull());
        heights.append(w.height());
        // Cut down to the toolbar, so that differences in the panes' own contents cannot make the
        // pictures differ.
        toolbars.append(image.copy(toolbar->geometry()));
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(QStringLiteral("preferences-%1.png").arg(pane)));
    }
    w.hide();
    // Each pane gets the height it needs: the site list makes General the tallest.
    EXPECT_GT(heights.at(0), heights.at(1));
    EXPECT_GT(heights.at(0), heights.at(2));
    // The toolbar shows which pane is up: its picture is another for each.
    EXPECT_NE(toolbars.at(0), toolbars.at(1));
    EXPECT_NE(toolbars.at(1), toolbars.at(2));
    EXPECT_NE(toolbars.at(0), toolbars.at(2));
}

} // namespace

// Stands after the unnamed namespace but can still use the fixture, whose name is visible to the
// rest of this source file. The local variable prefs hides the function of the same name here.
TEST_F(PreferencesTest, AScreenReaderNamesEveryControl)
{
    QVPreferenceWindowController& prefs = window();
    const auto name = [](QObject* object) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
        // An object without an accessible interface gives an empty name, and so fails in the same
        // way as a control without a name.
        return face ? face->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(name(prefs.mDownloadLocation), QStringLiteral("Save downloads in:"));
    EXPECT_EQ(name(prefs.mLockButton), QStringLiteral("Parental Lock"));
    QAccessibleInterface* lock = QAccessible::queryAccessibleInterface(prefs.mLockButton);
    EXPECT_EQ(lock->text(QAccessible::Description), prefs.mLockButtonText->text());

    // The site table's ticks are named by their sites.
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(prefs.mSiteTable)->tableInterface();
    ASSERT_NE(table, nullptr);
    QStringList ticks;
    for (int row = 0; row < table->rowCount(); ++row)
        ticks << table->cellAt(row, QVTableViewController::CheckboxColumn)->text(QAccessible::Name);
    QStringList sites;
    for (int row = 0; row < table->rowCount(); ++row)
        sites << table->cellAt(row, QVTableViewController::SiteNameColumn)->text(QAccessible::Name);
    EXPECT_EQ(ticks, sites);
    // The comparison above would also hold if a tick and its site were both unnamed, so empty
    // names are ruled out separately.
    EXPECT_FALSE(sites.contains(QString()));

    // Every control of every pane has a name.
    for (QWidget* widget : prefs.findChildren<QWidget*>()) {
        // Only what can take the keyboard focus counts as a control. Plain labels and containers
        // have no focus policy by default and are passed over.
        if (widget->focusPolicy() == Qt::NoFocus || widget->isHidden())
            continue;
        // A failure is reported with the object name, or with the class name if the widget has
        // none. The temporary string behind the character pointer lives until the end of the whole
        // statement, long enough to be printed.
        EXPECT_FALSE(name(widget).isEmpty())
            << (widget->objectName().isEmpty() ? widget->metaObject()->className()
                                               : widget->objectName().toStdString().c_str());
    }
}
