/*
 * Tests the information panel that opens over a full-screen photo: what it shows, which edits
 * reach the item and when they are saved. InfoPanelTest puts a photo into a collection, starts the
 * player and opens the panel with Control-I; the tests then type into its fields and compare them
 * with the item. Edits are stored on Return, by saveItemData(), when stepping to another photo and
 * when the panel or the player is left. The collection's type decides whether editing is allowed,
 * and InfoChangeCounter counts the notices sent along the way.
 */
#include "PhotoTestKit.h"
#include "support/TestUtil.h"

#include "platform/NotificationCenter.h"
#include "playback/Info/QVCustomTextView.h"
#include "playback/Info/QVDescriptionBox.h"
#include "playback/Info/QVFullScreenInfoController.h"
#include "playback/Photo/QVImageView.h"
#include "views/Controls/QVTextView.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include "support/QtPrinters.h"

using namespace phototest;

namespace {

// Counts the panel's change notices while it lives.
class InfoChangeCounter {
public:
    InfoChangeCounter()
    {
        NotificationCenter::defaultCenter().addObserver(
            kInfoChangedNotification, {}, [this](const QVNotification&) { ++count; }, &mContext);
    }
    int count = 0;

private:
    // Given to the notification centre as the observer's context. It is destroyed with the
    // counter, which ends the observation before the captured this goes stale.
    QObject mContext;
};

class InfoPanelTest : public PhotoPlayerTest {
protected:
    // Shows the photo full screen from a collection of this type and opens the panel with Control-I.
    std::shared_ptr<QVMediaItem> openPanel(int collectionType)
    {
        auto item = photo(QStringLiteral("p"));
        item->setDescription(QStringLiteral("A lake"));
        item->setRating(2);
        list = collection(QStringLiteral("c"), collectionType, { item });
        // The photo has to be on screen before the key press, because the image view that receives
        // the key exists only while a photo is shown.
        startAndWait(item, QVPlayList(list));
        QTest::keyClick(player.imageView(), Qt::Key_I, Qt::ControlModifier);
        return item;
    }
    QVFullScreenInfoController& info() { return *player.infoController(); }

    // Holds the collection for the whole test, beyond the openPanel() call that made it.
    std::shared_ptr<QVAggregate> list;
};

} // namespace

TEST(InfoPanelSizes, WholeUnitsAndNothingBelowOneKilobyte)
{
    // The rows sit on both sides of each unit's limit. Sizes are cut down, never rounded up: 1536
    // bytes are 1.5 KB and read "1 KB", and one byte short of a megabyte still reads "1023 KB".
    // Below 1024 bytes the text is empty.
    const struct {
        qint64 bytes;
        const char* text;
    } rows[] = {
        { 0, "" },
        { 900, "" },
        { 1023, "" },
        { 1024, "1 KB" },
        { 1536, "1 KB" },
        { 1048575, "1023 KB" },
        { 1048576, "1 MB" },
        { 1073741823, "1023 MB" },
        { 3LL * 1073741824, "3 GB" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(QVFullScreenInfoController::sizeText(row.bytes), QString::fromUtf8(row.text)) << row.bytes;
}

TEST_F(InfoPanelTest, ControlIOpensThePanelWithTheItemsFields)
{
    const auto item = openPanel(QVAggregate::kUserAggregate);
    ASSERT_TRUE(player.isInfoPanelVisible());
    EXPECT_EQ(info().nameField()->text(), QStringLiteral("Title of p"));
    EXPECT_EQ(info().descriptionField()->toPlainText(), QStringLiteral("A lake"));
    // A rating of 2 gives two stars followed by three dots, always five images in all.
    EXPECT_EQ(info().ratingImageNames(),
        QStringList({ QVFullScreenInfoController::kRatingStarImage, QVFullScreenInfoController::kRatingStarImage,
            QVFullScreenInfoController::kRatingDotImage, QVFullScreenInfoController::kRatingDotImage,
            QVFullScreenInfoController::kRatingDotImage }));
    // Kind and dimensions the item lacked are read from the file and kept.
    EXPECT_EQ(info().kindField()->text(), QStringLiteral("png"));
    EXPECT_EQ(item->format(), QStringLiteral("png"));
    EXPECT_EQ(info().dimensionField()->text(), QStringLiteral("64x48"));
    EXPECT_EQ(item->dimension(), QStringLiteral("64x48"));
    EXPECT_FALSE(info().nameField()->isReadOnly());

    // The close command takes the panel away first, then the photo.
    EXPECT_TRUE(player.isWindowClosed());
    EXPECT_FALSE(player.isInfoPanelVisible());
    EXPECT_TRUE(photoOnScreen());
    // Despite its name this call acts. It answers true both times, taking down the panel at the
    // first call and the photo at the second.
    EXPECT_TRUE(player.isWindowClosed());
    EXPECT_FALSE(player.imageView());
}

TEST_F(InfoPanelTest, SizeShowsOnlyForAFileOnDisk)
{
    const QString sparse = dir.filePath(QStringLiteral("huge.mov"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(3LL * 1073741824)); // sparse: no gigabytes are written
    }
    const auto movie = playbacktest::makeItem(QStringLiteral("m"), QVMediaItem::kViewed, sparse);
    // The controller works without a photo on screen or a collection, so the item is set directly.
    // The fields are then filled by updateItemInfo().
    info().setPlayItemWithAggregate(movie, nullptr);
    info().updateItemInfo();
    EXPECT_EQ(info().sizeField()->text(), QStringLiteral("3 GB"));
    EXPECT_EQ(info().kindField()->text(), QStringLiteral("mov"));
    // The file holds nothing but zeros, so there are no dimensions to read; the kind is still
    // given as "mov".
    EXPECT_EQ(info().dimensionField()->text(), QString());

    // This file was never created. The size, kind and dimensions stay empty, and no dimension is
    // written into the item.
    const auto gone
        = playbacktest::makeItem(QStringLiteral("g"), QVMediaItem::kViewed, dir.filePath(QStringLiteral("x.png")));
    gone->setItemType(QVMediaItem::kPhotoItem);
    info().setPlayItemWithAggregate(gone, nullptr);
    info().updateItemInfo();
    EXPECT_EQ(info().sizeField()->text(), QString());
    EXPECT_EQ(info().kindField()->text(), QString());
    EXPECT_EQ(info().dimensionField()->text(), QString());
    EXPECT_EQ(gone->dimension(), QString());
}

TEST_F(InfoPanelTest, EditsGoIntoTheItemAndRefreshTheHeader)
{
    const auto item = openPanel(QVAggregate::kDefaultAggregate);
    InfoChangeCounter changes;

    // Rename and Return: the item and the player's header change at once.
    info().nameField()->setFocus();
    info().nameField()->setText(QStringLiteral("Evening"));
    QTest::keyClick(info().nameField(), Qt::Key_Return);
    EXPECT_EQ(item->titleForDisplay(), QStringLiteral("Evening"));
    EXPECT_EQ(player.headerTitle(), QStringLiteral("Evening"));
    EXPECT_EQ(changes.count, 1);

    // The third star.
    QTest::mouseClick(info().ratingCell(2), Qt::LeftButton);
    EXPECT_EQ(item->rating(), 3.0);
    EXPECT_EQ(info().ratingImageNames().count(QVFullScreenInfoController::kRatingStarImage), 3);
    EXPECT_EQ(changes.count, 2);
    QTest::mouseClick(info().ratingCell(2), Qt::LeftButton); // the same rating again changes nothing
    EXPECT_EQ(changes.count, 2);

    // Only spaces and line ends: no description at all.
    info().descriptionField()->setPlainText(QStringLiteral("  \n\t \n"));
    // The description is trimmed before it is stored, and when nothing is left the item gets a
    // null string, not an empty one.
    info().saveItemData();
    EXPECT_TRUE(item->description().isNull());
    // Not saved yet. Leaving by Escape below stores it without the leading blanks and the line
    // end.
    info().descriptionField()->setPlainText(QStringLiteral("  Sunset over the lake\n"));

    // Leaving keeps the edit; a second change of the name without Return is kept too.
    info().nameField()->setText(QStringLiteral("Evening light"));
    // The key goes to the photo and not to the name field, where Escape would undo the typing
    // instead.
    QTest::keyClick(player.imageView(), Qt::Key_Escape);
    ASSERT_TRUE(waitForBrowser());
    EXPECT_FALSE(player.isInfoPanelVisible());
    EXPECT_EQ(item->description(), QStringLiteral("Sunset over the lake"));
    EXPECT_EQ(item->titleForDisplay(), QStringLiteral("Evening light"));
    // A lower bound only, so extra automatic saves do not break the test.
    EXPECT_GE(registry->autoSaveCount, 3);
}

// The name field edits through the shared field editor: Escape undoes the typing and leaves the item's title
// alone, and a pasted two-line title arrives as one line.
TEST_F(InfoPanelTest, TheNameFieldUndoesOnEscapeAndJoinsPastedLines)
{
    const auto item = openPanel(QVAggregate::kUserAggregate);
    ASSERT_TRUE(player.isInfoPanelVisible());
    QLineEdit* name = info().nameField();
    ASSERT_TRUE(info().panel()->findChildren<QLineEdit*>().contains(name));
    name->setFocus();
    // Puts the cursor behind the title with nothing selected, so the typed words are added and do
    // not replace it.
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" at dusk"));
    ASSERT_EQ(name->text(), QStringLiteral("Title of p at dusk"));
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(name->text(), QStringLiteral("Title of p"));
    // Saving after the undo shows that no trace of the typed words is left to reach the item.
    info().saveItemData();
    EXPECT_EQ(item->titleForDisplay(), QStringLiteral("Title of p"));

    // With the whole title selected the paste replaces it. The line end in "Lake\nshore" becomes
    // one space, and Return then stores the result.
    name->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("Lake\nshore"));
    QTest::keySequence(name, QKeySequence::Paste);
    EXPECT_EQ(name->text(), QStringLiteral("Lake shore"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(item->titleForDisplay(), QStringLiteral("Lake shore"));
}

TEST_F(InfoPanelTest, SiteListingsAndSearchesAreReadOnly)
{
    for (int type : { QVAggregate::kSiteListingAggregate, QVAggregate::kSiteSearchAggregate }) {
        SCOPED_TRACE(type);
        const auto item = openPanel(type);
        ASSERT_TRUE(player.isInfoPanelVisible());
        EXPECT_TRUE(info().nameField()->isReadOnly());
        EXPECT_TRUE(info().descriptionField()->isReadOnly());
        EXPECT_FALSE(info().ratingCell(0)->isEnabled());
        // Read-only stops the user's typing but not setText(), so the field does change here. The
        // item keeps its title only because saveItemData() does not store from such a collection.
        info().nameField()->setText(QStringLiteral("changed"));
        info().saveItemData();
        EXPECT_EQ(item->titleForDisplay(), QStringLiteral("Title of p"));
        // Ends this round's photo, so that the next openPanel() starts from the browser.
        player.changeToBrowserView();
        ASSERT_TRUE(waitForBrowser());
    }
}

TEST_F(InfoPanelTest, ThePanelFollowsThePhotoAndAnyClosingWindowRefreshes)
{
    const auto a = photo(QStringLiteral("a"));
    const auto b = photo(QStringLiteral("b"));
    b->setDescription(QStringLiteral("second"));
    list = collection(QStringLiteral("c"), QVAggregate::kUserAggregate, { a, b });
    startAndWait(a, QVPlayList(list));
    QTest::keyClick(player.imageView(), Qt::Key_I, Qt::ControlModifier);
    info().descriptionField()->setPlainText(QStringLiteral("first"));

    // Stepping saves the edit and shows the new photo.
    player.displayNextImage();
    EXPECT_EQ(a->description(), QStringLiteral("first"));
    EXPECT_EQ(info().playItem(), b);
    EXPECT_EQ(info().descriptionField()->toPlainText(), QStringLiteral("second"));

    // Created after the step, so the count covers just the unrelated window that closes next.
    InfoChangeCounter changes;
    QWidget other;
    other.show();
    other.close();
    EXPECT_EQ(changes.count, 1);

    // Closing the panel itself saves and lets go of the item.
    info().descriptionField()->setPlainText(QStringLiteral("edited"));
    // The text is stored before the item is let go, as afterwards there would be nothing to store
    // it in.
    info().panel()->close();
    EXPECT_EQ(b->description(), QStringLiteral("edited"));
    EXPECT_FALSE(info().playItem());
}

TEST_F(InfoPanelTest, TheEmptyDescriptionShowsAHintForTheItemType)
{
    QVCustomTextView text;
    text.setMediaItemType(QVMediaItem::kPhotoItem);
    EXPECT_EQ(text.descriptionHint(), QStringLiteral("No description for this photo."));
    text.setMediaItemType(QVMediaItem::kVideoItem);
    EXPECT_EQ(text.descriptionHint(), QStringLiteral("No description for this video."));
}

TEST_F(InfoPanelTest, ScreenshotsOfThePhotoThePanelAndAMissingFile)
{
    // A sky over a sea, so that fitting and centring can be seen.
    QImage scene(1200, 800, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&scene);
        QLinearGradient sky(0, 0, 0, 500);
        sky.setColorAt(0, QColor(250, 170, 90));
        sky.setColorAt(1, QColor(90, 140, 210));
        painter.fillRect(QRect(0, 0, 1200, 500), sky);
        painter.fillRect(QRect(0, 500, 1200, 300), QColor(20, 60, 110));
        painter.setBrush(QColor(255, 230, 150));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(800, 430), 70, 70);
    }
    const QString path = dir.filePath(QStringLiteral("scene.jpg"));
    ASSERT_TRUE(scene.save(path, "JPEG"));
    const auto item = photo(QStringLiteral("scene"), QVMediaItem::kDownloaded, path);
    item->setDescription(QStringLiteral("Harbour at dawn"));
    item->setRating(4);
    // Both items share one file, so removing it later leaves the second without a picture while
    // the first has already been shown.
    const auto gone = photo(QStringLiteral("gone"), QVMediaItem::kDownloaded, path);
    list = collection(QStringLiteral("c"), QVAggregate::kUserAggregate, { item, gone });
    startAndWait(item, QVPlayList(list));
    QWidget* screen = player.displayWindow();
    const QImage photoShot = screen->grab().toImage();
    ASSERT_FALSE(photoShot.isNull());
    // Fitted across the width and centred: black above and below the picture, the picture in the middle.
    EXPECT_EQ(QColor(photoShot.pixel(photoShot.width() / 2, 2)), QColor(Qt::black));
    EXPECT_NE(QColor(photoShot.pixel(photoShot.width() / 2, photoShot.height() / 2)), QColor(Qt::black));

    QTest::keyClick(player.imageView(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(screen->geometry().contains(info().panel()->geometry()));
    // The panel is a window of its own and is missing from the screen window's grab, so it is
    // painted in at its offset from that window. Painting detaches the copy, and photoShot stays
    // as it was.
    QImage panelShot = photoShot;
    {
        QPainter painter(&panelShot);
        painter.drawImage(info().panel()->pos() - screen->pos(), info().panel()->grab().toImage());
    }
    player.removeInfoPanel();

    // The file of the next photo goes away before it is shown.
    QFile::remove(path);
    // The missing file does not end the show: the image view stays and carries a message in place
    // of the picture.
    player.playNextPreviousItem(gone);
    EXPECT_TRUE(player.imageView()->message().contains(QStringLiteral("missing")));
    const QImage missingShot = screen->grab().toImage();

    // Kept for a person to look at when asked for.
    const QString out = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    // The folder is created if needed and the saves are not checked, so they cannot fail the test.
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        photoShot.save(QDir(out).filePath(QStringLiteral("photo-fullscreen.png")));
        panelShot.save(QDir(out).filePath(QStringLiteral("photo-info-panel.png")));
        missingShot.save(QDir(out).filePath(QStringLiteral("photo-missing.png")));
    }
}
