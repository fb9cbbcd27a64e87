/*
 * Exercises disc burning through xorriso with real runs that write an image file, with shell
 * scripts that act out a refusing, hanging or obliging xorriso, and with text fed straight to the
 * parsers. In the wider tests the backend's signals reach QVBurnController, which turns them into
 * the status text and button states that are checked; drive events enter through the monitor's
 * takeEvent. Runs end through the event loop, so results are waited for and not read at once. The
 * path to xorriso is shared by all backends, so a test that replaces it sets it back to empty when
 * done.
 */
#include "collections/CollectionTestKit.h"
#include "export/BurnTestKit.h"
#include "export/QVDriveMonitor.h"
#include "export/QVXorrisoBackend.h"
#include "mainwindow/QVBurnController.h"
#include "platform/Localization.h"
#include "support/QtPrinters.h"
#include "support/StandInProgram.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using qvtest::NotificationRecorder;

namespace {

// Looks expected texts up by key, so the checks do not depend on the wording of the string table.
QString text(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

// What an image file holds: each file's path on the disc and its size, as xorriso lists them.
QMap<QString, qint64> listImage(const QString& image)
{
    // A separate run of xorriso reads the image back, so the check does not rest on what the
    // backend says it wrote. The "stdio:" prefix makes xorriso treat an ordinary file as a drive.
    QProcess xorriso;
    xorriso.start(QVXorrisoBackend::xorrisoPath(),
        { QStringLiteral("-indev"), QStringLiteral("stdio:") + image, QStringLiteral("-find"), QStringLiteral("/"),
            QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-exec"), QStringLiteral("lsdl") });
    // The outcome is not checked here. A run that fails or takes too long gives an empty or short
    // map, and the caller's comparison fails.
    xorriso.waitForFinished(60000);
    // "-rw-r--r--    1 0        0         3000000 Dec 16 15:53 '/Quorvel/a.bin'"
    static const QRegularExpression line(
        QStringLiteral(R"(^-\S+\s+\d+\s+\S+\s+\S+\s+(\d+)\s+.*?'(.*)'$)"), QRegularExpression::MultilineOption);
    QMap<QString, qint64> files;
    // In the sample line above, the first capture is the size, 3000000, and the second the path
    // between the outer quotes, /Quorvel/a.bin. Lines that do not start with a dash, such as
    // messages, are passed over.
    QRegularExpressionMatchIterator it = line.globalMatch(QString::fromUtf8(xorriso.readAllStandardOutput()));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // xorriso prints paths quoted as for a shell, where an apostrophe inside a name appears as
        // '"'"'. Turning that back gives the real name, so it's.mp4 can be compared as it stands.
        files.insert(
            match.captured(2).replace(QStringLiteral("'\"'\"'"), QStringLiteral("'")), match.captured(1).toLongLong());
    }
    return files;
}

} // namespace

TEST(XorrisoBurn, BurnsACollectionIntoAnImageFileAndTheStripFollowsTheRealRun)
{
    if (QVXorrisoBackend::xorrisoPath().isEmpty())
        GTEST_SKIP() << "xorriso is not installed (scripts/install-deps.sh installs it)";
    QTemporaryDir discFolder;
    const QString image = discFolder.filePath(QStringLiteral("disc.iso"));
    ItemFiles files;
    // The second name starts with a dash and holds wildcards, so it would go wrong if xorriso took
    // it for an option or a pattern. The third item has no file and must be left out without
    // failing the burn.
    const QList<std::shared_ptr<QVMediaItem>> items { files.itemWithFile(QStringLiteral("first clip.mp4"), 12000000),
        files.itemWithFile(QStringLiteral("-x *wild?.mp4"), 5000), files.itemWithoutFile(QStringLiteral("gone.mp4")),
        files.itemWithFile(QStringLiteral("last.jpg"), 1200000) };

    auto backend = std::make_unique<QVXorrisoBackend>();
    // The controller takes ownership of the backend below, so this plain pointer is valid only as
    // long as the controller lives.
    QVXorrisoBackend* xorriso = backend.get();
    // Gives the image file the role of a rewritable disc with 20000 free blocks, about 41 MB,
    // against some 13 MB of files. By its own report an image does not count as rewritable, as the
    // "an image file" case of ReadsTheMediaInTheDrive shows.
    xorriso->setImageFilesCountAsRewritable(true, 20000);
    QVBurnController controller(std::move(backend));
    QStringList shown;
    // The strip as the content pane lays it out: the status line between the cancel and the Burn button.
    QWidget strip;
    auto* layout = new QHBoxLayout(&strip);
    // The widgets on the strip are local objects declared after it, so they are destroyed before
    // it. In the other order their parent would try to delete objects that live on the stack.
    QPushButton cancelButton(QStringLiteral("Cancel"), &strip);
    QLabel status(&strip);
    QPushButton burnButton(QStringLiteral("Burn"), &strip);
    layout->addWidget(&cancelButton);
    layout->addWidget(&status, 1);
    layout->addWidget(&burnButton);
    strip.resize(520, 40);
    QObject::connect(
        &controller, &QVBurnController::statusTextChanged, &controller, [&shown, &strip](const QString& text) {
            shown.append(text);
            // Saves a numbered picture of the strip at each change of text, only when the variable
            // is set.
            if (qEnvironmentVariableIsSet("QUORVEL_GRAB_DIR"))
                strip.grab().save(
                    qEnvironmentVariable("QUORVEL_GRAB_DIR") + QStringLiteral("/burn-strip-%1.png").arg(shown.size()));
        });
    controller.setToBurnitem(static_cast<int>(items.size()));
    controller.setCancelButton(&cancelButton);
    controller.setBurnButton(&burnButton);
    controller.setStatusField(&status);
    controller.checkForNoItemAndnotAvailable(items);

    // Added after the buttons and the status line are bound, so that what the drive reports has
    // somewhere to appear.
    xorriso->addDevice({ QStringLiteral("stdio:") + image, false });
    ASSERT_TRUE(qvtest::waitUntil([&] { return status.text() == text("ReadyToBurn"); }, std::chrono::seconds(60)));
    EXPECT_TRUE(burnButton.isEnabled());
    // A block holds 2048 bytes: 20000 × 2048 = 40960000.
    EXPECT_EQ(controller.discFreeBytes(), 20000ULL * 2048ULL);

    // The recorder starts and the list is cleared only now, so the checks below see the burn alone
    // and not the texts from getting ready.
    NotificationRecorder posted;
    shown.clear();
    controller.burnCDForItems(items);
    ASSERT_TRUE(controller.getBurning());
    ASSERT_TRUE(qvtest::waitUntil([&] { return posted.countOf(kBurningDidEnd) == 1; }, std::chrono::seconds(120)));

    // A burn that ended well carries no details. After a failure the reason is under
    // kBurnErrorStatus and is printed here.
    EXPECT_TRUE(posted.last(kBurningDidEnd).userInfo.isEmpty())
        << posted.last(kBurningDidEnd).userInfo.value(kBurnErrorStatus).toString().toStdString();
    // Preparing, the last file and finished are the least there can be. Stopping here on fewer
    // keeps the index from the end, size() - 2, within the list.
    ASSERT_GE(shown.size(), 3) << shown.join(u'|').toStdString();
    // "Preparing", then the files in the order they are written (as far as xorriso's reports go), the last one
    // at the end, then "finished".
    EXPECT_EQ(shown.first(), text("ProcessCD"));
    EXPECT_EQ(shown.at(shown.size() - 2), text("FileBurnt") + QStringLiteral("last.jpg"));
    EXPECT_EQ(shown.last(), text("BurnFinish"));
    const QStringList order { text("FileBurnt") + QStringLiteral("first clip.mp4"),
        text("FileBurnt") + QStringLiteral("-x *wild?.mp4"), text("FileBurnt") + QStringLiteral("last.jpg") };
    // The position in the order may stay or grow but not go back. A small file can be passed
    // between two reports, so the positions 0, 2 are as good as 0, 1, 2. An unknown text gives -1,
    // which is below any value of reached.
    qsizetype reached = 0;
    for (qsizetype i = 1; i < shown.size() - 1; ++i) {
        const qsizetype at = order.indexOf(shown.at(i));
        ASSERT_GE(at, reached) << shown.join(u'|').toStdString();
        reached = at;
    }
    // After the burn the same button serves to confirm the end.
    EXPECT_EQ(burnButton.text(), text("OK_Button_Title"));

    const QString folder = u'/' + text("CDLable") + u'/';
    // The whole map is compared, so the item without a file must be absent from the disc and each
    // size must match to the byte.
    const QMap<QString, qint64> expected { { folder + QStringLiteral("first clip.mp4"), 12000000 },
        { folder + QStringLiteral("-x *wild?.mp4"), 5000 }, { folder + QStringLiteral("last.jpg"), 1200000 } };
    EXPECT_EQ(listImage(image), expected);

    // The disc is written now: binding the strip again asks the drive and finds it no longer blank.
    controller.setStatusField(&status);
    EXPECT_TRUE(qvtest::waitUntil([&] { return status.text() == text("InsertDisc"); }, std::chrono::seconds(60)));
}

TEST(XorrisoBurn, AFailedWriteEndsWithXorrisosReason)
{
    if (QVXorrisoBackend::xorrisoPath().isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    ItemFiles files;
    const auto item = files.itemWithFile(QStringLiteral("a.mp4"), 100);
    QVXorrisoBackend xorriso;
    QList<QVBurnProgress> seen;
    QObject::connect(&xorriso, &QVBurnBackend::burnProgress, &xorriso,
        [&seen](const QVBurnProgress& progress) { seen.append(progress); });
    // A folder cannot hold an image file below a plain file.
    const QString impossible = QStringLiteral("stdio:") + item->filePath() + QStringLiteral("/disc.iso");
    // true means only that the run was started. The failure comes later, as a progress report in
    // the failed state.
    ASSERT_TRUE(xorriso.burn(
        { impossible, false }, QStringLiteral("Quorvel"), { { item->filePath(), QStringLiteral("/Quorvel/a.mp4") } }));
    // The check for an empty list has to come first, because last() may not be called on one.
    ASSERT_TRUE(qvtest::waitUntil(
        [&] { return !seen.isEmpty() && seen.last().state == QVBurnProgress::kFailed; }, std::chrono::seconds(60)));
    EXPECT_FALSE(seen.last().errorText.isEmpty());
}

// xorriso runs without holding the window; a drive it cannot use is reported in its own words, and a stopped
// burn leaves no xorriso behind.
TEST(XorrisoRuns, ProbesAndBurnsNeverHoldTheWindow)
{
    QTemporaryDir folder;
    // The drive need not exist: the scripts print their answers without opening it.
    const QVBurnDevice drive { QStringLiteral("/dev/sr0"), false };
    QVXorrisoBackend xorriso;
    QList<QVBurnMediaStatus> statuses;
    QList<QVBurnProgress> progress;
    QObject::connect(&xorriso, &QVBurnBackend::deviceStatusChanged, &xorriso,
        [&statuses](const QVBurnDevice&, const QVBurnMediaStatus& status) { statuses.append(status); });
    QObject::connect(
        &xorriso, &QVBurnBackend::burnProgress, &xorriso, [&progress](const QVBurnProgress& p) { progress.append(p); });

    // A drive xorriso cannot open.
    QVXorrisoBackend::setXorrisoPath(qvtest::writeStandIn(folder.filePath(QStringLiteral("refusing")),
        QStringLiteral("echo 'I:1: xorriso : FAILURE : Cannot open /dev/sr0: Permission denied'\nexit 5")));
    xorriso.probeDevice(drive);
    ASSERT_TRUE(qvtest::waitUntil([&] { return !statuses.isEmpty(); }));
    // The packet prefix and the "xorriso : FAILURE :" part are cut off, so the user reads just the
    // reason.
    EXPECT_EQ(statuses.last().problem, QStringLiteral("Cannot open /dev/sr0: Permission denied"));

    // A slow drive, and a burn that hangs and is stopped.
    const QString slow = qvtest::writeStandIn(folder.filePath(QStringLiteral("slow")),
        QStringLiteral("echo 'I:1: xorriso : UPDATE : Writing:     2048s    1.0%'\nexec sleep 30"));
    // This script reports one percent and then sleeps. exec makes the sleep take over the script's
    // process, so stopping that process leaves nothing behind.
    QVXorrisoBackend::setXorrisoPath(slow);
    qvtest::LoopTurns loop;
    bool fired = false;
    // The timer can fire only if the event loop keeps turning while the burn hangs.
    QTimer::singleShot(150, [&fired] { fired = true; });
    ASSERT_TRUE(xorriso.burn(drive, QStringLiteral("Quorvel"), { { folder.path(), QStringLiteral("/Quorvel/x") } }));
    EXPECT_TRUE(qvtest::waitUntil([&] { return fired; }, std::chrono::milliseconds(1500)));
    // Waits until the script has really started, so that the cancel meets a running program.
    ASSERT_TRUE(qvtest::waitUntil([&] { return qvtest::standInPid(slow) > 0; }));
    xorriso.cancelBurn();
    ASSERT_TRUE(
        qvtest::waitUntil([&] { return !progress.isEmpty() && progress.last().state == QVBurnProgress::kFailed; },
            std::chrono::seconds(60)));
    QVXorrisoBackend::setXorrisoPath({});

    EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
    // A stopped burn ends in the failed state like any other; this text is what tells it apart.
    EXPECT_EQ(progress.last().errorText, QStringLiteral("cancelled"));
    EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(slow)));
}

// xorriso's packet output: each line of `text` on the result channel.
QString results(const char* text)
{
    // Puts "R:1: " before each line, so "Media status : is blank" becomes "R:1: Media status : is
    // blank". Empty parts are skipped, so the final line break makes no extra packet.
    QString packets;
    for (const QString& line : QString::fromLatin1(text).split(u'\n', Qt::SkipEmptyParts))
        packets += QStringLiteral("R:1: ") + line + u'\n';
    return packets;
}

TEST(XorrisoOutput, ReadsTheMediaInTheDrive)
{
    const struct {
        const char* what;
        QString output;
        QVBurnMediaStatus::State state;
        // Follows the kind of disc: true for CD-RW and DVD-RW, even when written, and false for
        // DVD-R and for an image file, although xorriso calls the latter overwriteable.
        bool rewritable;
        bool blank;
        // The number before the "s" in "Media space", counted in blocks of 2048 bytes: 359844
        // blocks are 736960512 bytes. It is 0 when that line is missing.
        std::uint64_t blocks;
    } cases[] = {
        { "a blank CD-RW", results("Media current: CD-RW\nMedia status : is blank\nMedia space  : 359844s\n"),
            QVBurnMediaStatus::kMediaPresent, true, true, 359844 },
        { "a written DVD-RW",
            results("Media current: DVD-RW sequential recording\nMedia status : is written , is closed\n"
                    "Media space  : 0s\n"),
            QVBurnMediaStatus::kMediaPresent, true, false, 0 },
        { "a blank DVD-R",
            results("Media current: DVD-R sequential recording\nMedia status : is blank\nMedia space  : 2298496s\n"),
            QVBurnMediaStatus::kMediaPresent, false, true, 2298496 },
        { "an image file",
            results("Media current: stdio file, overwriteable\nMedia status : is blank\nMedia space  : 27689418s\n"),
            QVBurnMediaStatus::kMediaPresent, false, true, 27689418 },
        { "an empty drive", results("Media current: is not present\nMedia status : is not present\n"),
            QVBurnMediaStatus::kNoMedia, false, false, 0 },
        { "nothing said", QString(), QVBurnMediaStatus::kNoMedia, false, false, 0 },
        // The notes xorriso writes while it takes the drive are no answer; nor is its banner.
        { "notes only",
            QStringLiteral("xorriso 1.5.4 : RockRidge filesystem manipulator\nI:1: Media current: CD-RW\n"
                           "I:1: Media status : is blank\n"),
            QVBurnMediaStatus::kNoMedia, false, false, 0 },
        { "a line in two packets",
            QStringLiteral(
                "I:1: Media current: DVD-R\nR:0: Media current: CD-\nR:1: RW\nR:1: Media status : is blank\n"),
            QVBurnMediaStatus::kMediaPresent, true, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In the two-packet case, "R:0: " marks a line that goes on in the next packet, so "CD-"
        // and "RW" join to CD-RW. The DVD-R before it came on the "I" channel and is ignored;
        // otherwise the disc would count as not rewritable.
        const QVBurnMediaStatus status = QVXorrisoBackend::parseMediaStatus(c.output);
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(status.rewritable, c.rewritable);
        EXPECT_EQ(status.blank, c.blank);
        EXPECT_EQ(status.freeBlocks, c.blocks);
    }
}

TEST(XorrisoOutput, ReadsTheWritingProgress)
{
    const auto writing = QVXorrisoBackend::parseProgressLine(
        QStringLiteral("I:1: xorriso : UPDATE : Writing:      16384s   55.6%   fifo  28%  buf  50%"));
    ASSERT_TRUE(writing.has_value());
    EXPECT_EQ(writing->state, QVBurnProgress::kWriting);
    // Percent is a fraction from 0 to 1, so 55.6% becomes 0.556. The comparison leaves room for
    // rounding.
    EXPECT_NEAR(writing->percent, 0.556, 1e-9);
    EXPECT_EQ(QVXorrisoBackend::parseProgressLine(
                  QStringLiteral("I:1: xorriso : UPDATE : Writing:       1664s  100.0%   fifo   0%  buf  50%"))
                  ->percent,
        1.0);
    // An update about files being added has no "Writing:" part, so it must not move the burn's
    // progress.
    EXPECT_FALSE(QVXorrisoBackend::parseProgressLine(QStringLiteral("I:1: xorriso : UPDATE :       1 files added")));
    EXPECT_FALSE(QVXorrisoBackend::parseProgressLine(QStringLiteral("I:1: Added to ISO image: file '/Quorvel/a'")));
    // A result that happens to read like a report is none.
    EXPECT_FALSE(QVXorrisoBackend::parseProgressLine(
        QStringLiteral("R:1: xorriso : UPDATE : Writing:      16384s   55.6%   fifo  28%  buf  50%")));
}

namespace {

// What udev says of an optical drive.
QHash<QString, QString> drive(const QString& node, const QString& bus)
{
    // ID_CDROM marks the device as optical, and ID_BUS decides between internal and external:
    // "ata" is internal, "usb" and "ieee1394" are external.
    return { { QStringLiteral("SUBSYSTEM"), QStringLiteral("block") }, { QStringLiteral("DEVNAME"), node },
        { QStringLiteral("ID_CDROM"), QStringLiteral("1") }, { QStringLiteral("ID_BUS"), bus } };
}

} // namespace

TEST(DriveMonitor, TellsWhichDrivesComeChangeAndGo)
{
    // A block device without ID_CDROM, so the monitor must keep quiet about it.
    const QHash<QString, QString> disk { { QStringLiteral("SUBSYSTEM"), QStringLiteral("block") },
        { QStringLiteral("DEVNAME"), QStringLiteral("/dev/sda") } };
    QHash<QString, QString> nameless = drive(QStringLiteral("/dev/sr0"), QStringLiteral("ata"));
    nameless.remove(QStringLiteral("DEVNAME"));
    const struct {
        const char* what;
        const char* action;
        QHash<QString, QString> properties;
        const char* told; // "" for nothing
    } cases[] = {
        { "an internal drive plugged in", "add", drive(QStringLiteral("/dev/sr0"), QStringLiteral("ata")),
            "appeared /dev/sr0 internal" },
        { "a USB drive plugged in", "add", drive(QStringLiteral("/dev/sr1"), QStringLiteral("usb")),
            "appeared /dev/sr1 external" },
        { "a FireWire drive", "add", drive(QStringLiteral("/dev/sr2"), QStringLiteral("ieee1394")),
            "appeared /dev/sr2 external" },
        { "a disc put in", "change", drive(QStringLiteral("/dev/sr0"), QStringLiteral("ata")), "changed /dev/sr0" },
        { "a drive unplugged", "remove", drive(QStringLiteral("/dev/sr1"), QStringLiteral("usb")), "removed /dev/sr1" },
        { "a hard disk", "add", disk, "" },
        { "no device node", "add", nameless, "" },
        { "another action", "bind", drive(QStringLiteral("/dev/sr0"), QStringLiteral("ata")), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new monitor for each case, so nothing carries over. The changed and removed cases
        // therefore name drives that this monitor never announced, and they are still told.
        QVDriveMonitor monitor;
        QStringList told;
        const auto name = [](const QVBurnDevice& d) { return d.name; };
        QObject::connect(&monitor, &QVDriveMonitor::driveAppeared, &monitor, [&](const QVBurnDevice& d) {
            told << QStringLiteral("appeared %1 %2")
                        .arg(name(d), d.external ? QStringLiteral("external") : QStringLiteral("internal"));
        });
        QObject::connect(&monitor, &QVDriveMonitor::mediaChanged, &monitor,
            [&](const QVBurnDevice& d) { told << QStringLiteral("changed ") + name(d); });
        QObject::connect(&monitor, &QVDriveMonitor::driveRemoved, &monitor,
            [&](const QVBurnDevice& d) { told << QStringLiteral("removed ") + name(d); });
        // The signals are sent within this call, so the result can be compared right after it. An
        // event that is passed over leaves the list empty, which joins to "".
        monitor.takeEvent(QString::fromLatin1(c.action), c.properties);
        EXPECT_EQ(told.join(u'|'), QString::fromLatin1(c.told));
    }
}

// A drive plugged in and unplugged, as udev tells the program's own monitor, with a stand-in xorriso that finds
// a blank CD-RW in any drive it is asked about.
class DriveComingAndGoing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script ignores its arguments and gives the same answer to any question. It is
        // written before the backend exists, so even the first probe finds it and not a real
        // xorriso.
        QVXorrisoBackend::setXorrisoPath(qvtest::writeStandIn(mFolder.filePath(QStringLiteral("xorriso")),
            QStringLiteral("printf 'R:1: Media current: CD-RW\\nR:1: Media status : is blank\\n"
                           "R:1: Media space  : 359844s\\n'")));
        auto backend = std::make_unique<QVXorrisoBackend>();
        mBackend = backend.get();
        mController = std::make_unique<QVBurnController>(std::move(backend));
        mController->setToBurnitem(1);
        mController->setStatusField(&mStatus);
        // The checks below feed events to this monitor, so the set-up stops here if there is none.
        ASSERT_NE(mBackend->driveMonitor(), nullptr) << "the controller starts watching the drives";
        // The drives present at start (none on a build machine) are announced first.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The controller goes first and takes the backend with it, so no run can still start when
        // the path is put back. mBackend is not valid after this.
        mController.reset();
        QVXorrisoBackend::setXorrisoPath({});
    }

    // Hands the event straight to the monitor, with no device behind it. The default bus makes the
    // drive an internal one.
    void udev(const char* action, const QString& node, const QString& bus = QStringLiteral("ata"))
    {
        mBackend->driveMonitor()->takeEvent(QString::fromLatin1(action), drive(node, bus));
    }

    QTemporaryDir mFolder;
    QLabel mStatus;
    // Belongs to mController, which received the backend in SetUp; it must not be deleted here.
    QVXorrisoBackend* mBackend = nullptr;
    std::unique_ptr<QVBurnController> mController;
};

TEST_F(DriveComingAndGoing, ADrivePluggedInIsAskedWhatItHoldsAndOffered)
{
    udev("add", QStringLiteral("/dev/sr3"), QStringLiteral("usb"));
    EXPECT_FALSE(mController->device().isValid()) << "external drives are not offered";
    udev("add", QStringLiteral("/dev/sr4"));
    // The drive is taken up within the event itself. Whether its disc can be burnt is known only
    // after the xorriso run, so the status text has to be waited for.
    EXPECT_EQ(mController->device().name, QStringLiteral("/dev/sr4"));
    EXPECT_TRUE(qvtest::waitUntil([&] { return mStatus.text() == text("ReadyToBurn"); }, std::chrono::seconds(30)))
        << mStatus.text().toStdString();
}

TEST_F(DriveComingAndGoing, ADriveUnpluggedIsNoLongerOfferedUntilItComesBack)
{
    udev("add", QStringLiteral("/dev/sr4"));
    // The drive must be fully ready first, so that the next text can only come from the removal.
    ASSERT_TRUE(qvtest::waitUntil([&] { return mStatus.text() == text("ReadyToBurn"); }, std::chrono::seconds(30)));
    udev("remove", QStringLiteral("/dev/sr4"));
    // Shown as soon as the event is handled, without asking xorriso.
    EXPECT_EQ(mStatus.text(), QStringLiteral("The disc drive was disconnected."));
    udev("add", QStringLiteral("/dev/sr4"));
    // The returned drive has the same node as before, yet it must be asked again for the status to
    // leave the disconnected message.
    EXPECT_TRUE(qvtest::waitUntil([&] { return mStatus.text() == text("ReadyToBurn"); }, std::chrono::seconds(30)))
        << mStatus.text().toStdString();
}
