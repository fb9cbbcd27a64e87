// The shell's and the main window's controls as a person meets them in the running program, against the site
// simulator: the list's progress moved on by the idle timer, accounts kept whatever the site answered, the
// network-failure icon, the help pages, the support information, what the Edit and File menus offer, and dates
// written the person's way.

#include "support/AppSession.h"
#include "support/DialogShowingAlerts.h"
#include "support/FakeNotificationServer.h"
#include "support/ProgramWorld.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVDockIconStatusHandler.h"
#include "app/Middleware/QVIdleTimer.h"
#include "app/Middleware/QVIdleWork.h"
#include "app/Middleware/QVLauncherEntry.h"
#include "app/QVAppIcon.h"
#include "app/QVULA.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVImageStore.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "export/QVXorrisoBackend.h"
#include "mainwindow/QVBurnController.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVUserProfileHandler.h"
#include "mainwindow/SmartFolders/QVSmartFolderEditor.h"
#include "platform/AppPaths.h"
#include "platform/Keychain.h"
#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/Info/QVPreviewURLDownloadSheet.h"
#include "views/List/QVListCellValues.h"
#include "views/List/QVListTableModel.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using qvtest::waitUntil;
using Command = QVMenuCommands::Command;

using qvtest::kAlbumora;
using qvtest::kClipwell;
// Upper limit for waits that depend on the simulator answering a request or failing to; purely
// local changes use the default of waitUntil or a shorter limit.
constexpr auto kNetworkWait = 90s;

// Where the program asked the desktop to open a file, instead of opening it.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // The slot is looked up by its name, so renaming open or changing its QUrl parameter breaks
    // the registration without a compile error. It is also why this class needs Q_OBJECT and the
    // moc include at the end.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The registration holds for the whole process, so it is withdrawn with the object and later
    // tests get the ordinary handling of file links back.
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    // The widget is held by a bare pointer and used again in the destructor, so it must outlive
    // the counter.
    explicit PaintCounter(QWidget* widget)
        : mWidget(widget)
    {
        widget->installEventFilter(this);
    }
    ~PaintCounter() override { mWidget->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints as it would without the counter.
        return false;
    }

private:
    QWidget* mWidget;
};

// One size and one pixel format for every icon, so that two icons can be compared with == on the
// images.
QImage iconPicture(const QIcon& icon)
{
    return icon.pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The stored image goes through a QIcon as well, so it is scaled the same way as the icons it is
// compared with.
QImage namedIconPicture(const QString& name)
{
    return iconPicture(QIcon(QPixmap::fromImage(QVImageStore::imageStore().imageNamed(name))));
}

// A file that cannot be opened and an empty file both give an empty string; callers have to check
// for text they expect.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The session is static and usually outlives the test that started it: the next startSession or
// the end of the suite closes it. A test therefore begins with startSession and must not rely on
// what an earlier test left on screen.
class ShellEndToEnd : public qvtest::ProgramWorldTest {
protected:
    static void SetUpTestSuite()
    {
        ProgramWorldTest::SetUpTestSuite();
        // Lives as long as the suite, not the session, so passwords saved in one session can be
        // read after a restart within a test.
        sKeychain = std::make_unique<Keychain::ScopedInMemoryBackend>();
        // Written before any session starts, so the program finds its own version recorded as the
        // agreed one.
        UserDefaults::standardUserDefaults().setValue(QVULA::kAgreedVersionKey, QStringLiteral(QUORVEL_VERSION));
    }

    static void TearDownTestSuite()
    {
        // Undone in the reverse order of the setup: the session goes first, while the keychain
        // backend and the simulated world it uses still exist.
        endSession();
        sKeychain.reset();
        ProgramWorldTest::TearDownTestSuite();
    }

    // Installed afresh for each test, so the list of shown alerts covers that test alone.
    void SetUp() override { mAlerts = qvtest::DialogShowingAlerts::install(); }

    // Takes back whatever a test changed outside the session, even when a failed assertion ended
    // it early. The sticky hanging fault of the download test, for instance, would otherwise stall
    // the downloads of later tests.
    void TearDown() override
    {
        Reachability::shared().clearStateForTesting();
        sSimulator->clearFaults();
        sSimulator->setAcceptingConnections(true);
        qvtest::ScriptedAlerts::uninstall();
    }

    static ::testing::AssertionResult startSession(QVLaunchMode launch = QVLaunchMode::Normal)
    {
        // Closing the previous session first lets a test call this twice to get a restart. Both
        // sessions are built on the same sSettings.
        endSession();
        sSession = std::make_unique<qvtest::AppSession>(sSettings, launch);
        // sSession is set even when the start fails, so callers must assert the result before they
        // use the session.
        return sSession->start();
    }
    static void endSession()
    {
        // Does nothing without a session, so it may be called repeatedly. A running program is
        // told to quit before its objects are destroyed.
        if (sSession)
            sSession->app().quitWithoutDialogs();
        sSession.reset();
    }
    // Valid only between startSession and endSession; there is no null check. Pointers obtained
    // through it die with that session.
    static qvtest::AppSession& session() { return *sSession; }
    static QVContentPaneController* pane() { return sSession->pane(); }

    // Whether the command's menu, as it opens, offers the command.
    static bool offered(Command which)
    {
        // The action's parent has to be the menu itself. For any other parent the answer is false,
        // the same as for a disabled command.
        QAction* action = session().app().menuCommands()->action(which);
        auto* menu = qobject_cast<QMenu*>(action->parent());
        if (!menu)
            return false;
        // Emitting the signal stands in for opening the menu, which gives its handlers the chance
        // to update the actions. The state is read before aboutToHide, while the menu counts as
        // open; without the first signal it could be out of date.
        Q_EMIT menu->aboutToShow();
        const bool enabled = action->isEnabled();
        Q_EMIT menu->aboutToHide();
        return enabled;
    }

    // Adds an account in the photo-album site's sheet, as a person fills it in.
    static void addAccount(const QString& name, const QString& user, const QString& password)
    {
        // The caller must already have selected the site in the source list. The assertions here
        // only leave this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test
        // as well.
        QVUserProfileHandler* accounts = session().window()->userProfileHandler();
        accounts->manageUserAccount();
        ASSERT_TRUE(waitUntil([&] { return accounts->userProfileWindow()->isVisible(); }));
        QTest::mouseClick(accounts->addButton(), Qt::LeftButton);
        for (const auto& [field, text] : { std::pair { accounts->profileNameField(), name },
                 std::pair { accounts->userIdField(), user }, std::pair { accounts->passwordField(), password } }) {
            // With everything selected, insert replaces what the field held, so text left from an
            // earlier account does not get mixed into the new one.
            field->selectAll();
            field->insert(text);
        }
        QTest::mouseClick(accounts->applyButton(), Qt::LeftButton);
        QTest::mouseClick(accounts->doneButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !accounts->userProfileWindow()->isVisible(); }));
        // Makes the main window active again once the sheet is gone, so that what follows acts on
        // it.
        session().window()->activateWindow();
    }

    std::shared_ptr<qvtest::DialogShowingAlerts> mAlerts;
    static inline std::unique_ptr<qvtest::AppSession> sSession;
    static inline std::unique_ptr<Keychain::ScopedInMemoryBackend> sKeychain;
};

// The download is frozen in mid-transfer and the idle timer removed, which leaves one tick run by
// hand as the expected cause of a new paint.
TEST_F(ShellEndToEnd, TheIdleTimerRedrawsTheListWhileItemsDownload)
{
    ASSERT_TRUE(startSession());
    ASSERT_TRUE(session().show(session().siteRow(kClipwell), kClipwell));
    session().chooseView(QVViewType::kListView);
    ASSERT_EQ(pane()->viewType(), QVViewType::kListView);

    // The transfer starts and then stands still: nothing but the idle timer has a reason to repaint the list.
    sSimulator->setFault(QStringLiteral("/clipwell/files/*"), qvsim::Fault::hang(), qvsim::SiteSimulator::kSticky);
    // The same item as row 0 selected below, so its state tells how the started download is doing.
    const QVMediaItemPtr item = pane()->itemArray().first();
    pane()->listView()->selectIndexes({ 0 });
    pane()->listView()->downloadItems();
    ASSERT_TRUE(waitUntil([&] { return item->state() == QVMediaItem::kDownloading; }, kNetworkWait));
    // Delivers events already queued by the change of state before the timer is taken away.
    QCoreApplication::processEvents();

    // The program's idle procedure is run by hand, its timer stopped, so that its ticks are the ones counted.
    session().app().idleTimer()->remove();
    PaintCounter counter(pane()->listView()->viewport());
    // At rest means no paint during 300 ms of running events: counts of 4 and then 6 mean another
    // round, 6 and 6 end the wait. Otherwise a late repaint from the start of the download could
    // pass for the effect of the tick.
    ASSERT_TRUE(waitUntil([&] {
        const int seen = counter.paints;
        QTest::qWait(300);
        return counter.paints == seen;
    })) << "the list does not come to rest";
    const int before = counter.paints;
    session().app().idleWork().TimerAction();
    // A repaint is normally delivered later by the event loop, so the count is waited for and not
    // read straight after the call.
    EXPECT_TRUE(waitUntil([&] { return counter.paints > before; }, 10s))
        << "the idle tick did not redraw the list while the item downloads";

    // The transfer would hang forever, so it is ended here; the session is still running and
    // should not go into the next test with an item downloading.
    QVAggregateController::sharedAggregateController()->checkForOrCancelIncompleteDownloadedFilesWithOption(1);
    EXPECT_TRUE(waitUntil([&] { return item->state() != QVMediaItem::kDownloading; }));
}

// One account is refused and one is added offline, then the program restarts. Afterwards the
// profile list, the stored passwords and the pane must each still know both.
TEST_F(ShellEndToEnd, AccountsTheSiteRefusedOrThatWereAddedOfflineAreKeptAndTellWhy)
{
    ASSERT_TRUE(startSession());
    // Must come before addAccount, which works on the selected site; the keys computed below name
    // that same site.
    session().sourceList()->selectItem(session().siteRow(kAlbumora));
    QVUserProfileHandler* accounts = session().window()->userProfileHandler();

    // A password the site refuses.
    ASSERT_NO_FATAL_FAILURE(addAccount(QStringLiteral("Ann at home"), QStringLiteral("ann"), QStringLiteral("nope")));
    // The same key serves twice after the restart: to read the password from the keychain and to
    // recognise the account's aggregate in the pane.
    const QString refused = QVUserProfileHandler::accountKey(kAlbumora, QStringLiteral("ann"), true);
    // The refusal has to arrive before connections are cut below, or the attempt for ann could end
    // as a connection error instead.
    EXPECT_TRUE(waitUntil([&] { return pane()->isInvalidUser(); }, kNetworkWait)) << "the refusal is not shown";

    // Another added while the site cannot be reached.
    sSimulator->setAcceptingConnections(false);
    ASSERT_NO_FATAL_FAILURE(addAccount(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("pw-bob")));
    const QString offline = QVUserProfileHandler::accountKey(kAlbumora, QStringLiteral("bob"), true);
    // Connections come back only after the error has shown; any earlier, and the attempt for bob
    // might succeed.
    EXPECT_TRUE(waitUntil([&] { return pane()->isConnectionErrorOccured(); }, kNetworkWait))
        << "the connection error is not shown";
    sSimulator->setAcceptingConnections(true);

    // Quit as a person does, and start again.
    ASSERT_TRUE(session().runCommand(Command::Quit));
    ASSERT_TRUE(waitUntil([] { return session().app().isTerminating(); }));
    // The program has already quit through its own command, so the session is dropped directly;
    // endSession would ask it to quit a second time.
    sSession.reset();
    ASSERT_TRUE(startSession());
    // The earlier pointer belonged to the window of the closed session and must be fetched again.
    accounts = session().window()->userProfileHandler();
    QStringList users;
    for (const QVariantMap& profile : accounts->profileList())
        users.append(profile.value(QStringLiteral("UserName")).toString());
    // Sorted because only the set of users matters here, not the order in which the profiles were
    // kept.
    users.sort();
    EXPECT_EQ(users, (QStringList { QStringLiteral("ann"), QStringLiteral("bob") }));
    for (const auto& [key, password] :
        { std::pair { refused, QStringLiteral("nope") }, std::pair { offline, QStringLiteral("pw-bob") } }) {
        QString stored;
        // The refused password must be kept too, exactly as it was typed.
        EXPECT_EQ(KeyChainCreator::getFromKeyChainUserPassword(key, stored), KeyChainCreator::kSuccess)
            << key.toStdString();
        EXPECT_EQ(stored, password);
    }

    // The refused account still says so; the other lists its albums now that the site answers.
    // The pop-up's first entries are the accounts, in the list's order.
    const auto choose = [&](const QString& user) {
        // Setting the index from code does not emit activated, which Qt reserves for a choice by
        // the user, so the signal is emitted by hand. A user missing from the list changes
        // nothing, and the wait after the call then fails.
        QComboBox* popUp = accounts->switchUserButton();
        for (int i = 0; i < accounts->profileList().size(); ++i) {
            if (accounts->profileList().at(i).value(QStringLiteral("UserName")).toString() == user) {
                popUp->setCurrentIndex(i);
                Q_EMIT popUp->activated(i);
            }
        }
    };
    session().sourceList()->selectItem(session().siteRow(kAlbumora));
    choose(QStringLiteral("ann"));
    EXPECT_TRUE(waitUntil(
        [&] {
            // The pane may have no aggregate during the switch, hence the null check first.
            // Comparing the key ties the invalid-user state to ann and not to another account.
            return pane()->getAggregate() && pane()->getAggregate()->aggregateKey() == refused
                && pane()->isInvalidUser();
        },
        kNetworkWait))
        << "the refused account does not say so";
    choose(QStringLiteral("bob"));
    EXPECT_TRUE(waitUntil([&] { return session().paneShows(offline); }, kNetworkWait))
        << "the account added offline does not list its albums";
    // Covers both sessions: the refusal and the connection error must appear in the pane without
    // raising an alert.
    EXPECT_TRUE(mAlerts->shown.isEmpty());
}

TEST_F(ShellEndToEnd, TheNetworkFailureIconReachesTheWindowAndTheTray)
{
    const QImage failure = namedIconPicture(QVDockIconStatusHandler::kNetworkFailureIcon);
    const QImage plain = iconPicture(QVAppIcon::icon());
    // If the two pictures were equal, the comparisons below would prove nothing.
    ASSERT_NE(failure, plain);
    // Set before the start, so the failure icon must be there from the beginning and not only
    // after a change.
    Reachability::shared().setStateForTesting(Reachability::State::NotReachable);

    ASSERT_TRUE(startSession());
    EXPECT_EQ(session().app().dockHandler()->applicationIconName(), QVDockIconStatusHandler::kNetworkFailureIcon);
    EXPECT_EQ(iconPicture(session().window()->windowIcon()), failure) << "the window shows the plain icon";
    Reachability::shared().setStateForTesting(Reachability::State::Reachable);
    EXPECT_TRUE(waitUntil([] {
        return iconPicture(session().window()->windowIcon()) == iconPicture(QVAppIcon::icon());
    })) << "the window kept the failure icon once the network came back";

    // A scheduled start shows only the tray icon.
    Reachability::shared().setStateForTesting(Reachability::State::NotReachable);
    // Also ends the first session, so the state is set to unreachable again beforehand and the
    // second one starts without a network too.
    ASSERT_TRUE(startSession(QVLaunchMode::Scheduled));
    QSystemTrayIcon* tray = session().app().trayIcon();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(iconPicture(tray->icon()), failure) << "the tray shows the plain icon";
    Reachability::shared().setStateForTesting(Reachability::State::Reachable);
    // The tray only has to stop showing the failure picture; unlike the window's icon, it is not
    // compared with the plain one.
    EXPECT_TRUE(waitUntil([&] { return iconPicture(tray->icon()) != failure; }));
    endSession();
}

// A scheduled start on a desktop that shows no tray icons: the desktop's notification tells that the program is
// downloading, and its action opens the window, which takes the notice away.
TEST_F(ShellEndToEnd, AScheduledStartWithoutATrayIsToldInANoticeThatOpensTheWindow)
{
    // Created before the session so that it is already serving when the program sends its notice.
    qvtest::FakeNotificationServer desktop;
    ASSERT_TRUE(desktop.isServing());
    // The notice stands in for a missing tray icon, so with a tray present the test would have no
    // basis.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "this bus has a tray host";
    ASSERT_TRUE(startSession(QVLaunchMode::Scheduled));
    ASSERT_TRUE(waitUntil([&] { return desktop.shown().size() == 1; }));
    const uint id = desktop.shown().firstKey();
    // A copy, since the server's list is expected to be empty by the end. The id is kept
    // separately because the action is invoked by it.
    const qvtest::FakeNotificationServer::Notice notice = desktop.shown().first();
    EXPECT_EQ(notice.summary, Localization::string(QStringLiteral("Scheduled_Downloading_Notice_Title")));
    EXPECT_TRUE(notice.actions.contains(QStringLiteral("default"))) << notice.actions.join(u',').toStdString();
    EXPECT_EQ(notice.hints.value(QStringLiteral("desktop-entry")).toString(), QVLauncherEntry::kDesktopEntryId);
    // Checked before the action is invoked, so that the window's appearance afterwards can be put
    // down to the notice.
    EXPECT_FALSE(session().window()->isVisible());

    // "default" is the action a desktop runs when the notice itself is clicked.
    desktop.invoke(id, QStringLiteral("default"));
    EXPECT_TRUE(waitUntil([] { return session().window()->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return desktop.shown().isEmpty(); }));
    EXPECT_EQ(desktop.closedCount(), 1);
    // Ended here while the fake server, a local of this test, still exists.
    endSession();
}

TEST_F(ShellEndToEnd, HelpAndAcknowledgementsOpenTheirInstalledPages)
{
    ASSERT_TRUE(startSession());
    OpenedFiles files;

    ASSERT_TRUE(session().runCommand(Command::Help));
    // Read without waiting, so the command has to hand over the file before it returns.
    ASSERT_EQ(files.opened.size(), 1);
    const QString help = files.opened.last().toLocalFile();
    // The added slash keeps out a neighbouring directory whose name merely begins with the same
    // text.
    EXPECT_TRUE(help.startsWith(AppPaths::resourcesDir() + QLatin1Char('/'))) << help.toStdString();
    const QString contents = fileText(help);
    ASSERT_FALSE(contents.isEmpty()) << help.toStdString() << " is not installed";
    // Every chapter of the book is linked and there.
    const QRegularExpression link(QStringLiteral("href=\"([a-z-]+\\.html)\""));
    QStringList chapters;
    // Only names of lower-case letters and hyphens match: href="smart-folders.html" yields
    // smart-folders.html, while a link to QVMain.html or to a full address is passed over.
    for (auto it = link.globalMatch(contents); it.hasNext();)
        chapters.append(it.next().captured(1));
    // Whole lists are compared, so a missing, extra, repeated or reordered link fails the test.
    EXPECT_EQ(chapters,
        (QStringList { QStringLiteral("starting.html"), QStringLiteral("browsing.html"),
            QStringLiteral("downloading.html"), QStringLiteral("collections.html"),
            QStringLiteral("smart-folders.html"), QStringLiteral("playing.html"), QStringLiteral("slideshows.html"),
            QStringLiteral("preferences.html") }));
    for (const QString& chapter : chapters) {
        // Chapters are looked up next to the help page. A missing one reads as empty text and
        // fails both checks below.
        const QString page = fileText(QFileInfo(help).dir().filePath(chapter));
        EXPECT_TRUE(page.contains(QLatin1String("<h1>"))) << chapter.toStdString();
        EXPECT_TRUE(page.contains(QLatin1String("href=\"QVMain.html\""))) << chapter.toStdString();
    }

    ASSERT_TRUE(session().runCommand(Command::Acknowledgements));
    // The list still holds the help page, so the count must reach two before last() can be the
    // acknowledgements.
    ASSERT_EQ(files.opened.size(), 2);
    // Words as a page shows them, whatever the lines of its file.
    const QString acknowledgements = fileText(files.opened.last().toLocalFile()).simplified();
    for (const char* used : { "Qt 6", "libxml2", "OpenSSL", "libarchive", "libsecret", "libudev", "FFmpeg", "GStreamer",
             "xorriso", "GoogleTest" })
        EXPECT_TRUE(acknowledgements.contains(QLatin1String(used))) << used;
    for (const char* licence : { "GNU Lesser General Public License", "MIT License", "Apache License",
             "BSD 2-Clause License", "GNU General Public License, version 3", "BSD 3-Clause License" })
        EXPECT_TRUE(acknowledgements.contains(QLatin1String(licence))) << licence;
}

TEST_F(ShellEndToEnd, TheSupportInformationListsThePlugInsTheDiscDrivesAndTheDisks)
{
    ASSERT_TRUE(startSession());
    // Emptied first, so that text copied earlier cannot satisfy the checks.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(session().window(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("QVL Build Number = ") + QStringLiteral(QUORVEL_VERSION)))
        << text.toStdString();
    // The shipped version list names every plug-in the program carries.
    const QVariantMap versions
        = PropertyList::readFile(AppPaths::resourcesDir() + QStringLiteral("/PluginVersions.plist")).value.toMap();
    // An unreadable list would give an empty map, and the loop below would then pass without
    // checking anything.
    EXPECT_EQ(versions.size(), 5);
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        // A plug-in Foo at 1.2 must stand alone on a line as " Foo  =  1.2 ", with the outer
        // spaces. The multiline option lets ^ and $ match at each line, and escaping keeps the dot
        // from matching any character.
        const QRegularExpression line(
            QStringLiteral("^ %1  =  %2 $")
                .arg(QRegularExpression::escape(it.key()), QRegularExpression::escape(it.value().toString())),
            QRegularExpression::MultilineOption);
        EXPECT_TRUE(line.match(text).hasMatch()) << it.key().toStdString();
    }
    // The line breaks on both sides require a heading on a line of its own. What is listed beneath
    // is not checked, since it depends on the machine.
    EXPECT_TRUE(text.contains(QLatin1String("\nDisc Burning:\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\nDisks:\n"))) << text.toStdString();
}

TEST_F(ShellEndToEnd, TheEditAndFileMenusOfferOnlyWhatTheyCanDoAndSayWhy)
{
    ASSERT_TRUE(startSession());
    ASSERT_TRUE(session().show(session().siteRow(kClipwell), kClipwell));
    session().chooseView(QVViewType::kThumbnailView);

    // Select All: offered while something is left to select.
    pane()->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({}, true);
    EXPECT_TRUE(offered(Command::SelectAll));
    ASSERT_TRUE(session().runCommand(Command::SelectAll));
    EXPECT_EQ(pane()->getSelectedItemIndices().size(), pane()->itemCount());
    EXPECT_FALSE(offered(Command::SelectAll)) << "everything is selected already";
    session().chooseView(QVViewType::kListView);
    // Starts the list view from an empty selection, whatever it took over from the grid, so the
    // same command is tried again from the beginning.
    pane()->listView()->clearSelection();
    EXPECT_TRUE(offered(Command::SelectAll));
    ASSERT_TRUE(session().runCommand(Command::SelectAll));
    EXPECT_FALSE(offered(Command::SelectAll));

    // Eject Disc: only with a drive.
    QVBurnController* burner = QVBurnController::sharedBurnController();
    // The machine running the test may have a real drive; the refusal can be checked only when it
    // has none.
    if (!burner->device().isValid()) {
        EXPECT_FALSE(offered(Command::EjectDisc)) << "offered without a drive";
        auto* drives = qobject_cast<QVXorrisoBackend*>(burner->backend());
        ASSERT_NE(drives, nullptr);
        // With the stdio: prefix xorriso treats a plain file as a drive, so the command can become
        // available without hardware.
        drives->addDevice({ QStringLiteral("stdio:") + QDir::home().filePath(QStringLiteral("disc.iso")), false });
        ASSERT_TRUE(burner->device().isValid());
    }
    EXPECT_TRUE(offered(Command::EjectDisc));

    // Download Video from Link: a link it cannot take is refused with the reason, and the sheet stays.
    ASSERT_TRUE(session().runCommand(Command::DownloadFromLink));
    QVPreviewURLDownloadSheet* sheet = nullptr;
    // The controller object can be found before its dialog exists or is visible, so all three
    // conditions are needed. The pointer it leaves behind is used for the rest of the test.
    ASSERT_TRUE(waitUntil([&] {
        sheet = session().app().findChild<QVPreviewURLDownloadSheet*>();
        return sheet && sheet->sheet() && sheet->sheet()->isVisible();
    })) << "the sheet did not open";
    // The address is on a known site but leads to a page, not a video, so it is the kind of link
    // that has to be refused.
    QTest::keyClicks(sheet->linkField(), QStringLiteral("http://www.clipwell.example/pages/about"));
    EXPECT_FALSE(sheet->downloadButton()->isEnabled());
    EXPECT_TRUE(sheet->reasonLabel()->isVisible());
    EXPECT_TRUE(sheet->reasonLabel()->text().startsWith(QStringLiteral("This is not a link to a video on")))
        << sheet->reasonLabel()->text().toStdString();
    // Return could trigger the sheet's default action; with a refused link it must neither close
    // the sheet nor hide the reason.
    QTest::keyClick(sheet->linkField(), Qt::Key_Return);
    EXPECT_TRUE(sheet->sheet()->isVisible()) << "the sheet closed without a word";
    EXPECT_TRUE(sheet->reasonLabel()->isVisible());
    // Escape must still work as the way out, and it leaves no open sheet behind for the next test.
    QTest::keyClick(sheet->linkField(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !sheet->sheet()->isVisible(); }));
}

TEST_F(ShellEndToEnd, ListDatesAreWrittenThePersonsWayAndTheSmartFolderSheetReadsTheStringTable)
{
    ASSERT_TRUE(startSession());
    // A downloaded video's "Downloaded On" in the list, in the German short form.
    ASSERT_TRUE(session().show(session().siteRow(kClipwell), kClipwell));
    // Kept as a shared pointer because the pane moves to another aggregate below and the item has
    // to be found again there.
    const QVMediaItemPtr item = pane()->itemArray().first();
    pane()->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ 0 }, true);
    pane()->thumbnailGrid()->downloadItems();
    ASSERT_TRUE(waitUntil([&] { return item->state() == QVMediaItem::kDownloaded; }, kNetworkWait));
    const std::shared_ptr<QVAggregate> videos
        = QVAggregateController::sharedAggregateController()->itemHandler()->defaultAggregateOfTheItemOfType(
            QVMediaItem::kVideoItem);
    ASSERT_TRUE(session().show(session().sourceList()->nodeOfKey(videos->aggregateKey()), videos->aggregateKey()));
    session().chooseView(QVViewType::kListView);
    // The row may differ from the 0 it had on the site's page; -1 would mean that the downloaded
    // item is not listed.
    const int row = int(pane()->itemArray().indexOf(item));
    ASSERT_GE(row, 0);
    // A default-constructed QLocale copies the current default, which is put back below. Nothing
    // between the two changes can leave the test early, so German does not leak into other tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString shown
        = pane()->listView()->tableModel()->valueForColumnRow(QVListViewClass::kDownloadedOnColumn, row).toString();
    QLocale::setDefault(saved);
    const QString german = QLocale(QLocale::German, QLocale::Germany)
                               .toString(item->dateDownloaded().toLocalTime(), QLocale::ShortFormat);
    EXPECT_EQ(shown, german);
    // An invalid date would make both strings empty and therefore equal; the dot of a German short
    // date, as in 24.12.24, rules that out.
    EXPECT_TRUE(shown.contains(QLatin1Char('.'))) << shown.toStdString();

    // File > New Smart Folder: every word of the sheet comes from the string table.
    QStringList table;
    // If the table cannot be read the map is empty, and every word collected below is reported as
    // missing.
    const QVariantMap strings
        = PropertyList::readFile(AppPaths::resourcesDir() + QStringLiteral("/Localizable.plist")).value.toMap();
    for (const QVariant& text : strings)
        table.append(text.toString());
    ASSERT_TRUE(session().runCommand(Command::NewVideoSmartFolder));
    QVSmartFolderEditor* editor = nullptr;
    // The sheet is a top-level widget and not reached through the window, so all of them are
    // searched for a visible editor.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* each : QApplication::topLevelWidgets()) {
            if (auto* sheet = qobject_cast<QVSmartFolderEditor*>(each); sheet && sheet->isVisible())
                editor = sheet;
        }
        return editor != nullptr;
    })) << "the smart folder sheet did not open";
    QStringList words { editor->windowTitle() };
    for (const QLabel* label : editor->findChildren<QLabel*>())
        words.append(label->text());
    for (const QComboBox* popUp : editor->findChildren<QComboBox*>()) {
        if (popUp == editor->siteNamesPopup())
            continue; // the sites' own names
        for (int i = 0; i < popUp->count(); ++i)
            words.append(popUp->itemText(i));
    }
    // A tooltip takes precedence because a button that has one may show only a sign; the tooltip
    // then carries the words to look up.
    for (const QAbstractButton* button : editor->findChildren<QAbstractButton*>())
        words.append(button->toolTip().isEmpty() ? button->text() : button->toolTip());
    for (const QString& word : words) {
        // Empty texts and the plus and minus signs are not words to translate. The minus is the
        // character U+2212, not the hyphen.
        if (word.isEmpty() || word == QStringLiteral("+") || word == QStringLiteral("\u2212"))
            continue;
        EXPECT_TRUE(table.contains(word)) << "not from the string table: " << word.toStdString();
    }
    // Closes the sheet so that it is not still open when the session is ended.
    editor->reject();
}

} // namespace

#include "test_app_shell_endtoend.moc"
