// The item-info window: what it shows for videos and photos, the size texts, Previous and Next, OK writing every
// description (and Cancel none), the description limit, the sections and their saved states, the links it
// opens, thumbnail arrivals, and an edited description that survives a save and a load of the user data file.

#include "views/GridTestKit.h"

#include "core/QVAggregateController.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVVideoItem.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"
#include "userdata/UserDataTestKit.h"
#include "views/Info/QVItemImageInfo.h"
#include "views/Info/QVItemInfoController.h"
#include "views/Info/QVItemInfoSection.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using gridtest::RouterScope;
using ItemPtr = std::shared_ptr<QVMediaItem>;

class ItemInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        // The settings go to a file in the temporary folder, so each test starts with no saved
        // section states and the user's own settings stay untouched.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(mDir.filePath(QStringLiteral("prefs.ini")));
        QVAggregateController::Options options;
        options.siteList = QVariantMap {};
        options.siteOrder = QVariantMap {};
        mRegistry = QVAggregateController::create(options);
        mRegistry->install();
        // Each posted change is kept whole, so tests can check both how many came and who sent
        // them. The lambda holds this, which is why the token is kept for TearDown.
        mToken = NotificationCenter::defaultCenter().addObserver(
            kItemsDescriptionChangedNotification, {}, [this](const QVNotification& note) { mPosted.append(note); });
    }

    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(mToken);
        // The window goes before the registry is uninstalled, so it is never left open over a
        // registry that is no longer installed.
        mWindow.reset();
        mRegistry->uninstall();
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

    // A window over these items, opened (not run in a nested loop) on `current`.
    QVItemInfoController& open(const QList<ItemPtr>& items, const ItemPtr& current)
    {
        mWindow = std::make_unique<QVItemInfoController>();
        // With the modal loop off, loadItemInfoAndMakeWindowModal returns at once and the test can
        // click and type from outside. The test near the end runs the real loop.
        mWindow->setRunsModalLoop(false);
        // The addresses are recorded and no browser is started, so an empty list proves that the
        // window itself refused a link.
        mWindow->setUrlOpener([this](const QUrl& address) { mOpened.append(address); });
        mWindow->setItemList(items);
        mWindow->setCurrentItem(current);
        mWindow->loadItemInfoAndMakeWindowModal(true);
        EXPECT_TRUE(mWindow->isVisible());
        return *mWindow;
    }

    // Finds widgets by object name, so renaming one in the window breaks the tests here. EXPECT is
    // used because an ASSERT cannot stand in a function that returns a value; a missing widget is
    // reported by name and the null pointer is returned.
    template <class T> T* field(const char* name) const
    {
        T* found = mWindow->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char* name) const { return field<QLabel>(name)->text(); }
    void click(const char* name) const { QTest::mouseClick(field<QPushButton>(name), Qt::LeftButton); }
    // Sends real key events, so the window sees editing as it would from a person. The first key
    // replaces the old text, which is selected. Line ends are sent as the Return key: "a\nb" is
    // split into two parts with one Return between them. An empty text sends no key and leaves the
    // old one standing.
    void type(const QString& typed) const
    {
        QPlainTextEdit* description = field<QPlainTextEdit>("mItemDescriptionField");
        description->setFocus();
        description->selectAll();
        const QStringList lines = typed.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(description, Qt::Key_Return);
            QTest::keyClicks(description, lines.at(i));
        }
    }

    // resize gives the file its length without any media content. That is enough for the size
    // text, and for a picture file that cannot be read.
    QString writeFile(const QString& name, qint64 bytes) const
    {
        QFile file(mDir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(bytes));
        return file.fileName();
    }

    static ItemPtr video(const QString& id, const QString& description = {})
    {
        ItemPtr item = gridtest::siteItem(id, QVMediaItem::kVideoItem, {}, QStringLiteral("Video ") + id);
        item->setThumbnailURL(QString()); // no fetch: the placeholder stays
        item->setDescription(description);
        return item;
    }

    QTemporaryDir mDir;
    RouterScope mRouter;
    std::shared_ptr<QVAggregateController> mRegistry;
    std::unique_ptr<QVItemInfoController> mWindow;
    NotificationCenter::Token mToken = 0;
    QList<QVNotification> mPosted;
    QList<QUrl> mOpened;
};

TEST(ItemInfoSizeText, WholeUnitsOf1024Truncated)
{
    // The unit is the largest one that gives at least 1, and the rest is cut off, not rounded:
    // 1536 / 1024 = 1.5 gives 1 KB, and 5,000,000 / 1,048,576 = 4.77 gives 4 MB. One byte below a
    // gigabyte is still 1023 MB. Zero gives no text at all.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        { 0, "" },
        { 1, "1 bytes" },
        { 500, "500 bytes" },
        { 1023, "1023 bytes" },
        { 1024, "1 KB" },
        { 1536, "1 KB" },
        { 5'000'000, "4 MB" },
        { (1LL << 30) - 1, "1023 MB" },
        { 3LL << 30, "3 GB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVItemInfoController::sizeTextForBytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(ItemInfoImage, ScaledToEightyOnTheLongerSideCentredAndRaised)
{
    const QRectF bounds(0, 0, 100, 100);
    // 160x120 is scaled by 80 / 160 = 0.5 to 80x60. Centred in 100x100 that starts at x = 10 and y
    // = 20, and the picture is then raised by 6.
    EXPECT_EQ(QVItemImageInfo::imageRectInBounds(QSizeF(160, 120), bounds), QRectF(10, 20 - 6, 80, 60));
    // A small picture is enlarged as well: 20x40 is doubled to 40x80, so the longer side is 80
    // whichever way the picture stands.
    EXPECT_EQ(QVItemImageInfo::imageRectInBounds(QSizeF(20, 40), bounds), QRectF(30, 10 - 6, 40, 80));
}

TEST_F(ItemInfoTest, ShowsADownloadedVideo)
{
    auto item = std::dynamic_pointer_cast<QVVideoItem>(video(QStringLiteral("v1")));
    item->setState(QVMediaItem::kViewed);
    // 1536 bytes are shown as 1 KB. The bytes are no video, so the kind mp4 expected below cannot
    // come from the content.
    item->setFilePath(writeFile(QStringLiteral("clip.mp4"), 1536));
    item->setPlayTime(QStringLiteral("00:03:12"));
    item->setCategory(QStringLiteral("Nature"));
    item->setItemLicenseInfo(QStringLiteral("CC <BY>"));
    item->setPreviewURL(QStringLiteral("http://127.0.0.1/watch?v=1"));
    item->setDateDownloaded(QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
    open({ item }, item);

    EXPECT_EQ(mWindow->windowTitle(), QStringLiteral("Video v1"));
    EXPECT_EQ(text("mItemTitleField"), QStringLiteral("Video v1"));
    EXPECT_EQ(text("mItemInfoFirstTitle"), QStringLiteral("Duration:"));
    EXPECT_EQ(text("mItemInfoFirstField"), QStringLiteral("00:03:12"));
    EXPECT_EQ(text("mItemInfoSecondTitle"), QStringLiteral("Kind:"));
    EXPECT_EQ(text("mItemInfoSecondField"), QStringLiteral("mp4"));
    EXPECT_EQ(text("mItemInfoThirdTitle"), QStringLiteral("Categories:"));
    EXPECT_EQ(text("mCategoryField"), QStringLiteral("Nature"));
    EXPECT_EQ(text("mItemSizeField"), QStringLiteral("1 KB"));
    // The tooltip holds the folder, not the path of the file.
    EXPECT_EQ(field<QLabel>("mItemLocationField")->toolTip(), mDir.path());
    // Checks only that some date is shown, not how it is written. The text is trimmed because an
    // item without a date shows a single space, which would otherwise pass.
    EXPECT_NE(text("mItemDownloadDateField").trimmed(), QString());
    EXPECT_EQ(field<QPushButton>("mItemURLField")->toolTip(), QStringLiteral("http://127.0.0.1/watch?v=1"));
    // The site's licence is shown as text, never as markup.
    EXPECT_TRUE(text("mItemLicenseField").startsWith(QStringLiteral("CC &lt;BY&gt; <a href=")));
    EXPECT_TRUE(text("mItemLicenseField").contains(QStringLiteral("(What's this?)")));
}

TEST_F(ItemInfoTest, PaintsWithEverySectionOpen)
{
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    // A colour gradient fills the picture, so the pixel at its centre can be told from the plain
    // window background. The brightness runs from 120 to 239 and stays within the allowed 255.
    for (int y = 0; y < thumbnail.height(); ++y)
        for (int x = 0; x < thumbnail.width(); ++x)
            thumbnail.setPixelColor(x, y, QColor::fromHsv((x * 2) % 360, 160, 120 + y));
    ItemPtr item = gridtest::siteItem(
        QStringLiteral("look"), QVMediaItem::kVideoItem, thumbnail, QStringLiteral("Sunset over the harbour"));
    item->setPreviewURL(QStringLiteral("http://127.0.0.1:8080/watch?v=look-at-this-rather-long-address"));
    item->setCategory(QStringLiteral("Travel"));
    item->setItemLicenseInfo(QStringLiteral("Attribution 3.0"));
    item->setDescription(QStringLiteral("Filmed from the pier."));
    open({ video(QStringLiteral("before")), item }, item);
    const QImage picture = mWindow->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The grabbed picture is in device pixels, so the window's logical size is multiplied by the
    // ratio before comparing.
    EXPECT_EQ(picture.size(), mWindow->size() * picture.devicePixelRatio());
    // The thumbnail is drawn in its view.
    QVItemImageInfo* image = mWindow->findChild<QVItemImageInfo*>();
    const QPoint centre = image->mapTo(mWindow.get(), image->rect().center());
    EXPECT_NE(picture.pixelColor(centre), mWindow->palette().color(QPalette::Window));
    // Saving the picture for a person to look at is optional and depends on the environment
    // variable. The test's result does not.
    if (const QString folder = qEnvironmentVariable("QUORVEL_GRAB_DIR"); !folder.isEmpty())
        picture.save(folder + QStringLiteral("/item-info.png"));
}

TEST_F(ItemInfoTest, MissingDataNeverStopsTheFilling)
{
    ItemPtr gone = video(QStringLiteral("gone"));
    gone->setState(QVMediaItem::kDownloaded);
    // The path is set but no such file is made. The item still counts as downloaded, which
    // separates "Not Available" from the empty location of an item that was not downloaded,
    // checked at the end.
    gone->setFilePath(mDir.filePath(QStringLiteral("deleted.mp4")));
    gone->setTitleForDisplay(QString());
    open({ gone }, gone);
    EXPECT_EQ(text("mItemLocationField"), QStringLiteral("Not Available"));
    EXPECT_EQ(text("mItemSizeField"), QString());
    EXPECT_EQ(text("mItemInfoFirstField"), QString());
    EXPECT_EQ(text("mItemDownloadDateField"), QStringLiteral(" "));
    EXPECT_EQ(text("mCategoryField"), QStringLiteral("N/A"));
    EXPECT_TRUE(text("mItemLicenseField").startsWith(QStringLiteral("N/A <a href=")));
    EXPECT_EQ(mWindow->windowTitle(), QString());
    EXPECT_EQ(field<QPushButton>("mItemURLField")->text(), QString());

    ItemPtr notDownloaded = video(QStringLiteral("site"));
    open({ notDownloaded }, notDownloaded);
    EXPECT_EQ(text("mItemLocationField"), QString());
}

TEST_F(ItemInfoTest, APhotoTakesItsKindAndSizeFromItsFileEvenWhenCancelled)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // The name ends in .dat while the content is PNG, so the kind "png" must be read from the
    // file's content and not from its name.
    const QString path = mDir.filePath(QStringLiteral("shot.dat"));
    ASSERT_TRUE(picture.save(path, "PNG"));
    ItemPtr photo = gridtest::siteItem(QStringLiteral("p1"), QVMediaItem::kPhotoItem);
    photo->setThumbnailURL(QString());
    photo->setState(QVMediaItem::kDownloaded);
    photo->setFilePath(path);
    ItemPtr broken = gridtest::siteItem(QStringLiteral("p2"), QVMediaItem::kPhotoItem);
    broken->setThumbnailURL(QString());
    broken->setState(QVMediaItem::kDownloaded);
    // Ten bytes without a picture in them: the dimensions become 0x0 and the format stays empty,
    // and the window goes on working.
    broken->setFilePath(writeFile(QStringLiteral("broken.jpg"), 10));

    open({ photo, broken }, photo);
    EXPECT_EQ(text("mItemInfoFirstTitle"), QStringLiteral("Kind:"));
    EXPECT_EQ(text("mItemInfoFirstField"), QStringLiteral("png"));
    EXPECT_EQ(text("mItemInfoSecondTitle"), QStringLiteral("Dimensions:"));
    EXPECT_EQ(text("mItemInfoSecondField"), QStringLiteral("64x48"));
    EXPECT_EQ(text("mItemInfoThirdTitle"), QStringLiteral("Tags:"));
    click("mNextItemButton");
    EXPECT_EQ(text("mItemInfoSecondField"), QStringLiteral("0x0"));
    click("cancelButton");
    EXPECT_FALSE(mWindow->isVisible());

    // The format and the dimensions are written to the items as they are shown, not on OK. Cancel
    // therefore drops edited descriptions but keeps these, for both photos that were visited.
    EXPECT_EQ(photo->format(), QStringLiteral("png"));
    EXPECT_EQ(photo->dimension(), QStringLiteral("64x48"));
    EXPECT_EQ(broken->format(), QString());
    EXPECT_EQ(broken->dimension(), QStringLiteral("0x0"));
}

TEST_F(ItemInfoTest, PreviousAndNextFollowThePlaceInTheList)
{
    const QList<ItemPtr> three { video(QStringLiteral("a")), video(QStringLiteral("b")), video(QStringLiteral("c")) };
    const struct {
        QList<ItemPtr> items;
        int current;
        bool previous;
        bool next;
    } cases[] = {
        { three, 0, false, true },
        { three, 1, true, true },
        { three, 2, true, false },
        { { three.first() }, 0, false, false },
    };
    // Both ends of the list and a list of one are covered: a button is enabled only if there is an
    // item on its side, so the list does not wrap round.
    for (const auto& c : cases) {
        open(c.items, c.items.at(c.current));
        EXPECT_EQ(field<QPushButton>("mPreviousItemButton")->isEnabled(), c.previous) << c.current;
        EXPECT_EQ(field<QPushButton>("mNextItemButton")->isEnabled(), c.next) << c.current;
    }
    open(three, three.first());
    click("mNextItemButton");
    click("mNextItemButton");
    EXPECT_EQ(mWindow->currentItem(), three.at(2));
    EXPECT_EQ(text("mItemTitleField"), QStringLiteral("Video c"));
    click("mPreviousItemButton");
    EXPECT_EQ(mWindow->currentItem(), three.at(1));
}

TEST_F(ItemInfoTest, CancelDropsEveryEdit)
{
    const QList<ItemPtr> items { video(QStringLiteral("a"), QStringLiteral("first")), video(QStringLiteral("b")) };
    open(items, items.first());
    type(QStringLiteral("changed"));
    click("mNextItemButton");
    // Leaving an item copies the view's text to the window's own list. The items are not touched
    // until OK, so Cancel has nothing to undo in them.
    EXPECT_EQ(mWindow->descriptionList(), (QStringList { QStringLiteral("changed"), QString() }));
    click("cancelButton");
    EXPECT_EQ(items.at(0)->description(), QStringLiteral("first"));
    EXPECT_EQ(items.at(1)->description(), QString());
    EXPECT_TRUE(mPosted.isEmpty());
    EXPECT_EQ(mRegistry->autoSaveCount(), 0);
    // Closing lets go of the current item too, so a closed window does not keep it alive through
    // this pointer.
    EXPECT_EQ(mWindow->currentItem(), nullptr);

    // Escape is Cancel too.
    open(items, items.at(1));
    type(QStringLiteral("escaped"));
    // The key goes to the description field, where the focus is while typing, so Escape has to
    // work from inside the text view as well.
    QTest::keyClick(field<QPlainTextEdit>("mItemDescriptionField"), Qt::Key_Escape);
    EXPECT_FALSE(mWindow->isVisible());
    EXPECT_EQ(items.at(1)->description(), QString());
    EXPECT_TRUE(mPosted.isEmpty());
}

TEST_F(ItemInfoTest, OkWritesEveryDescriptionTrimmedAndCountsOneChange)
{
    const QList<ItemPtr> items { video(QStringLiteral("a"), QStringLiteral("first")), video(QStringLiteral("b")),
        video(QStringLiteral("c"), QStringLiteral("third")) };
    open(items, items.first());
    type(QStringLiteral("  edited\n"));
    click("mNextItemButton");
    // Once editing began, every item left takes the view's text, here the second item's own (empty) one.
    click("mNextItemButton");
    EXPECT_EQ(field<QPlainTextEdit>("mItemDescriptionField")->toPlainText(), QStringLiteral("third"));
    click("mPreviousItemButton");
    EXPECT_EQ(field<QPlainTextEdit>("mItemDescriptionField")->toPlainText(), QString());
    click("mPreviousItemButton");
    // Coming back, the field shows the text already trimmed: the spaces and the line end went when
    // the item was left, not only on OK.
    EXPECT_EQ(field<QPlainTextEdit>("mItemDescriptionField")->toPlainText(), QStringLiteral("edited"));
    click("okButton");

    EXPECT_FALSE(mWindow->isVisible());
    EXPECT_EQ(items.at(0)->description(), QStringLiteral("edited"));
    EXPECT_EQ(items.at(1)->description(), QString());
    EXPECT_EQ(items.at(2)->description(), QStringLiteral("third"));
    // Three descriptions are written, but the save counter goes up by one and one notification is
    // posted, with the window as its object. Counting per item would give 3.
    EXPECT_EQ(mRegistry->autoSaveCount(), 1);
    ASSERT_EQ(mPosted.size(), 1);
    EXPECT_EQ(mPosted.first().object.value<QObject*>(), mWindow.get());
}

TEST_F(ItemInfoTest, AnEditedDescriptionIsKeptWithinTheLibraryLimit)
{
    constexpr qsizetype kLimit = QVMediaItem::kMaxSiteDescriptionLength;
    const QString emoji = QStringLiteral("\U0001F3AC"); // two UTF-16 units
    // Spaces and line ends go only at the two ends; the one between "two" and "lines" stays. In
    // the last case the text has kLimit - 1 + 2 = kLimit + 1 units. A plain cut at the limit would
    // keep half of the pair, so the whole character is dropped and kLimit - 1 units remain.
    const struct {
        const char* name;
        QString typed;
        QString stored;
    } cases[] = {
        { "short", QStringLiteral("a note"), QStringLiteral("a note") },
        { "spaces and line ends around", QStringLiteral(" \n two\nlines \n"), QStringLiteral("two\nlines") },
        { "at the limit", QString(kLimit, QLatin1Char('x')), QString(kLimit, QLatin1Char('x')) },
        { "over the limit", QString(kLimit + 10, QLatin1Char('y')), QString(kLimit, QLatin1Char('y')) },
        { "a pair across the limit", QString(kLimit - 1, QLatin1Char('z')) + emoji,
            QString(kLimit - 1, QLatin1Char('z')) },
    };
    for (const auto& c : cases) {
        ItemPtr item = video(QStringLiteral("limit"));
        open({ item }, item);
        field<QPlainTextEdit>("mItemDescriptionField")->setPlainText(c.typed); // as a paste would
        click("okButton");
        EXPECT_EQ(item->description(), c.stored) << c.name;
    }
}

TEST_F(ItemInfoTest, ClosingASectionShrinksTheWindowAndTheStateIsKept)
{
    ItemPtr item = video(QStringLiteral("s"));
    open({ item }, item);
    // findChild gives one section of several, and the key compared below makes sure that it is the
    // general one.
    QVItemInfoSection* general = mWindow->findChild<QVItemInfoSection*>();
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->defaultsKey(), QVItemInfoController::kGeneralSectionState);
    for (const QString& key : { QVItemInfoController::kGeneralSectionState, QVItemInfoController::kWhereSectionState,
             QVItemInfoController::kDescriptionSectionState })
        EXPECT_FALSE(UserDefaults::standardUserDefaults().value(key).isValid()) << "absent means open";
    EXPECT_EQ(general->state(), 1);
    const int openHeight = mWindow->height();
    const int width = mWindow->width();
    // Measured while the section is open. The same height is taken from the window on closing and
    // added again at the end of the test.
    const int contentHeight = general->contentView()->height();
    ASSERT_GT(contentHeight, 0);

    QTest::mouseClick(general->toggleButton(), Qt::LeftButton);
    EXPECT_EQ(general->state(), 0);
    EXPECT_EQ(mWindow->height(), openHeight - contentHeight);
    EXPECT_EQ(mWindow->width(), width);
    // The description section is closed through the window's method and the general one through
    // its button; both ways have to end in the saved states.
    mWindow->toggleDescSection();
    click("cancelButton");
    // The states are stored even though the window is cancelled: they are a setting of the window,
    // not an edit. The untouched section is written too, as 1.
    EXPECT_EQ(UserDefaults::standardUserDefaults().value(QVItemInfoController::kGeneralSectionState).toInt(), 0);
    EXPECT_EQ(UserDefaults::standardUserDefaults().value(QVItemInfoController::kWhereSectionState).toInt(), 1);
    EXPECT_EQ(UserDefaults::standardUserDefaults().value(QVItemInfoController::kDescriptionSectionState).toInt(), 0);

    // A new window opens as the last one was left; opening the section again restores the height.
    open({ item }, item);
    // The earlier section died with its window, so the pointer is looked up again.
    general = mWindow->findChild<QVItemInfoSection*>();
    EXPECT_EQ(general->state(), 0);
    EXPECT_FALSE(general->contentView()->isVisible());
    // Opens the description section first, so that closedHeight is the height with only the
    // general section closed and the difference below is that section's content alone.
    mWindow->toggleDescSection();
    const int closedHeight = mWindow->height();
    mWindow->toggleGeneralSection();
    EXPECT_EQ(mWindow->height(), closedHeight + contentHeight);
}

TEST_F(ItemInfoTest, OnlyWebAddressesReachTheBrowser)
{
    const struct {
        const char* preview;
        bool opened;
    } cases[] = {
        { "http://127.0.0.1/watch?v=1", true },
        { "https://127.0.0.1/watch?v=1", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "mailto:someone@example.org", false },
        { "http:///nohost", false },
        { "", false },
    };
    for (const auto& c : cases) {
        mOpened.clear();
        ItemPtr item = video(QStringLiteral("link"));
        item->setPreviewURL(QString::fromLatin1(c.preview));
        open({ item }, item);
        click("mItemURLField");
        EXPECT_EQ(mOpened.size(), c.opened ? 1 : 0) << c.preview;
    }
    mOpened.clear();
    // The signal is sent by hand, which spares the test from finding where the link lies within
    // the label's text.
    Q_EMIT field<QLabel>("mItemLicenseField")->linkActivated(QVItemInfoController::kLicencesPage);
    ASSERT_EQ(mOpened.size(), 1);
    EXPECT_EQ(mOpened.first(), QUrl(QVItemInfoController::kLicencesPage));
}

TEST_F(ItemInfoTest, TheLinkIsTheItemsPageNotThePlayersPopUp)
{
    // Only the pop-up parameter goes, whatever the case of its name and value, and the question
    // mark goes with it if nothing else follows. The query v=9 says which video is meant and has
    // to stay.
    const struct {
        const char* preview;
        const char* page;
    } cases[] = {
        { "http://127.0.0.1/videos/7?skin=popup", "http://127.0.0.1/videos/7" },
        { "http://127.0.0.1/videos/8?SKIN=POPUP", "http://127.0.0.1/videos/8" },
        { "http://127.0.0.1/watch?v=9", "http://127.0.0.1/watch?v=9" },
    };
    for (const auto& c : cases) {
        mOpened.clear();
        ItemPtr item = video(QStringLiteral("page"));
        item->setPreviewURL(QString::fromLatin1(c.preview));
        open({ item }, item);
        QPushButton* link = field<QPushButton>("mItemURLField");
        EXPECT_EQ(link->toolTip(), QString::fromLatin1(c.page)) << c.preview;
        // The visible text is checked apart from the tooltip, since both are filled from the
        // address and either could still show the pop-up form.
        EXPECT_FALSE(link->text().contains(QStringLiteral("skin"), Qt::CaseInsensitive)) << c.preview;
        click("mItemURLField");
        EXPECT_EQ(mOpened, QList<QUrl> { QUrl(QString::fromLatin1(c.page)) }) << c.preview;
    }
}

TEST_F(ItemInfoTest, OnlyTheShownItemsThumbnailIsTakenWhenItArrives)
{
    ItemPtr shown = gridtest::siteItem(QStringLiteral("shown"), QVMediaItem::kVideoItem);
    ItemPtr other = gridtest::siteItem(QStringLiteral("other"), QVMediaItem::kVideoItem);
    open({ shown, other }, shown);
    EXPECT_EQ(mRouter.router->thumbnailRequests, 1) << "only the shown item's thumbnail is asked for";
    QVItemImageInfo* image = mWindow->findChild<QVItemImageInfo*>();
    ASSERT_NE(image, nullptr);
    const QImage placeholder = image->displayImage();
    EXPECT_FALSE(placeholder.isNull());

    const QImage real = gridtest::solidImage(QSize(32, 24), Qt::red);
    // The picture is stored under the item's id before the window is told. The call that follows
    // carries only the item, so the picture has to be in the store by then.
    QVMediaItem::thumbnailsManager()->setNotDownloadedThumbnailImageForItemWithKey(real, other->itemID());
    mWindow->didReceiveThumbnailImageForItem(other);
    // Equal cache keys mean that the view still holds the very same image data, so an arrival for
    // another item did not even set it anew.
    EXPECT_EQ(image->displayImage().cacheKey(), placeholder.cacheKey());

    QVMediaItem::thumbnailsManager()->setNotDownloadedThumbnailImageForItemWithKey(real, shown->itemID());
    mWindow->didReceiveThumbnailImageForItem(shown);
    EXPECT_EQ(image->displayImage().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(ItemInfoTest, ShowInfoRunsAModalLoopThatOkEnds)
{
    QWidget parent;
    const QList<ItemPtr> items { video(QStringLiteral("a")), video(QStringLiteral("b")) };
    bool sawWindow = false;
    // Answered from inside the window's own loop, once it shows.
    QTimer::singleShot(0, &parent, [&] {
        auto* window = qobject_cast<QVItemInfoController*>(QApplication::activeModalWidget());
        sawWindow = window && window->currentItem() == items.at(1);
        // Without the window there is nothing to click. Returning leaves sawWindow false, so the
        // test reports that and does not use a null pointer.
        if (!window)
            return;
        auto* description = window->findChild<QPlainTextEdit*>(QStringLiteral("mItemDescriptionField"));
        description->setFocus();
        QTest::keyClicks(description, QStringLiteral("from the loop"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    // Blocks until the window closes. The timer was started before this call, so it fires inside
    // the nested loop and its click on OK is what lets the call return.
    QVItemInfoController::showForItems(items, &parent, items.at(1));
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(items.at(1)->description(), QStringLiteral("from the loop"));
    EXPECT_EQ(mPosted.size(), 1);
    // An empty list shows nothing.
    QVItemInfoController::showForItems({}, &parent);
    EXPECT_EQ(mPosted.size(), 1);
}

TEST_F(ItemInfoTest, AnEditedDescriptionSurvivesSavingAndLoadingTheLibrary)
{
    const QString folder = mDir.filePath(QStringLiteral("User Data"));
    // The fixture's registry steps aside, so that the change made in the window counts for the
    // registry that is saved below. It is installed again at the end because TearDown uninstalls
    // it.
    mRegistry->uninstall();
    const qvtest::UserDataRegistry original = qvtest::makeUserDataRegistry(folder);
    original.registry->install();
    const ItemPtr first = qvtest::makeFullItem(QStringLiteral("clip-1"), QVMediaItem::kVideoItem, 4);
    const ItemPtr second = qvtest::makeFullItem(QStringLiteral("clip-2"), QVMediaItem::kVideoItem, 3);
    qvtest::addCollection(*original.registry, QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory,
        QStringLiteral("Aggregate1"), QStringLiteral("All Videos"), { first, second });

    open({ first, second }, second);
    // Quotes, an ampersand, markup and a line end are characters that a file format may have to
    // escape, so they show whether the text comes back unchanged.
    type(QStringLiteral("Seen at the lake, \"quoted\" & <b>bold</b>\nsecond line"));
    click("okButton");
    EXPECT_EQ(original.registry->autoSaveCount(), 1);
    {
        QVSaveDataConversion adapter;
        // 0 means that the save succeeded; without it the load below would have nothing sound to
        // read.
        ASSERT_EQ(original.registry->serializeWithObjectToTemp(adapter, false), 0);
    }
    // The thumbnail passes have to end before this registry is uninstalled and another one opens
    // the same folder.
    original.registry->waitForThumbnailPasses();
    original.registry->uninstall();

    const qvtest::UserDataRegistry loaded = qvtest::makeUserDataRegistry(folder);
    loaded.registry->install();
    {
        QVSaveDataConversion adapter;
        loaded.registry->deserializeWithObject(adapter);
    }
    const auto videos = loaded.registry->aggregateForKey(QStringLiteral("Aggregate1"));
    ASSERT_NE(videos, nullptr);
    const ItemPtr reloaded = videos->itemForKey(QStringLiteral("clip-2"));
    ASSERT_NE(reloaded, nullptr);
    // A different object proves that the description was read from the file and is not the item
    // still held in memory by this test.
    EXPECT_NE(reloaded, second);
    EXPECT_EQ(reloaded->description(), QStringLiteral("Seen at the lake, \"quoted\" & <b>bold</b>\nsecond line"));
    // The other item was in the window's list but was not edited, so OK followed by a save has to
    // leave its description as it was made.
    EXPECT_EQ(videos->itemForKey(QStringLiteral("clip-1"))->description(), QStringLiteral("about clip-1"));
    loaded.registry->waitForThumbnailPasses();
    loaded.registry->uninstall();
    mRegistry->install();
}

} // namespace
