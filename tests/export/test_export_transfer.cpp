/*
 * Runs real transfers of media items into temporary library folders through shell scripts, then
 * checks which files arrived and what the person was told. The Transfer fixture points the
 * settings at its own folders, puts the scripts in place and installs a QuestionAnswerer as the
 * shared presenter. Its transfer() starts the work and turns the event loop until
 * transferFinished; on the way, dialogs are answered from a queue by timers, so nothing moves on
 * while the loop stands still. Settings and presenter are shared by the whole process, which is
 * why the fixture puts both back at its end. Tests that need a failing, hanging or recording copy
 * write their own script over the shipped one before they start the transfer.
 */
#include "export/BurnTestKit.h"
#include "export/QVRestrictedQuestionPanel.h"
#include "export/QVTranferFiles.h"
#include "export/ScriptTestKit.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "support/QtPrinters.h"
#include "support/StandInProgram.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>

namespace {

using ItemPtr = std::shared_ptr<QVMediaItem>;

// One answer to the restricted-video question: the button, and whether "apply to all" is ticked.
struct PanelAnswer {
    int result; // QDialog::Accepted (Transfer) or QDialog::Rejected (Cancel, Escape)
    bool applyToAll;
};

// Answers the restricted-video notice with its button and each question panel from a queue, later, as a
// person would; records what was shown.
class QuestionAnswerer : public AlertPresenter {
public:
    // Sorts alerts by key: those beginning with "Transfer_" report an ending and are kept whole in
    // outcomes, the others are notices on the way and leave just their key. Tests can so count
    // notices without the final report getting in.
    void showAlert(const Alert& alert, QWidget*, Answer answer) override
    {
        // How a transfer ended is told apart from the questions on the way.
        if (alert.key.startsWith(QLatin1String("Transfer_")))
            outcomes.append(alert);
        else
            alertKeys.append(alert.key);
        // The answer comes from the event loop after this call has returned, so the transfer has
        // to cope with waiting. The callback is captured by value because the parameter is gone by
        // then.
        QTimer::singleShot(0, [answer] { answer(0); });
    }
    void openDialog(QDialog* dialog, Answer answer) override
    {
        auto* panel = qobject_cast<QVRestrictedQuestionPanel*>(dialog);
        // A failed ASSERT returns from this function without calling answer. The transfer then
        // stays open until the waiting test gives up.
        ASSERT_NE(panel, nullptr);
        auto* box = panel->findChild<QCheckBox*>(QStringLiteral("ApplyToAllCheckBox"));
        // The panel is not put on screen here, so isVisible would be false whatever the transfer
        // chose. isHidden tells whether the box itself was hidden.
        checkBoxShown.append(!box->isHidden());
        messages.append(panel->messageText());
        // With the queue empty the answer is Cancel for this one video. A test that supplies too
        // few answers therefore ends with wrong counts instead of hanging.
        const PanelAnswer next = answers.empty() ? PanelAnswer { QDialog::Rejected, false } : answers.front();
        if (!answers.empty())
            answers.pop_front();
        // The box is ticked before the result is delivered, so that its state is in place when the
        // transfer handles the answer.
        box->setChecked(next.applyToAll);
        QTimer::singleShot(0, [answer, next] { answer(next.result); });
    }

    // Taken from the front, one per question. Answers left over stay for the next transfer unless
    // the test assigns a new queue.
    std::deque<PanelAnswer> answers;
    QStringList alertKeys;
    QList<Alert> outcomes;
    QList<bool> checkBoxShown;
    QStringList messages;
};

class Transfer : public ::testing::Test {
protected:
    Transfer()
    {
        // The storage path is changed first, so that the values set below go into the temporary
        // file and not into the person's real settings.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(settings.filePath(QStringLiteral("q.ini")));
        UserDefaults::standardUserDefaults().setValue(QVTranferFiles::kVideoLibraryFolderKey, videoLibrary.path());
        UserDefaults::standardUserDefaults().setValue(QVTranferFiles::kPhotoLibraryFolderKey, photoLibrary.path());
        setParental(false, false);
        for (const char* name : { "TransferToiTunes", "TransferToiPhoto", "library-copy.sh" })
            scripts.copyShippedScript(QString::fromLatin1(name));
        AlertPresenter::setShared(answerer);
    }
    // This body runs before the members are destroyed, so the settings stop using the temporary
    // file while its folder still exists.
    ~Transfer() override
    {
        AlertPresenter::setShared(nullptr);
        UserDefaults::standardUserDefaults().setStoragePathForTesting({});
    }

    // With viewRestrictedVideos true, restricted videos are held back, and displayWarning then
    // makes no difference. With it false, displayWarning decides between asking about them and
    // copying them unasked. Both are stored as 0 or 1.
    void setParental(bool viewRestrictedVideos, bool displayWarning)
    {
        UserDefaults::standardUserDefaults().setValue(
            QStringLiteral("ViewRestrictedVideos"), int(viewRestrictedVideos));
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("DisplayWarning"), int(displayWarning));
    }

    ItemPtr video(const QString& name, bool restricted = false)
    {
        // Videos made here are 64 bytes long, which lets a test tell them by size from an item it
        // made with another length.
        ItemPtr item = downloads.itemWithFile(name, 64);
        item->setItemType(QVMediaItem::kVideoItem);
        item->setIsRestricted(restricted);
        return item;
    }

    // Runs a transfer to its end; answers the number of files the library took.
    int transfer(const QList<ItemPtr>& items, int type = QVTranferFiles::kVideoLibrary,
        const QString& collection = QStringLiteral("My Films"))
    {
        // The spy has to exist before the start, since a transfer that ends at once would emit its
        // signal during the call.
        QSignalSpy finished(&transferer, &QVTranferFiles::transferFinished);
        EXPECT_TRUE(transferer.tranferMedias(items, type, collection));
        // wait() looks for a further signal, so calling it after the end was already recorded
        // would sit out the full 20 seconds and fail.
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(20000));
        }
        // -1 means that no end was seen in time. It differs from 0, which is a transfer that ended
        // without copying a file.
        return finished.isEmpty() ? -1 : finished.first().first().toInt();
    }

    QStringList libraryFiles(const QTemporaryDir& library, const QString& collection = QStringLiteral("My Films"))
    {
        // Hidden files are left out, so a partial copy under a hidden name does not appear here. A
        // collection folder that does not exist gives an empty list.
        return QDir(library.filePath(collection)).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir settings;
    QTemporaryDir videoLibrary;
    QTemporaryDir photoLibrary;
    ScriptFolder scripts;
    ItemFiles downloads;
    std::shared_ptr<QuestionAnswerer> answerer = std::make_shared<QuestionAnswerer>();
    // Being the last member it is destroyed first, before the folders and scripts that it works
    // with are removed.
    QVTranferFiles transferer;
};

QStringList names(const std::vector<const char*>& list)
{
    QStringList result;
    for (const char* name : list)
        result.append(QString::fromUtf8(name));
    return result;
}

} // namespace

TEST_F(Transfer, RestrictedVideosFollowTheParentalSettings)
{
    const PanelAnswer transferOne { QDialog::Accepted, false };
    const PanelAnswer skipOne { QDialog::Rejected, false };
    const PanelAnswer transferAll { QDialog::Accepted, true };
    const PanelAnswer skipAll { QDialog::Rejected, true };
    // Notices and questions are counted apart because a held-back transfer tells the person once,
    // while the warning asks per video. In the last case r1 is refused, r2 is accepted with the
    // box ticked, and r3 follows without being asked: two questions, and r2 and r3 arrive.
    const struct {
        const char* what;
        bool viewRestricted;
        bool displayWarning;
        std::deque<PanelAnswer> answers;
        int notices;
        int questions;
        std::vector<const char*> copied;
    } cases[] = {
        { "both settings off: everything goes", false, false, {}, 0, 0,
            { "free1.mp4", "free2.mp4", "r1.mp4", "r2.mp4", "r3.mp4" } },
        { "restriction on: one notice, no restricted video goes", true, false, {}, 1, 0, { "free1.mp4", "free2.mp4" } },
        { "restriction on wins over the warning", true, true, {}, 1, 0, { "free1.mp4", "free2.mp4" } },
        { "warning: asked for each", false, true, { transferOne, skipOne, transferOne }, 0, 3,
            { "free1.mp4", "free2.mp4", "r1.mp4", "r3.mp4" } },
        { "warning: Transfer for all", false, true, { transferAll }, 0, 1,
            { "free1.mp4", "free2.mp4", "r1.mp4", "r2.mp4", "r3.mp4" } },
        { "warning: Cancel for all", false, true, { skipAll }, 0, 1, { "free1.mp4", "free2.mp4" } },
        { "warning: answered once each, then for all", false, true, { skipOne, transferAll }, 0, 2,
            { "free1.mp4", "free2.mp4", "r2.mp4", "r3.mp4" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new library for each case: with a shared one, the second case would find free1.mp4
        // taken and get a numbered name instead.
        QTemporaryDir library;
        UserDefaults::standardUserDefaults().setValue(QVTranferFiles::kVideoLibraryFolderKey, library.path());
        setParental(c.viewRestricted, c.displayWarning);
        answerer->answers = c.answers;
        answerer->alertKeys.clear();
        answerer->checkBoxShown.clear();

        // Free and restricted videos alternate, so a refusal of r1 must not keep free2, which
        // comes after it, from being copied.
        const int count = transfer({ video(QStringLiteral("free1.mp4")), video(QStringLiteral("r1.mp4"), true),
            video(QStringLiteral("free2.mp4")), video(QStringLiteral("r2.mp4"), true),
            video(QStringLiteral("r3.mp4"), true) });

        EXPECT_EQ(answerer->alertKeys.size(), c.notices);
        EXPECT_EQ(answerer->checkBoxShown.size(), c.questions);
        EXPECT_EQ(libraryFiles(library), names(c.copied));
        // The number reported at the end must agree with the files found, so refused videos are
        // not counted.
        EXPECT_EQ(count, static_cast<int>(c.copied.size()));
    }
}

TEST_F(Transfer, TheApplyToAllBoxShowsOnlyWhenAnotherRestrictedVideoFollows)
{
    setParental(false, true);
    answerer->answers = { { QDialog::Accepted, false }, { QDialog::Accepted, false } };
    transfer({ video(QStringLiteral("r1.mp4"), true), video(QStringLiteral("r2.mp4"), true) });
    // With two restricted videos both questions carry the box, the one for r2.mp4 included.
    EXPECT_EQ(answerer->checkBoxShown, QList<bool>({ true, true }));

    answerer->checkBoxShown.clear();
    answerer->answers = { { QDialog::Accepted, true } };
    // after.mp4 still follows the restricted video, but free videos do not count towards offering
    // the box, so the single question comes without it.
    transfer({ video(QStringLiteral("free.mp4")), video(QStringLiteral("last.mp4"), true),
        video(QStringLiteral("after.mp4")) });
    EXPECT_EQ(answerer->checkBoxShown, QList<bool>({ false }));
    EXPECT_TRUE(answerer->messages.last().contains(QStringLiteral("last.mp4")));
}

TEST_F(Transfer, NamesThatCollideGetNumberedAndNothingIsOverwritten)
{
    QDir().mkpath(videoLibrary.filePath(QStringLiteral("My Films")));
    QFile existing(videoLibrary.filePath(QStringLiteral("My Films/clip.mp4")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    existing.close();
    // Both sources have to be called clip.mp4, and one folder cannot hold two files of that name.
    ItemFiles otherFolder;
    ItemPtr second = otherFolder.itemWithFile(QStringLiteral("clip.mp4"), 10);

    EXPECT_EQ(transfer({ video(QStringLiteral("clip.mp4")), second }), 2);

    // The user's file keeps the plain name, so numbering starts at 2: the first item becomes "clip
    // 2.mp4" and the second "clip 3.mp4". The size of 10 bytes checked below proves that the
    // latter is the second item and not another copy of the first.
    EXPECT_EQ(libraryFiles(videoLibrary), names({ "clip 2.mp4", "clip 3.mp4", "clip.mp4" }));
    EXPECT_EQ(readTextFile(existing.fileName()), QStringLiteral("the user's own file"));
    EXPECT_EQ(QFileInfo(videoLibrary.filePath(QStringLiteral("My Films/clip 3.mp4"))).size(), 10);
}

// A long name is cut to what a library folder takes, after a whole character and before its extension.
TEST_F(Transfer, ALongNameIsCutOnACharacterAndKeepsItsExtension)
{
    const QString film = QString(70, QChar(0x65E5)); // 210 bytes in UTF-8
    const QString accents = QStringLiteral("a") + QString(120, QChar(0xE9)); // 241 bytes
    // The cut is counted in bytes, not characters. 66 characters of 3 bytes make 198, and a 67th
    // would make 201; "a" and 99 accents of 2 bytes make 199, and one more would make 201. Both
    // names so stay within 200 bytes before the extension, without splitting a character.
    const struct {
        const char* name;
        QString file;
        int type;
        QString kept;
    } cases[] = {
        { "a video", film + QStringLiteral(".mp4"), QVTranferFiles::kVideoLibrary,
            QString(66, QChar(0x65E5)) + QStringLiteral(".mp4") },
        { "a photo", accents + QStringLiteral(".jpg"), QVTranferFiles::kPhotoLibrary,
            QStringLiteral("a") + QString(99, QChar(0xE9)) + QStringLiteral(".jpg") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemPtr item = downloads.itemWithFile(c.file, 16);
        item->setItemType(c.type == QVTranferFiles::kVideoLibrary ? QVMediaItem::kVideoItem : QVMediaItem::kPhotoItem);
        const QTemporaryDir& library = c.type == QVTranferFiles::kVideoLibrary ? videoLibrary : photoLibrary;
        EXPECT_EQ(transfer({ item }, c.type, QStringLiteral("Long")), 1);
        EXPECT_EQ(libraryFiles(library, QStringLiteral("Long")), QStringList { c.kept });
    }
}

TEST_F(Transfer, ACollectionNameCannotLeadOutOfTheLibrary)
{
    EXPECT_EQ(
        transfer({ video(QStringLiteral("a.mp4")) }, QVTranferFiles::kVideoLibrary, QStringLiteral("../../x")), 1);
    // With its slashes turned into hyphens "../../x" reads "..-..-x", and without the leading dots
    // "-..-x" remains: one plain folder directly inside the library. The copy still succeeds under
    // that name.
    EXPECT_EQ(QDir(videoLibrary.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), names({ "-..-x" }));
}

TEST_F(Transfer, MissingFilesArePassedOverAndPhotosGoToThePhotoLibrary)
{
    ItemPtr photo = downloads.itemWithFile(QStringLiteral("beach.jpg"), 32);
    ItemPtr gone = downloads.itemWithoutFile(QStringLiteral("gone.jpg"));
    // The item without a file and the null pointer stand on either side of the good one, so
    // passing over them must neither stop the transfer nor add to its count.
    EXPECT_EQ(transfer({ gone, photo, nullptr }, QVTranferFiles::kPhotoLibrary, QStringLiteral("Holiday")), 1);
    EXPECT_EQ(libraryFiles(photoLibrary, QStringLiteral("Holiday")), names({ "beach.jpg" }));
    EXPECT_TRUE(libraryFiles(videoLibrary, QStringLiteral("Holiday")).isEmpty());
}

TEST_F(Transfer, TheScriptsReceiveTheItemsDetails)
{
    // The script writes its arguments one per line, then the library folder from its environment,
    // to a file beside itself. That file ends in a line break, which is why the expected lists
    // below end with an empty string.
    scripts.writeScript(QStringLiteral("TransferToiTunes"),
        QStringLiteral("printf '%s\\n' \"$@\" \"$QUORVEL_LIBRARY_FOLDER\" > \"$(dirname \"$0\")/video.txt\"; echo ok"));
    scripts.writeScript(QStringLiteral("TransferToiPhoto"),
        QStringLiteral("printf '%s\\n' \"$@\" \"$QUORVEL_LIBRARY_FOLDER\" > \"$(dirname \"$0\")/photo.txt\"; echo ok"));
    // Values that change or could be damaged on the way: the bar in the title becomes an
    // underscore and the extension goes, giving "My_Clip", while the file path keeps its real
    // name. A rating of 4 arrives as 80, 20 for each star. The comment must arrive literally,
    // which shows that no shell expands it.
    ItemPtr clip = video(QStringLiteral("My|Clip.flv"));
    clip->setRating(4);
    clip->setComment(QStringLiteral("a $(comment)"));
    ItemPtr photo = downloads.itemWithFile(QStringLiteral("beach.jpg"), 8);

    transfer({ clip }, QVTranferFiles::kVideoLibrary, QStringLiteral("Trips"));
    transfer({ photo }, QVTranferFiles::kPhotoLibrary, QStringLiteral("Trips"));

    const QStringList videoArguments { QStringLiteral("docopy"), QStringLiteral("Trips"), clip->filePath(),
        QStringLiteral("My_Clip"), QStringLiteral("80"), QStringLiteral("a $(comment)"), videoLibrary.path(),
        QString() };
    // The photo script takes the file path before the collection name, the reverse of the video
    // script. Keep the two orders apart when changing either.
    const QStringList photoArguments { QStringLiteral("docopy"), photo->filePath(), QStringLiteral("Trips"),
        QStringLiteral("1"), photoLibrary.path(), QString() };
    EXPECT_EQ(readTextFile(scripts.path() + QStringLiteral("/video.txt")).split(u'\n'), videoArguments);
    EXPECT_EQ(readTextFile(scripts.path() + QStringLiteral("/photo.txt")).split(u'\n'), photoArguments);
}

TEST_F(Transfer, AFailingScriptCountsNothingAndTheTransferEnds)
{
    scripts.writeScript(QStringLiteral("TransferToiTunes"), QStringLiteral("exit 1"));
    // 0 and not -1: the end was signalled although both copies failed.
    EXPECT_EQ(transfer({ video(QStringLiteral("a.mp4")), video(QStringLiteral("b.mp4")) }), 0);
}

TEST_F(Transfer, ASecondTransferIsRefusedWhileAQuestionIsOpen)
{
    setParental(false, true);
    answerer->answers = { { QDialog::Accepted, false } };
    QSignalSpy finished(&transferer, &QVTranferFiles::transferFinished);
    // The question is answered by a timer, which cannot fire until the loop turns in
    // finished.wait. The transfer is therefore sure to be still open at the second call.
    ASSERT_TRUE(transferer.tranferMedias({ video(QStringLiteral("r.mp4"), true) }, 0, QStringLiteral("My Films")));
    EXPECT_TRUE(transferer.isTransferring());
    EXPECT_FALSE(transferer.tranferMedias({ video(QStringLiteral("other.mp4")) }, 0, QStringLiteral("My Films")));
    ASSERT_TRUE(finished.wait(20000));
    // The refused request is dropped, not queued: other.mp4 does not arrive after the first
    // transfer ends.
    EXPECT_EQ(libraryFiles(videoLibrary), names({ "r.mp4" }));
}

TEST(RestrictedQuestionPanel, AVeryLongNameIsCutToFitAndEndsInDots)
{
    const QFontMetrics metrics(QFont(QStringLiteral("Sans"), 12));
    const QString title = QStringLiteral("\u201c") + QString(400, u'w') + QStringLiteral(".mp4\u201d is restricted.");
    const QString fitted = QVRestrictedQuestionPanel::fitTitle(title, metrics, 100);
    // The full title ends in a single dot, so three dots at the end can come only from the cut.
    EXPECT_TRUE(fitted.endsWith(QStringLiteral("...")));
    EXPECT_LT(metrics.horizontalAdvance(fitted), 400);
    // A title that fits comes back unchanged, with no dots added.
    EXPECT_EQ(QVRestrictedQuestionPanel::fitTitle(QStringLiteral("short"), metrics, 100), QStringLiteral("short"));
}

TEST(TranferFiles, ReplacesEveryOccurrenceLiterally)
{
    // The bar and the star below have a meaning in regular expressions, so these cases fail if the
    // search text is taken as a pattern. Two bars in a row give two underscores, as neighbours are
    // not merged.
    EXPECT_EQ(QVTranferFiles::replaceCharacterFromToForString(
                  QStringLiteral("|"), QStringLiteral("_"), QStringLiteral("a|b||c")),
        QStringLiteral("a_b__c"));
    EXPECT_EQ(QVTranferFiles::replaceCharacterFromToForString(
                  QStringLiteral("*"), QStringLiteral("x.mp4"), QStringLiteral("\u201c*\u201d")),
        QStringLiteral("\u201cx.mp4\u201d"));
}

TEST(RestrictedQuestionPanel, ShowsTheQuestionWithItsButtons)
{
    // The message text holds a star where the file name belongs, so the question is built by the
    // same replacement as tested above.
    const QString message = QVTranferFiles::replaceCharacterFromToForString(QStringLiteral("*"),
        QStringLiteral("Harbour at night.mp4"), Localization::string(QStringLiteral("MessageString")));
    QVRestrictedQuestionPanel panel(message, Localization::string(QStringLiteral("Information_String")),
        Localization::string(QStringLiteral("Transfer")), Localization::string(QStringLiteral("Cancel")), true);
    // The panel is not shown, so it is given its size here before the picture is taken and its
    // width checked.
    panel.adjustSize();
    const QImage picture = panel.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), QVRestrictedQuestionPanel::kMessageFieldWidth);
    if (qEnvironmentVariableIsSet("QUORVEL_GRAB_DIR"))
        picture.save(qEnvironmentVariable("QUORVEL_GRAB_DIR") + QStringLiteral("/restricted-question.png"));
    EXPECT_EQ(panel.messageText(), message);
}

// Each copy runs without holding the window; one that stalls or takes too long is stopped, its partial copy
// removed, and the person is told which file did not arrive and why.
TEST_F(Transfer, AStuckCopyNeverBlocksTheWindowAndLeavesNothingBehind)
{
    // Each case reaches a different limit. The first writes once and then sleeps, so with 0 for
    // the whole time the 500 ms stall limit ends it. The second adds to its part about every 0.1 s
    // and so does not stall; the 1500 ms limit for the whole copy ends it. In the first, exec puts
    // sleep in the shell's own process, so stopping that process leaves no child behind.
    const struct {
        const char* what;
        QString body; // the stand-in library script
        int timeoutMs;
        int stallMs;
    } cases[] = {
        { "stalled", QStringLiteral("printf part > \"$QUORVEL_PARTIAL_FILE\"\nexec sleep 30"), 0, 500 },
        { "too long", QStringLiteral("while :; do printf part >> \"$QUORVEL_PARTIAL_FILE\"; sleep 0.1; done"), 1500,
            500 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answerer->outcomes.clear();
        const QString script = qvtest::writeStandIn(scripts.path() + QStringLiteral("/TransferToiTunes"), c.body);
        transferer.setCopyLimits(c.timeoutMs, c.stallMs);
        qvtest::LoopTurns loop;
        bool fired = false;
        // Due at 150 ms, well before either limit can end the copy. It fires in time only if the
        // event loop keeps turning while the script runs.
        QTimer::singleShot(150, [&fired] { fired = true; });
        QSignalSpy finished(&transferer, &QVTranferFiles::transferFinished);
        ASSERT_TRUE(transferer.tranferMedias({ video(QStringLiteral("big film.mp4")) }, 0, QStringLiteral("My Films")));
        EXPECT_TRUE(qvtest::waitUntil([&] { return fired; }, std::chrono::milliseconds(1500)))
            << "a timer due during the copy fires";
        // The transfer may have ended during the wait above, so the count is looked at before
        // waiting for another signal.
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));

        EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
        EXPECT_EQ(finished.first().first().toInt(), 0);
        EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(script)));
        // Hidden files are listed as well, since a forgotten part under a hidden name would
        // otherwise go unnoticed.
        EXPECT_EQ(QDir(videoLibrary.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList())
            << "no partial copy is left";
        // One report per transfer, and it has to name the file as well as the reason.
        ASSERT_EQ(answerer->outcomes.size(), 1);
        EXPECT_EQ(answerer->outcomes.first().key, QStringLiteral("Transfer_Incomplete_Title"));
        EXPECT_TRUE(answerer->outcomes.first().message.contains(QStringLiteral("big film.mp4")));
        EXPECT_TRUE(
            answerer->outcomes.first().message.contains(Localization::string(QStringLiteral("Transfer_Copy_Stopped"))));
    }
    transferer.setCopyLimits(QVTranferFiles::kDefaultCopyTimeoutMs, QVTranferFiles::kDefaultCopyStallMs);
}

// The shipped script writes under a hidden name and names the copy only when whole: a copy stopped midway
// leaves neither a part nor a file that looks finished.
TEST_F(Transfer, TheLibraryScriptNamesACopyOnlyWhenItIsWhole)
{
    // A copy program that writes a part of the file and then hangs, found first on the path.
    QTemporaryDir bin;
    const QString cp = qvtest::writeStandIn(bin.filePath(QStringLiteral("cp")),
        QStringLiteral("printf part > \"$3\"; : > '%1'\nexec sleep 30").arg(bin.filePath(QStringLiteral("copying"))));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    // With both limits at 0 the hanging copy is left for cancel() to end, and the checks made
    // while it runs are not hurried by a timeout.
    transferer.setCopyLimits(0, 0);
    QSignalSpy finished(&transferer, &QVTranferFiles::transferFinished);
    ASSERT_TRUE(transferer.tranferMedias({ video(QStringLiteral("film.mp4")) }, 0, QStringLiteral("My Films")));
    const bool copying = qvtest::waitUntil([&] { return QFile::exists(bin.filePath(QStringLiteral("copying"))); });
    qputenv("PATH", path);
    ASSERT_TRUE(copying);
    // The part exists by now, but libraryFiles leaves out hidden names, so an empty list means
    // that nothing carries a finished name yet. After the cancel, hidden files are looked for too.
    EXPECT_TRUE(libraryFiles(videoLibrary).isEmpty()) << "no file under its final name while it is copied";
    transferer.cancel();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    transferer.setCopyLimits(QVTranferFiles::kDefaultCopyTimeoutMs, QVTranferFiles::kDefaultCopyStallMs);

    EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(cp)));
    const QDir collection(videoLibrary.filePath(QStringLiteral("My Films")));
    EXPECT_TRUE(collection.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    EXPECT_TRUE(QDir(videoLibrary.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

// A copy the script could not make is told in words, not in the script's own output; a transfer that worked is
// news, not a warning.
TEST_F(Transfer, TheEndIsToldInWordsAsNewsOrAsAWarning)
{
    // The script fails with a typical message on its error output, so the checks below can tell
    // the app's own wording from text passed through. Neither that message nor the exit status may
    // reach the person.
    scripts.writeScript(QStringLiteral("TransferToiTunes"),
        QStringLiteral("echo 'cp: cannot create regular file: Permission denied' >&2; exit 1"));
    EXPECT_EQ(transfer({ video(QStringLiteral("refused.mp4")) }), 0);
    ASSERT_EQ(answerer->outcomes.size(), 1);
    const Alert failed = answerer->outcomes.first();
    EXPECT_EQ(failed.key, QStringLiteral("Transfer_Incomplete_Title"));
    EXPECT_EQ(failed.tone, Alert::Tone::Warning);
    EXPECT_TRUE(failed.message.contains(Localization::string(QStringLiteral("Transfer_Copy_Failed"))))
        << failed.message.toStdString();
    EXPECT_FALSE(failed.message.contains(QStringLiteral("Permission denied"))) << failed.message.toStdString();
    EXPECT_FALSE(failed.message.contains(QStringLiteral("exited with status"))) << failed.message.toStdString();

    // The photo library's script is the shipped one.
    answerer->outcomes.clear();
    ItemPtr photo = downloads.itemWithFile(QStringLiteral("kept.jpg"), 8);
    EXPECT_EQ(transfer({ photo }, QVTranferFiles::kPhotoLibrary, QStringLiteral("Kept")), 1);
    ASSERT_EQ(answerer->outcomes.size(), 1);
    EXPECT_EQ(answerer->outcomes.first().key, QStringLiteral("Transfer_Done_Title"));
    EXPECT_EQ(answerer->outcomes.first().tone, Alert::Tone::Information);
}

TEST_F(Transfer, TheEndIsToldAndAMissingVideosFolderIsMade)
{
    QTemporaryDir home;
    // Neither Videos nor the folder inside it exists, so the parents have to be made as well as
    // the library folder itself.
    const QString missing = home.filePath(QStringLiteral("Videos/Quorvel"));
    UserDefaults::standardUserDefaults().setValue(QVTranferFiles::kVideoLibraryFolderKey, missing);

    EXPECT_EQ(transfer({ video(QStringLiteral("a.mp4")), video(QStringLiteral("b.mp4")) }), 2);

    EXPECT_EQ(QDir(missing + QStringLiteral("/My Films")).entryList(QDir::Files), names({ "a.mp4", "b.mp4" }));
    ASSERT_EQ(answerer->outcomes.size(), 1);
    EXPECT_EQ(answerer->outcomes.first().key, QStringLiteral("Transfer_Done_Title"));
    // The report begins with the number copied and the number asked for.
    EXPECT_TRUE(answerer->outcomes.first().message.startsWith(QStringLiteral("2 of 2 ")))
        << answerer->outcomes.first().message.toStdString();
}

TEST_F(Transfer, AStoppedTransferRemovesItsPartialCopyAndSaysSo)
{
    const QString script = qvtest::writeStandIn(scripts.path() + QStringLiteral("/TransferToiTunes"),
        QStringLiteral("printf part > \"$QUORVEL_PARTIAL_FILE\"\nexec sleep 30"));
    QSignalSpy finished(&transferer, &QVTranferFiles::transferFinished);
    ASSERT_TRUE(transferer.tranferMedias(
        { video(QStringLiteral("a.mp4")), video(QStringLiteral("b.mp4")) }, 0, QStringLiteral("My Films")));
    // Waiting for the script's process id makes sure that cancel() meets a copy under way and not
    // one still to be started.
    ASSERT_TRUE(qvtest::waitUntil([&] { return qvtest::standInPid(script) > 0; }));
    transferer.cancel();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));

    // The script for a.mp4 was stopped and b.mp4 is not counted either: cancelling ends the whole
    // transfer, not just the copy in progress, and a single report covers both.
    EXPECT_EQ(finished.first().first().toInt(), 0);
    EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(script)));
    EXPECT_TRUE(QDir(videoLibrary.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    ASSERT_EQ(answerer->outcomes.size(), 1);
    EXPECT_TRUE(answerer->outcomes.first().message.contains(Localization::string(QStringLiteral("Transfer_Stopped"))));
}
