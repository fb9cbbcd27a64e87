// The pieces of start-up and of the main window that decide something, each on its own.

#include "app/Middleware/QVAppController.h"
#include "app/Middleware/QVAppInfo.h"
#include "app/Middleware/QVDaemonLauncher.h"
#include "app/Middleware/QVLaunchMode.h"
#include "app/Middleware/QVPreferenceDefaults.h"
#include "app/Middleware/QVWindowFrame.h"
#include "app/QVAboutController.h"
#include "app/QVScriptedAlertPresenter.h"
#include "app/QVULA.h"
#include "mainwindow/QVFrameImages.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVSupportInfo.h"
#include "platform/AlertPresenter.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrameText.h"

#include "support/DialogShowingAlerts.h"
#include "support/TestUtil.h"

#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks the decisions made at start-up and in the main window through direct calls, without
// running the whole program. Many tests go through a table of cases, and SCOPED_TRACE names the
// case that fails. Files are written below a QTemporaryDir, and AgreementTest swaps the shared
// preferences file and alert presenter for its own and puts them back afterwards. PDF results are
// recognised by their first bytes: the helper here reads at most 16 and gives an empty array when
// the file cannot be opened, so a missing file simply fails the comparison.
QByteArray readFirstBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(16) : QByteArray();
}

// One state of the folder and one command line, with the mode they have to lead to. The arguments
// begin with the program's own name, as the system passes them.
struct LaunchCase {
    const char* name;
    const char* marker; // "file", "link" or nullptr
    QStringList arguments;
    QVLaunchMode expected;
};

TEST(LaunchMode, OnlyTheHiddenArgumentOrAMarkerFileOfOursMeansAScheduledLaunch)
{
    // The third case has --hidden in the first place, where the program name stands, so it does
    // not count as an argument. The last two differ only in the kind of marker.
    const LaunchCase cases[] = {
        { "nothing", nullptr, { QStringLiteral("quorvel") }, QVLaunchMode::Normal },
        { "hidden argument", nullptr, { QStringLiteral("quorvel"), QStringLiteral("--hidden") },
            QVLaunchMode::Scheduled },
        { "program named like the argument", nullptr, { QStringLiteral("--hidden") }, QVLaunchMode::Normal },
        { "marker file", "file", { QStringLiteral("quorvel") }, QVLaunchMode::Scheduled },
        { "marker is a link", "link", { QStringLiteral("quorvel") }, QVLaunchMode::Normal },
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString marker = folder.filePath(QStringLiteral("zerathArg"));
        if (c.marker != nullptr) {
            // An empty file is made first and then either renamed to the marker or linked to under
            // that name. A link therefore leads to a real file and is still not accepted.
            QFile target(folder.filePath(QStringLiteral("target")));
            ASSERT_TRUE(target.open(QIODevice::WriteOnly));
            target.close();
            // The marker is a plain char pointer; wrapping it compares the text, where == on the
            // pointers would compare addresses.
            if (QByteArray(c.marker) == "file")
                ASSERT_TRUE(QFile::rename(target.fileName(), marker));
            else
                ASSERT_TRUE(QFile::link(target.fileName(), marker));
        }
        EXPECT_EQ(QVLaunch::decideLaunchMode(folder.path(), c.arguments), c.expected);
    }
}

TEST(WindowFrame, ASavedFrameOnAScreenIsUsedElseTheDefaultAtTheTopLeft)
{
    // The usable area starts 27 points below the top of the screen. The default frame takes that
    // corner, which gives (0, 27) with a size of 975 by 630.
    const QRect available(0, 27, 1920, 1053);
    const QList<QRect> screens { QRect(0, 0, 1920, 1080) };
    EXPECT_EQ(QVWindowFrame::frameToUse(QString(), available, screens), QRect(0, 27, 975, 630));
    EXPECT_EQ(QVWindowFrame::frameToUse(QStringLiteral("{{10, 40}, {800, 500}}"), available, screens),
        QRect(10, 40, 800, 500));
    // The frame starts at x 5000 on a screen 1920 wide, so it would be out of sight and the
    // default is used. Text that cannot be read as a frame ends the same way.
    EXPECT_EQ(QVWindowFrame::frameToUse(QStringLiteral("{{5000, 40}, {800, 500}}"), available, screens),
        QRect(0, 27, 975, 630));
    EXPECT_EQ(QVWindowFrame::frameToUse(QStringLiteral("not a frame"), available, screens), QRect(0, 27, 975, 630));
    EXPECT_EQ(WindowFrameText::fromString(WindowFrameText::toString(QRect(-3, 4, 5, 6))), QRect(-3, 4, 5, 6));
    // Fractions are accepted and cut off, not rounded: 1.5 becomes 1.
    EXPECT_EQ(WindowFrameText::fromString(QStringLiteral("{{1.5, 2}, {300.0, 200}}")), QRect(1, 2, 300, 200));
}

TEST(FirstLaunch, AColonLocationBecomesASlashPath)
{
    // The old form has no leading colon, so a slash is put in front as well as in place of each
    // colon. A path that already has slashes comes back unchanged.
    EXPECT_EQ(QVAppController::repairedDownloadLocation(QStringLiteral("Users:me:Movies")),
        QStringLiteral("/Users/me/Movies"));
    EXPECT_EQ(QVAppController::repairedDownloadLocation(QStringLiteral("/home/me/Videos")),
        QStringLiteral("/home/me/Videos"));
}

TEST(Versions, TheVersionIsReadFromTheInformationList)
{
    EXPECT_EQ(QVAppInfo({ { QStringLiteral("CFBundleShortVersionString"), QStringLiteral("7.2") } }).appVersion(),
        QStringLiteral("7.2"));
    // Without the key the version is empty; nothing is made up in its place.
    EXPECT_TRUE(QVAppInfo({}).appVersion().isEmpty());
}

TEST(DaemonLoginItem, TheEntryStartsTheDaemonEvenFromAFolderWithSpacesAndQuotes)
{
    // From a plain path to one with a space, then one with the quote, dollar, backtick and
    // backslash, which all need escaping inside a quoted Exec value.
    for (const QString& program : { QStringLiteral("/opt/quorvel/bin/QVScheduleDaemon"),
             QStringLiteral("/home/me/Application Support/QVScheduleDaemon"),
             QStringLiteral("/tmp/a \"b\" $c `d` \\e/QVScheduleDaemon") }) {
        SCOPED_TRACE(program.toStdString());
        const QString entry = QString::fromUtf8(QVDaemonLauncher::autostartEntry(program));
        // A desktop entry with Hidden=true is treated as deleted, so the key is kept out
        // altogether.
        EXPECT_FALSE(entry.contains(QLatin1String("Hidden=")));
        // The leading line break keeps the search from stopping at the end of "TryExec=". It is
        // part of the 6 characters skipped below, as it is of the 9 for TryExec.
        const qsizetype exec = entry.indexOf(QLatin1String("\nExec="));
        ASSERT_GE(exec, 0);
        const QString line = entry.mid(exec + 6).section(QLatin1Char('\n'), 0, 0);
        // execProgram undoes the quoting, so writing and reading have to agree for each of the
        // paths.
        EXPECT_EQ(QVDaemonLauncher::execProgram(line), program);
        // The session skips the entry once the daemon is gone: TryExec names it as a plain desktop-file string.
        const qsizetype tryExec = entry.indexOf(QLatin1String("\nTryExec="));
        ASSERT_GE(tryExec, 0);
        const QString tried = entry.mid(tryExec + 9).section(QLatin1Char('\n'), 0, 0);
        // TryExec has no command-line quoting, only the doubling of backslashes that desktop files
        // use for strings. Undoing that alone has to give the path back.
        EXPECT_EQ(QString(tried).replace(QStringLiteral("\\\\"), QStringLiteral("\\")), program);
        // What the desktop's own validator makes of it.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("org.quorvel.QVScheduleDaemon.desktop"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(entry.toUtf8());
        file.close();
        QProcess validate;
        // The validator's messages are read in one go when it fails, whichever stream they were
        // written to.
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), { path });
        // Fails as well when desktop-file-validate is not installed, because a process that did
        // not start cannot finish.
        ASSERT_TRUE(validate.waitForFinished());
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    }
}

TEST(DaemonLoginItem, AnEntryForADaemonAnywhereCountsAsPresent)
{
    QTemporaryDir folder;
    QVDaemonLauncher::Settings settings;
    // The autostart folder does not exist yet, so writing the entry has to create it too.
    settings.autostartFile = folder.filePath(QStringLiteral("autostart/daemon.desktop"));
    settings.daemonProgram = folder.filePath(QStringLiteral("bin/QVScheduleDaemon"));
    settings.busName = QStringLiteral("org.quorvel.test.absent");
    // A connection name that was never opened gives a disconnected bus, so the launcher cannot
    // reach a daemon of the person running the test.
    QVDaemonLauncher launcher(QDBusConnection(QStringLiteral("no-bus")), settings);
    EXPECT_FALSE(launcher.isEntryPresent());
    // The daemon program is missing here: the entry is still written, and start-up goes on.
    launcher.addToLoginItems(false);
    EXPECT_TRUE(launcher.isEntryPresent());
    QFile file(settings.autostartFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Replaces the entry with one for a daemon in another place and with an extra flag. It has to
    // count as present, and the second call must not rewrite it.
    file.write("[Desktop Entry]\nExec=/somewhere/else/QVScheduleDaemon --flag\n");
    file.close();
    EXPECT_TRUE(launcher.isEntryPresent());
    launcher.addToLoginItems(false);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("/somewhere/else/")); // left as it was
}

TEST(PreferenceDefaults, FourteenKeysAreRegisteredWithTheirDefaults)
{
    const QVariantMap defaults = QVPreferenceDefaults::defaultPreferenceValues();
    // The count matters beside the single values: a missing key reads as 0 through toInt, so the
    // checks for 0 below would pass without it.
    EXPECT_EQ(defaults.size(), 14);
    EXPECT_TRUE(
        defaults.value(QStringLiteral("DownloadLocation")).toString().endsWith(QLatin1String("/Quorvel User Data")));
    EXPECT_EQ(defaults.value(QStringLiteral("CheckForUpdates")).toInt(), 1);
    EXPECT_EQ(defaults.value(QStringLiteral("KeepOriginalVideos")).toInt(), 0);
    EXPECT_EQ(defaults.value(QStringLiteral("DownladHighQualityVideo")).toInt(), 1);
    EXPECT_EQ(defaults.value(QStringLiteral("LastSelectedView")).toString(), QStringLiteral("General"));
    EXPECT_TRUE(defaults.value(QStringLiteral("ViewRestrictedVideos")).toBool());
    EXPECT_EQ(defaults.value(QStringLiteral("WindowForVideoDisplayNewkey")).toInt(), 0);
}

// Gives each agreement test its own preferences file and a presenter that records what is shown
// and answers by script. Both settings are process-wide, so TearDown has to undo them or they
// would reach the tests that follow.
class AgreementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before a QVULA is used, since the agreed version is kept in these
        // preferences.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(mFolder.filePath(QStringLiteral("prefs.conf")));
        // One answer only: the first window is declined. After it the script is used up and later
        // windows are agreed to.
        mPresenter = std::make_shared<QVScriptedAlertPresenter>(QList<int> { QDialog::Rejected });
        AlertPresenter::setShared(mPresenter);
    }
    void TearDown() override
    {
        AlertPresenter::setShared(nullptr);
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }
    QTemporaryDir mFolder;
    std::shared_ptr<QVScriptedAlertPresenter> mPresenter;
};

TEST_F(AgreementTest, EachVersionIsAgreedToOnceAndDeclineIsReported)
{
    QVULA first(QStringLiteral("1.0"));
    // The spy is attached before the window opens. The answer arrives through the event loop,
    // which is why the window still counts as visible when agredForLicense returns.
    QSignalSpy declined(&first, &QVULA::declined);
    EXPECT_FALSE(first.agredForLicense());
    EXPECT_TRUE(first.isULAVisible());
    ASSERT_TRUE(declined.wait(10000));
    EXPECT_FALSE(first.isULAVisible());

    // Declining stores nothing, so the same version asks again.
    QVULA second(QStringLiteral("1.0"));
    QSignalSpy agreed(&second, &QVULA::agreed);
    EXPECT_FALSE(second.agredForLicense()); // the scripted answers are used up: agree
    ASSERT_TRUE(agreed.wait(10000));
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringValue(QVULA::kAgreedVersionKey), QStringLiteral("1.0"));
    EXPECT_TRUE(QVULA(QStringLiteral("1.0")).agredForLicense());
    // Another version than the stored one asks anew.
    EXPECT_FALSE(QVULA(QStringLiteral("2.0")).agredForLicense());
    // The windows of the first, the second and the 2.0 agreement. The other 1.0 object finds its
    // version agreed to and shows none.
    EXPECT_EQ(mPresenter->shown().count(QStringLiteral("AgreementWindow")), 3);
}

TEST_F(AgreementTest, SavingAsPdfNeverWritesOverAFileAndSaysWhyNothingWasSaved)
{
    QVULA agreement(QStringLiteral("1.0"));
    const QString target = mFolder.path() + QStringLiteral("/Quorvel Licence Agreement.pdf");
    EXPECT_TRUE(agreement.savePDF(mFolder.path()));
    EXPECT_TRUE(readFirstBytes(target).startsWith("%PDF"));
    EXPECT_TRUE(mPresenter->shown().isEmpty());
    QFile file(target);
    // The saved PDF is replaced by four known bytes, so that any later write to it would show in
    // the last check.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("mine");
    file.close();
    // A file where the folder should be: nothing can be written below it, whoever runs the test.
    const QString notAFolder = mFolder.filePath(QStringLiteral("plain file"));
    QFile blocker(notAFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const struct {
        const char* name;
        QString folder;
        QString alertKey;
    } rows[] = {
        { "a file of that name is there", mFolder.path(), QStringLiteral("ULA_PDF_Exists_Msg") },
        { "the folder cannot be written", notAFolder, QStringLiteral("ULA_PDF_Not_Written_Msg") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The presenter's list grows over the whole test, so each case is measured against the
        // count before it: exactly one more alert.
        const qsizetype before = mPresenter->shown().size();
        EXPECT_FALSE(agreement.savePDF(row.folder));
        ASSERT_EQ(mPresenter->shown().size(), before + 1);
        EXPECT_EQ(mPresenter->shown().constLast(), row.alertKey);
        EXPECT_EQ(mPresenter->tones().constLast(), Alert::Tone::Warning);
    }
    EXPECT_EQ(readFirstBytes(target), QByteArray("mine"));
}

// The file panel the agreement window has open, once it is shown.
QFileDialog* shownSavePanel()
{
    // Stays null when no panel appears in time. The wait lets events run, which the panel needs in
    // order to come up.
    QFileDialog* shown = nullptr;
    qvtest::waitUntil([&] {
        for (QWidget* each : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<QFileDialog*>(each); panel && panel->isVisible())
                shown = panel;
        return shown != nullptr;
    });
    return shown;
}

TEST_F(AgreementTest, WithoutADesktopFolderSavingAsPdfAsksWhere)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    ASSERT_FALSE(desktop.isEmpty());
    // Takes the whole desktop folder with its contents, so the test has to run with a home
    // directory of its own. It also succeeds when the folder does not exist.
    ASSERT_TRUE(QDir(desktop).removeRecursively());
    // Takes the place of the scripted presenter from SetUp, because this test needs a real
    // agreement window with a button to click.
    auto alerts = qvtest::DialogShowingAlerts::install();
    QVULA agreement(QStringLiteral("1.0"));
    EXPECT_FALSE(agreement.agredForLicense());
    ASSERT_NE(agreement.window(), nullptr);
    auto* save = agreement.window()->findChild<QPushButton*>(QStringLiteral("savePDF"));
    ASSERT_NE(save, nullptr);
    const QString chosen = mFolder.filePath(QStringLiteral("agreement.pdf"));

    const struct {
        const char* name;
        bool accept;
        bool written;
    } rows[] = {
        { "the panel is cancelled", false, false },
        { "a file is chosen", true, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The click returns while the panel is still open, so the panel can be looked up and
        // answered from here.
        QTest::mouseClick(save, Qt::LeftButton);
        QFileDialog* panel = shownSavePanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
        if (row.accept) {
            panel->selectFile(chosen);
            // accept is protected in QFileDialog but public in QDialog, hence the cast; the call
            // still reaches the file dialog's own version.
            static_cast<QDialog*>(panel)->accept(); // as its Save button does
        } else {
            panel->reject();
        }
        EXPECT_EQ(readFirstBytes(chosen).startsWith("%PDF"), row.written);
    }
    // The missing desktop folder is not created on the way, and neither cancelling nor saving
    // brings up an alert.
    EXPECT_FALSE(QFileInfo::exists(desktop));
    EXPECT_TRUE(alerts->shown.isEmpty());

    // The same file again: it is kept, and the person is told.
    QTest::mouseClick(save, Qt::LeftButton);
    QFileDialog* panel = shownSavePanel();
    ASSERT_NE(panel, nullptr);
    panel->selectFile(chosen);
    static_cast<QDialog*>(panel)->accept();
    // The alert comes as soon as the panel is accepted, without a wait, and names the file the
    // person chose.
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.constFirst().key, QStringLiteral("ULA_PDF_Exists_Msg"));
    EXPECT_TRUE(alerts->shown.constFirst().message.contains(QStringLiteral("agreement.pdf")));
    // Answers the window that has been open since agredForLicense, so it does not outlive the
    // test.
    agreement.window()->reject();
}

TEST(About, TheVersionLineNamesTheVersion)
{
    QVAboutController about(QStringLiteral("1.2.3"));
    about.showAboutWindow();
    ASSERT_NE(about.window(), nullptr);
    EXPECT_TRUE(about.window()->isVisible());
    EXPECT_EQ(about.versionLine(), QStringLiteral("Version 1.2.3"));
    // Closing hides the window without deleting it, so the pointer can still be asked below.
    about.window()->close();
    EXPECT_FALSE(about.window()->isVisible());
    EXPECT_NE(about.window(), nullptr); // only hidden
}

TEST(MainWindow, TheMinimumSizeIsAtLeast150ASide)
{
    QVMainWindow window;
    // Each side is raised to 150 on its own: 100 by 400 becomes 150 by 400, with the height
    // untouched.
    window.setMinSize(QSize(100, 400));
    EXPECT_EQ(window.minimumSize(), QSize(150, 400));
    window.setMinSize(QSize(20, 20));
    EXPECT_EQ(window.minimumSize(), QSize(150, 150));
}

TEST(MainWindow, TheSupportChordNeedsAllThreeModifiers)
{
    // All three have to be held; a further modifier such as Shift does no harm. The two refused
    // chords below lack Meta and Alt in turn.
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    EXPECT_TRUE(QVMainWindow::isSupportInfoChord(Qt::Key_I, all));
    EXPECT_TRUE(QVMainWindow::isSupportInfoChord(Qt::Key_I, all | Qt::ShiftModifier));
    EXPECT_FALSE(QVMainWindow::isSupportInfoChord(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(QVMainWindow::isSupportInfoChord(Qt::Key_I, Qt::ControlModifier | Qt::MetaModifier));
    EXPECT_FALSE(QVMainWindow::isSupportInfoChord(Qt::Key_J, all));

    QVMainWindow window;
    window.show();
    // Emptied first, so that text found later can only come from the chord. The incomplete chord
    // is tried before the full one for the same reason.
    QApplication::clipboard()->clear();
    QTest::keyClick(window.centralWidget(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    QTest::keyClick(window.centralWidget(), Qt::Key_I, all);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QLatin1String("QVL Build Number = ")));
}

TEST(MainWindow, ViewsTakeTheirPlacesAndTheBackgroundIsComposed)
{
    QVMainWindow window;
    window.resize(975, 630);
    // Created without a parent, because the window takes them over when they are set.
    auto* list = new QWidget;
    auto* content = new QWidget;
    // The source list holds the place from the start; whoever replaces it gets it back.
    const std::unique_ptr<QWidget> sourceList(window.setSourceListView(list));
    EXPECT_NE(sourceList, nullptr);
    // So does the content pane.
    const std::unique_ptr<QWidget> contentPane(window.setContentView(content));
    EXPECT_NE(contentPane, nullptr);
    EXPECT_EQ(window.sourceListView(), list);
    EXPECT_EQ(window.contentView(), content);
    auto* other = new QWidget;
    QWidget* previous = window.setContentView(other);
    EXPECT_EQ(previous, content);
    delete previous;
    // Grabbing paints the window, so the background is really drawn here.
    EXPECT_FALSE(window.grab().isNull());
}

TEST(FrameBackground, NarrowWindowsStillCutFrom300PointStrips)
{
    const QVFrameImages images = QVFrameImages::load();
    // The numbers below are worked out from these widths, so other artwork stops the test before
    // they mislead.
    ASSERT_EQ(images.topLeft.width(), 8); // the artwork's corner pieces
    ASSERT_EQ(images.bottomRight.width(), 8);
    const QVFramePlacement narrow = QVFramePlacement::forSize(QSize(200, 400), images);
    // The width to cut from does not fall below 300, although the strip drawn is narrower: 200
    // less two corners of 8 leaves 184, and the right corner starts at 192.
    EXPECT_EQ(narrow.stripWidth, 300);
    EXPECT_EQ(narrow.topStrip, QRect(8, 0, 184, images.topLeft.height()));
    EXPECT_EQ(narrow.topRight.topLeft(), QPoint(192, 0));
    EXPECT_EQ(narrow.bottomLeft.bottom(), 399);
    const QVFramePlacement wide = QVFramePlacement::forSize(QSize(975, 630), images);
    EXPECT_EQ(wide.stripWidth, 975);
    EXPECT_EQ(wide.bottomStrip.width(), 975 - 16);
    // The minimum applies to the strips only; the finished image has the size of the window.
    EXPECT_EQ(composeFramedBackground(QSize(200, 400), images).size(), QSize(200, 400));
}

TEST(FrameBackground, OnAHiDpiScreenItHasThePixelsOfTheScreenAndTheSamePlacesInPoints)
{
    const QVFrameImages plain = QVFrameImages::load();
    const QVFrameImages sharp = QVFrameImages::load(2.0);
    EXPECT_DOUBLE_EQ(sharp.devicePixelRatio, 2.0);
    // Twice the pixels for the same artwork. pointSize divides by the ratio again, so the
    // placement below works in the same units at both scales.
    EXPECT_EQ(sharp.topLeft.size(), plain.topLeft.size() * 2);
    EXPECT_EQ(QVFrameImages::pointSize(sharp.topLeft), plain.topLeft.size());
    EXPECT_EQ(QVFrameImages::pointSize(sharp.bottomMiddle), plain.bottomMiddle.size());
    const QVFramePlacement atOne = QVFramePlacement::forSize(QSize(975, 630), plain);
    const QVFramePlacement atTwo = QVFramePlacement::forSize(QSize(975, 630), sharp);
    EXPECT_EQ(atTwo.topStrip, atOne.topStrip);
    EXPECT_EQ(atTwo.topRight, atOne.topRight);
    EXPECT_EQ(atTwo.bottomStrip, atOne.bottomStrip);
    EXPECT_EQ(atTwo.bottomLeft, atOne.bottomLeft);

    const QImage background = composeFramedBackground(QSize(975, 630), sharp);
    // The size is in pixels, 975 by 630 doubled. The image carries its ratio, so it is still drawn
    // at 975 by 630 points.
    EXPECT_EQ(background.size(), QSize(1950, 1260));
    EXPECT_DOUBLE_EQ(background.devicePixelRatio(), 2.0);
    // The strips reach the corner pieces: the top strip's last column is drawn, in the frame's colours.
    const QImage atPoints = composeFramedBackground(QSize(975, 630), plain);
    // pixelColor counts pixels, so the place is doubled. With the right corner at 967, column 1933
    // is the last of the sharp strip and is compared with column 966 of the plain one; row 60
    // matches row 30.
    EXPECT_EQ(
        background.pixelColor(2 * atOne.topRight.left() - 1, 60), atPoints.pixelColor(atOne.topRight.left() - 1, 30));
}

TEST(SupportInfo, TheTextHasTheBuildPluginsAndAReportWithoutPersonalLines)
{
    const QByteArray plugins
        = QVSupportInfo::pluginVersionText({ { QStringLiteral("com.quorvel.Clipwell"), QStringLiteral("1.2") } });
    EXPECT_EQ(plugins, QByteArray(" com.quorvel.Clipwell  =  1.2 \n"));
    // The lines with the user name, the computer name and the serial number are dropped, and the
    // others keep their order.
    const QString text = QVSupportInfo::text(QStringLiteral("0.1.0"), plugins,
        QStringLiteral("System: Linux\nUser Name: me\nComputer Name: box\nSerial Number: 42\nMemory: 8 GB\n"));
    EXPECT_EQ(text,
        QStringLiteral("QVL Build Number = 0.1.0\n com.quorvel.Clipwell  =  1.2 \nSystem: Linux\nMemory: 8 GB\n"));
    // When the filter leaves nothing of the report, the text says so instead of ending after the
    // build number.
    EXPECT_EQ(QVSupportInfo::text(QStringLiteral("0.1.0"), {}, QStringLiteral("User Name: me")),
        QStringLiteral("QVL Build Number = 0.1.0\nNot Available"));
    // This is the report of the machine running the test, so only the headings are checked and not
    // the values.
    const QString report = QVSupportInfo::systemReport();
    EXPECT_TRUE(report.contains(QLatin1String("Kernel Version")));
    EXPECT_TRUE(report.contains(QLatin1String("\nDisc Burning:\n")));
    EXPECT_TRUE(report.contains(QLatin1String("\nDisks:\n")));
}

TEST(SupportInfo, TheDiscDrivesAndTheDisksComeFromTheKernelsBlockDevicesWithoutSerialNumbers)
{
    QTemporaryDir sys;
    ASSERT_TRUE(sys.isValid());
    // Builds a small copy of the kernel's block device tree, with the folders made as needed. The
    // ASSERT leaves only the lambda, so a failed write is reported while the test goes on.
    const auto write = [&](const char* path, const char* text) {
        const QString file = sys.filePath(QString::fromLatin1(path));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    write("sr0/device/vendor", "HL-DT-ST\n");
    write("sr0/device/model", "DVDRAM GH24NSD1\n");
    write("sr0/device/rev", "LG00\n");
    // Serial numbers are put in for both devices just to show that neither report repeats them.
    write("sr0/device/serial", "KZ123456789\n");
    write("sr0/removable", "1\n");
    write("sda/device/vendor", "ATA\n");
    write("sda/device/model", "Disk 870\n");
    write("sda/device/serial", "S5Y1NX0R123456\n");
    // The kernel counts in sectors of 512 bytes: 1953525168 times 512 is about 1.0002 million
    // million bytes, shown as 1.0 TB.
    write("sda/size", "1953525168\n");
    write("sda/queue/rotational", "0\n");
    write("sda/removable", "0\n");
    // Loop and compressed memory devices have a size but no device folder here, and the list of
    // disks leaves them out.
    write("loop0/size", "2048\n");
    write("zram0/size", "2048\n");

    // The text is compared as a whole, so the disk turning up among the disc drives would fail,
    // and so would the drive among the disks.
    EXPECT_EQ(QVSupportInfo::discBurningReport(sys.path()),
        QStringLiteral("Disc Burning:\n    /dev/sr0:\n        Vendor: HL-DT-ST\n        Model: DVDRAM GH24NSD1\n"
                       "        Revision: LG00\n        Removable: Yes\n"));
    EXPECT_EQ(QVSupportInfo::disksReport(sys.path()),
        QStringLiteral("Disks:\n    /dev/sda:\n        Vendor: ATA\n        Model: Disk 870\n"
                       "        Capacity: 1.0 TB\n        Medium Type: Solid State\n"));

    // An empty tree still gives each heading, followed by a line saying that nothing was found.
    QTemporaryDir none;
    EXPECT_EQ(
        QVSupportInfo::discBurningReport(none.path()), QStringLiteral("Disc Burning:\n    No disc drive found\n"));
    EXPECT_EQ(QVSupportInfo::disksReport(none.path()), QStringLiteral("Disks:\n    No disk found\n"));
}

} // namespace

namespace {

TEST(Seams, WithoutAnInstalledPresenterAlertsAreAnsweredWithTheFirstButton)
{
    // Removes whatever presenter is installed, so shared() has to answer with its own fallback.
    AlertPresenter::setShared(nullptr);
    // No button has the number -1, so 0 can only mean that the callback ran with the first button.
    int answer = -1;
    AlertPresenter::shared().showAlert(Alert::fromKeys(QStringLiteral("Multiple_Instance_Error_Title"),
                                           QStringLiteral("Multiple_Instance_Error_Msg"), { QStringLiteral("Ok_Msg") }),
        nullptr, [&answer](int chosen) { answer = chosen; });
    // The callback may come later through the event loop, so the answer is waited for.
    EXPECT_TRUE(qvtest::waitUntil([&answer] { return answer == 0; }));
}

} // namespace
