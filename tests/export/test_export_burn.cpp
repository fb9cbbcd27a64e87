/*
 * Checks the burn controller from both ends: what it asks of the backend and what it shows on the
 * strip. A typical test binds items, lets a drive appear, gives it a media status, calls
 * burnCDForItems and then plays progress reports until kDone or kFailed. Results are read from the
 * label, the buttons, the fake's recorded calls and the posted notifications. Expected texts are
 * looked up by key, so the checks do not depend on the wording of a translation.
 */
#include "collections/CollectionTestKit.h"
#include "core/QVAppStatus.h"
#include "export/BurnTestKit.h"
#include "export/FakeBurnBackend.h"
#include "mainwindow/QVBurnController.h"
#include "platform/Localization.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QThread>

using qvtest::NotificationRecorder;

namespace {

const QVBurnDevice kInternal { QStringLiteral("/dev/sr0"), false };
const QVBurnDevice kSecondInternal { QStringLiteral("/dev/sr1"), false };
const QVBurnDevice kExternal { QStringLiteral("/dev/sr2"), true };

// The two flags are "rewritable" and "blank", in that order; the media table below turns each of
// them off in turn. The last value counts blocks, not bytes.
QVBurnMediaStatus blankRewritable(std::uint64_t freeBlocks)
{
    return { QVBurnMediaStatus::kMediaPresent, true, true, freeBlocks };
}

QString text(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

// A controller over a fake drive, bound to a burn strip's controls as the content pane binds them.
class BurnStrip : public ::testing::Test {
protected:
    BurnStrip() { restart(); }

    // A fresh controller over a fresh fake drive.
    void restart()
    {
        // The old controller goes before its successor is built, so two of them never react to the
        // same notifications.
        controller.reset();
        auto backend = std::make_unique<FakeBurnBackend>();
        // The raw pointer has to be taken before the move, which leaves `backend` null. From then
        // on the controller's side owns the fake.
        fake = backend.get();
        controller = std::make_unique<QVBurnController>(std::move(backend));
    }

    void bind(const QList<std::shared_ptr<QVMediaItem>>& items)
    {
        controller->setToBurnitem(static_cast<int>(items.size()));
        controller->setCancelButton(&cancelButton);
        controller->setBurnButton(&burnButton);
        controller->setStatusField(&status);
        // Comes last because it writes its verdict into the status field, which must be set by
        // then. Some tests read that text directly after bind().
        controller->checkForNoItemAndnotAvailable(items);
    }

    // A drive holding a blank rewritable disc with room for `bytes` (a multiple of 2048).
    void insertBlankDisc(std::uint64_t bytes)
    {
        // The drive has to be announced first, since a status only matters for a drive the
        // controller has chosen.
        fake->appear(kInternal);
        // 20480 bytes become 10 blocks. The division drops a remainder, so any other size would
        // give a smaller disc than asked for.
        fake->setStatus(kInternal, blankRewritable(bytes / 2048));
    }

    ItemFiles files;
    // Not owned; it dangles as soon as the controller is reset, so use it only until the next
    // restart().
    FakeBurnBackend* fake = nullptr;
    std::unique_ptr<QVBurnController> controller;
    QLabel status;
    QPushButton burnButton;
    QPushButton cancelButton;
};

} // namespace

// Each row gives a media state, whether the collection has an item, and the expected text and
// readiness. For an empty collection "NoData" takes the place of both "ReadyToBurn" and
// "InsertDisc", but a disc in transition still shows "CheckDisc".
TEST_F(BurnStrip, FollowsTheMediaInTheDrive)
{
    const struct {
        const char* what;
        QVBurnMediaStatus media;
        bool withItems;
        const char* shown;
        bool ready;
    } cases[] = {
        { "a disc that is not rewritable", { QVBurnMediaStatus::kMediaPresent, false, true, 1000 }, true, "CDRW",
            false },
        { "a blank rewritable disc", blankRewritable(1000), true, "ReadyToBurn", true },
        { "a rewritable disc already written", { QVBurnMediaStatus::kMediaPresent, true, false, 1000 }, true,
            "InsertDisc", false },
        { "no disc", { QVBurnMediaStatus::kNoMedia, false, false, 0 }, true, "InsertDisc", false },
        { "a disc going in or out", { QVBurnMediaStatus::kInTransition, false, false, 0 }, true, "CheckDisc", false },
        { "a blank disc for an empty collection", blankRewritable(1000), false, "NoData", true },
        { "no disc for an empty collection", { QVBurnMediaStatus::kNoMedia, false, false, 0 }, false, "NoData", false },
        { "a disc going in for an empty collection", { QVBurnMediaStatus::kInTransition, false, false, 0 }, false,
            "CheckDisc", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a fresh controller the drive and disc of the previous row would still be known,
        // and a row could pass on old state.
        restart();
        QList<std::shared_ptr<QVMediaItem>> items;
        if (c.withItems)
            items.append(files.itemWithFile(QStringLiteral("clip.mp4"), 100));
        bind(items);
        fake->appear(kInternal);
        fake->setStatus(kInternal, c.media);

        EXPECT_EQ(status.text(), text(c.shown));
        EXPECT_EQ(controller->isReadyToBurn(), c.ready);
        // Readiness speaks of the disc alone, while the button also needs something to burn. The
        // blank disc with an empty collection shows the difference: ready is true, yet the button
        // is off.
        EXPECT_EQ(burnButton.isEnabled(), c.ready && c.withItems);
    }
}

TEST_F(BurnStrip, FreeSpaceIsCountedInBlocksOf2048Bytes)
{
    bind({ files.itemWithFile(QStringLiteral("a.mp4"), 10) });
    // 4096 blocks make 8388608 bytes. The braces make the product 64-bit from the start.
    insertBlankDisc(std::uint64_t { 4096 } * 2048);
    EXPECT_EQ(controller->discFreeBytes(), 4096ULL * 2048ULL);
}

// Announces sr0, sr2 and sr1 in turn: sr0 is taken, sr2 is passed over as external, and sr1
// replaces sr0. Once a burn runs, announcing sr0 again must not move the controller away from the
// drive being written.
TEST_F(BurnStrip, TheLastInternalDriveIsUsedAndNothingReplacesItDuringABurn)
{
    const auto item = files.itemWithFile(QStringLiteral("a.mp4"), 1000);
    bind({ item });
    fake->appear(kInternal);
    fake->appear(kExternal);
    EXPECT_EQ(controller->device(), kInternal) << "an external drive is ignored";
    fake->appear(kSecondInternal);
    EXPECT_EQ(controller->device(), kSecondInternal);

    // 100 blocks hold 204800 bytes, ample for the 1000-byte item, so the burn really starts and
    // the last check is made while burning.
    fake->setStatus(kSecondInternal, blankRewritable(100));
    controller->burnCDForItems({ item });
    ASSERT_TRUE(controller->getBurning());
    fake->appear(kInternal);
    EXPECT_EQ(controller->device(), kSecondInternal) << "no drive changes while burning";
}

TEST_F(BurnStrip, FilesFillingTheDiscExactlyBurnAndOneByteMoreIsRefused)
{
    // The disc holds 20480 bytes. The first pair is 10240 + 10240 and fits exactly; the second set
    // is 10240 + 10241 + 1 = 20482 and does not.
    const std::uint64_t disc = std::uint64_t { 10 } * 2048;
    {
        const auto a = files.itemWithFile(QStringLiteral("a.mp4"), disc / 2);
        const auto b = files.itemWithFile(QStringLiteral("b.mp4"), disc / 2);
        bind({ a, b });
        insertBlankDisc(disc);
        controller->burnCDForItems({ a, b });
        EXPECT_EQ(fake->mBurns.size(), 1) << "equal sizes burn";
        // Ends the first burn, so the second attempt is refused for its size and not because a
        // burn is still running.
        fake->progress({ QVBurnProgress::kDone, 1.0, {} });
    }
    // Forgets the first burn, so that an empty list later proves the refused one never reached the
    // backend.
    fake->mBurns.clear();
    const auto a = files.itemWithFile(QStringLiteral("c.mp4"), disc / 2);
    const auto b = files.itemWithFile(QStringLiteral("d.mp4"), disc / 2 + 1);
    const auto small = files.itemWithFile(QStringLiteral("e.mp4"), 1);
    bind({ a, b, small });
    // The drive is already chosen, so a new media status is enough.
    fake->setStatus(kInternal, blankRewritable(disc / 2048));
    controller->burnCDForItems({ a, b, small });
    EXPECT_TRUE(fake->mBurns.isEmpty());
    EXPECT_EQ(status.text(), text("CDSizeExceed"));
    EXPECT_FALSE(burnButton.isEnabled());
    EXPECT_TRUE(controller->isSizeExceeded());

    // Taking out the 1-byte item leaves exactly the disc's size: still refused.
    NotificationCenter::defaultCenter().post(
        QString(kQVItemsAreDeletedFromBurnCollectionNotification), QVariant::fromValue(small), { { kBurnItems, 2 } });
    // 20482 - 1 leaves 20481 bytes, one more than the disc holds, so the refusal stands. The
    // kBurnItems value is the number of items left: 2 here, then 1.
    EXPECT_FALSE(burnButton.isEnabled());
    EXPECT_TRUE(controller->isSizeExceeded());
    NotificationCenter::defaultCenter().post(
        QString(kQVItemsAreDeletedFromBurnCollectionNotification), QVariant::fromValue(b), { { kBurnItems, 1 } });
    // With b gone too, 10240 bytes remain. The strip recovers from the notification alone, without
    // a new bind() or media status.
    EXPECT_TRUE(burnButton.isEnabled());
    EXPECT_FALSE(controller->isSizeExceeded());
    EXPECT_EQ(status.text(), text("ReadyToBurn"));
}

// Covers a missing file and an empty collection before any drive appears, then a missing file with
// a usable disc. In the last case the burn request must stop in the controller, so the fake
// records no call.
TEST_F(BurnStrip, MissingOrNoFilesDisableTheStrip)
{
    bind({ files.itemWithoutFile(QStringLiteral("gone.mp4")) });
    EXPECT_EQ(status.text(), text("NotAvilable"));

    bind({});
    EXPECT_EQ(status.text(), text("NoData"));
    EXPECT_FALSE(burnButton.isEnabled());

    const auto gone = files.itemWithoutFile(QStringLiteral("gone.mp4"));
    bind({ gone });
    insertBlankDisc(std::uint64_t { 100 } * 2048);
    controller->burnCDForItems({ gone });
    EXPECT_TRUE(fake->mBurns.isEmpty());
    EXPECT_EQ(status.text(), text("NotAvilable"));
}

// The controller only gets an overall share written and has to work out the file from the sizes.
// With 100, 300 and 600 bytes the total is 1000, so the files end at 0.10, 0.40 and 1.0.
TEST_F(BurnStrip, ProgressNamesTheFileBeingWritten)
{
    const auto a = files.itemWithFile(QStringLiteral("first.mp4"), 100);
    const auto b = files.itemWithFile(QStringLiteral("second.mp4"), 300);
    const auto c = files.itemWithFile(QStringLiteral("third.mp4"), 600);
    bind({ a, b, c });
    insertBlankDisc(std::uint64_t { 100 } * 2048);
    controller->burnCDForItems({ a, b, c });
    ASSERT_EQ(fake->mBurns.size(), 1);
    // The files go into one folder on the disc, named by the localized label.
    const QString folder = u'/' + text("CDLable") + u'/';
    EXPECT_EQ(fake->mBurns.first().files.size(), 3);
    EXPECT_EQ(fake->mBurns.first().files.at(1).discPath, folder + QStringLiteral("second.mp4"));

    // A negative share means the progress is unknown; while preparing, the text names no file.
    fake->progress({ QVBurnProgress::kPreparing, -1.0, {} });
    EXPECT_EQ(status.text(), text("ProcessCD"));
    const struct {
        // A share from 0 to 1, despite the name.
        double percent;
        // A share exactly on a boundary still belongs to the file that ends there: 0.10 is 100
        // bytes and names the first file, 0.11 is 110 bytes and names the second.
        const char* file;
    } steps[] = { { 0.05, "first.mp4" }, { 0.10, "first.mp4" }, { 0.11, "second.mp4" }, { 0.40, "second.mp4" },
        { 0.41, "third.mp4" }, { 1.0, "third.mp4" } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.percent);
        fake->progress({ QVBurnProgress::kWriting, step.percent, {} });
        EXPECT_EQ(status.text(), text("FileBurnt") + QString::fromLatin1(step.file));
    }
    fake->progress({ QVBurnProgress::kWriting, -1.0, {} });
    EXPECT_EQ(status.text(), text("FileBurnt") + QStringLiteral("third.mp4")) << "unknown progress changes nothing";
}

// Jumps straight to 1.0, so the controller must pass over the first file in a single report
// instead of moving on one file per report.
TEST_F(BurnStrip, AWholeWriteNamesTheLastFileEvenWithoutEarlierReports)
{
    const auto a = files.itemWithFile(QStringLiteral("first.mp4"), 100);
    const auto b = files.itemWithFile(QStringLiteral("second.mp4"), 300);
    bind({ a, b });
    insertBlankDisc(std::uint64_t { 100 } * 2048);
    controller->burnCDForItems({ a, b });
    fake->progress({ QVBurnProgress::kWriting, 1.0, {} });
    EXPECT_EQ(status.text(), text("FileBurnt") + QStringLiteral("second.mp4"));
}

// Runs a successful and a failed burn through the same steps. The strip ends up the same both
// times; only the notification's user info tells them apart.
TEST_F(BurnStrip, TheEndOfABurnIsAnnouncedAndTheStripTurnsToOk)
{
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "failed" : "succeeded");
        const auto item = files.itemWithFile(QStringLiteral("clip.mp4"), 1000);
        // The end of a burn hides Cancel and changes the text and tag of Burn. The widgets outlive
        // the pass, so they are put back first; otherwise the second pass would find the expected
        // end state already there.
        cancelButton.show();
        burnButton.setText(QStringLiteral("Burn"));
        burnButton.setProperty("tag", 0);
        bind({ item });
        insertBlankDisc(std::uint64_t { 100 } * 2048);
        // A new recorder for each pass keeps the expected count at one start and one end.
        NotificationRecorder posted;
        controller->burnCDForItems({ item });
        EXPECT_EQ(posted.countOf(kBurningDidStart), 1);
        EXPECT_TRUE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kBurning);
        EXPECT_FALSE(burnButton.isEnabled());
        // This text depends on whether a burn is running: "StopBurn" during it, "CancelBurn" once
        // it is over.
        EXPECT_EQ(controller->getBurningStatus(), text("StopBurn"));

        fake->progress(fails ? QVBurnProgress { QVBurnProgress::kFailed, 0.5, QStringLiteral("write error") }
                             : QVBurnProgress { QVBurnProgress::kDone, 1.0, {} });

        EXPECT_FALSE(controller->getBurning());
        EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kBurning);
        ASSERT_EQ(posted.countOf(kBurningDidEnd), 1);
        // A failure carries the backend's message under kBurnErrorStatus, and success carries no
        // entries at all, so a listener can tell the outcome by that key.
        const QVariantMap userInfo = posted.last(kBurningDidEnd).userInfo;
        if (fails)
            EXPECT_EQ(userInfo, QVariantMap({ { kBurnErrorStatus, QStringLiteral("write error") } }));
        else
            EXPECT_TRUE(userInfo.isEmpty());
        EXPECT_EQ(status.text(), text("BurnFinish"));
        EXPECT_EQ(burnButton.text(), text("OK_Button_Title"));
        // The tag goes from 0 to 1 together with the OK title, marking the button's changed role.
        EXPECT_EQ(burnButton.property("tag").toInt(), 1);
        EXPECT_TRUE(burnButton.isEnabled());
        EXPECT_TRUE(cancelButton.isHidden());
        EXPECT_EQ(controller->getBurningStatus(), text("CancelBurn"));
    }
}

// Cancelling is only a request: the file list empties at once, but the burn lasts until the
// backend reports its end. The cancel count therefore goes 1, 2 and stays at 2, as the third call
// comes after that report.
TEST_F(BurnStrip, ACancelledBurnIsStoppedAndEndsAsFailed)
{
    const auto item = files.itemWithFile(QStringLiteral("clip.mp4"), 1000);
    bind({ item });
    insertBlankDisc(std::uint64_t { 100 } * 2048);
    controller->burnCDForItems({ item });
    ASSERT_TRUE(controller->getBurning());
    controller->cancelBurn();
    EXPECT_EQ(fake->mCancelCalls, 1);
    EXPECT_TRUE(controller->fileInfoList().isEmpty());

    controller->cancelBurn();
    NotificationRecorder posted;
    // The fake does not react to cancelBurn() by itself, so the test sends the failure a cancelled
    // burn ends with.
    fake->progress({ QVBurnProgress::kFailed, -1.0, QVBurnController::kCancelledError });
    EXPECT_EQ(posted.last(kBurningDidEnd).userInfo.value(kBurnErrorStatus), QVBurnController::kCancelledError);

    controller->cancelBurn();
    EXPECT_EQ(fake->mCancelCalls, 2) << "nothing to stop once the burn has ended";
}

TEST_F(BurnStrip, ABurnThatCannotStartLeavesTheDeviceTextAndPostsNothing)
{
    const auto item = files.itemWithFile(QStringLiteral("clip.mp4"), 1000);
    bind({ item });
    insertBlankDisc(std::uint64_t { 100 } * 2048);
    // The disc and the item are fine, so the backend's refusal is the only thing that can stop
    // this burn.
    fake->mBurnStarts = false;
    NotificationRecorder posted;
    controller->burnCDForItems({ item });
    EXPECT_EQ(status.text(), text("Device"));
    EXPECT_EQ(posted.countOf(kBurningDidStart), 0);
    EXPECT_FALSE(controller->getBurning());
}

// Ejecting needs a chosen drive but no disc: the first call has no drive and is dropped, the
// second reaches sr0 although no media status was ever sent.
TEST_F(BurnStrip, EjectGoesToTheChosenDrive)
{
    controller->ejectCD();
    EXPECT_TRUE(fake->mEjected.isEmpty()) << "no drive yet";
    fake->appear(kInternal);
    controller->ejectCD();
    EXPECT_EQ(fake->mEjected, QList<QVBurnDevice>({ kInternal }));
}

TEST_F(BurnStrip, FilesOfTheSameNameGetTheirOwnPlaceOnTheDisc)
{
    // A second folder is needed because two files called clip.mp4 cannot share one, while on the
    // disc they do end up in the same folder.
    ItemFiles otherFolder;
    const auto a = files.itemWithFile(QStringLiteral("clip.mp4"), 10);
    const auto b = otherFolder.itemWithFile(QStringLiteral("clip.mp4"), 20);
    bind({ a, b });
    insertBlankDisc(std::uint64_t { 100 } * 2048);
    controller->burnCDForItems({ a, b });
    ASSERT_EQ(fake->mBurns.size(), 1);
    const QString folder = u'/' + text("CDLable") + u'/';
    const QList<QVBurnFile> written = fake->mBurns.first().files;
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written.at(0).discPath, folder + QStringLiteral("clip.mp4"));
    // The number goes before the extension, so the file type survives. Only the disc path changes;
    // the source still has to be the item's own file.
    EXPECT_EQ(written.at(1).discPath, folder + QStringLiteral("clip 2.mp4"));
    EXPECT_EQ(written.at(1).sourcePath, b->filePath());
}

TEST_F(BurnStrip, AnItemLeavingFromAWorkerThreadIsHandledOnTheMainThread)
{
    const auto big = files.itemWithFile(QStringLiteral("big.mp4"), std::uint64_t { 2 } * 2048);
    const auto small = files.itemWithFile(QStringLiteral("small.mp4"), 3000);
    // The items take 4096 + 3000 = 7096 bytes, more than the 6144 of a 3-block disc. Without the
    // small one, 4096 bytes fit.
    bind({ big, small });
    insertBlankDisc(std::uint64_t { 3 } * 2048);
    controller->burnCDForItems({ big, small });
    ASSERT_TRUE(controller->isSizeExceeded());

    // The lambda holds its own shared pointer, so the item lives for as long as the worker uses
    // it.
    std::unique_ptr<QThread> worker(QThread::create([small] {
        NotificationCenter::defaultCenter().post(QString(kQVItemsAreDeletedFromBurnCollectionNotification),
            QVariant::fromValue(small), { { kBurnItems, 1 } });
    }));
    worker->start();
    // Blocks the main thread until the worker is done. Posting must therefore not wait for the
    // main thread, or both would hang; the change arrives later, which is why the button is
    // polled.
    worker->wait();
    EXPECT_TRUE(qvtest::waitUntil([&] { return burnButton.isEnabled(); }));
    EXPECT_FALSE(controller->isSizeExceeded());
}

// With no drive at all, or one the burner cannot use, Burn stays off and the strip says why.
TEST_F(BurnStrip, SaysWhyBurnIsOffWithoutAUsableDrive)
{
    // Bound with a good file but no drive, so the missing drive is the only reason left to show.
    bind({ files.itemWithFile(QStringLiteral("a.mp4"), 4096) });
    EXPECT_EQ(status.text(), text("NoDrive"));
    EXPECT_FALSE(burnButton.isEnabled());

    fake->appear(kInternal);
    QVBurnMediaStatus refused;
    // A status with a problem text is shown word for word, in place of the controller's own media
    // texts.
    refused.problem = QStringLiteral("Cannot open /dev/sr0: Permission denied");
    fake->setStatus(kInternal, refused);
    EXPECT_EQ(status.text(), refused.problem) << "the burner's own words, not \"insert a disc\"";
    EXPECT_FALSE(burnButton.isEnabled());
    EXPECT_FALSE(controller->isReadyToBurn());

    // A usable disc afterwards is followed as before.
    fake->setStatus(kInternal, blankRewritable(1000));
    EXPECT_EQ(status.text(), text("ReadyToBurn"));
    EXPECT_TRUE(burnButton.isEnabled());
}
