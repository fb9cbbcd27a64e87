// The item-command handler over a content pane: the context menu's mark entries, validation of the real menu,
// the commands on the selected items (rating, marks, restriction with the lock and the clip, links, opening,
// the desktop picture, adding to a collection), the hooks of other parts, and the grid's and list's item menus.
#include "ListTestKit.h"
#include "core/QVAggregate.h"
#include "core/QVItemHandlerInterface.h"
#include "core/QVMailLink.h"
#include "core/QVVideoItem.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "support/FakeContentPane.h"
#include "support/GridWindow.h"
#include "support/RecordingSystemCalls.h"
#include "support/ScriptedAlerts.h"
#include "support/TestUtil.h"
#include "views/Commands/QVContextMenuHandler.h"
#include "views/Commands/QVItemCommandMenu.h"
#include "views/Commands/QVParentalLock.h"
#include "views/Commands/QVRestrictionClip.h"
#include "views/List/QVListViewClass.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

namespace Menu = QVItemCommandMenu;
using Command = QVItemCommandValidator::Command;

// Answers at once with whatever the test put in answer and counts the questions, so a test can
// tell one question for a whole batch from one question per item. The call is synchronous, unlike
// the clip edits below.
class FakeLock : public QVParentalLock {
public:
    Answer answer = Answer::Granted;
    QString why;
    int asked = 0;
    int givenUp = 0;
    Answer authenticate(QString* message) override
    {
        ++asked;
        // The caller may pass no place for a message. The text in why is copied out whatever the
        // answer is, so a test that wants it shown sets it next to Unavailable.
        if (message)
            *message = why;
        return answer;
    }
    // Counted apart from asked, because giving the lock up belongs to a granted answer: the
    // lifting test expects two questions but one release.
    void deauthenticate() override { ++givenUp; }
};

// Counts what the items tell the membership rules about being viewed.
class ViewCountingHandler : public QVItemHandlerInterface {
public:
    // The download hooks below have empty bodies, so these two counters move only through the
    // viewed and unviewed calls. They count items, not commands: one command that changes two
    // items adds two.
    int viewed = 0;
    int unviewed = 0;
    void addItemToDownloading(const std::shared_ptr<QVMediaItem>&) override { }
    void itemDidFinishDownload(const std::shared_ptr<QVMediaItem>&) override { }
    void removeItemFromDefaults(const std::shared_ptr<QVMediaItem>&) override { }
    void downloadOfTheItemIsPaused(const std::shared_ptr<QVMediaItem>&) override { }
    void downloadOfTheItemIsResumed(const std::shared_ptr<QVMediaItem>&) override { }
    void downloadedItemIsViewed(const std::shared_ptr<QVMediaItem>&) override { ++viewed; }
    void itemIsMarkedAsUnviewed(const std::shared_ptr<QVMediaItem>&) override { ++unviewed; }
};

// Edits nothing and answers later, as the movie-clip editor does.
class FakeClip : public QVRestrictionClip {
public:
    // One entry per edit, in the order of the calls: the operation, the file name without its
    // folder, and the clip, as in "add item0.png 640x480.mov". Leaving the folder out keeps the
    // expected text free of the temporary directory's name.
    QStringList calls;
    QString failFor; // a path whose edit fails
    void addClipToMovie(const QString& path, const QString& clip, Done done) override
    {
        edit(QStringLiteral("add"), path, clip, std::move(done));
    }
    void deleteClipFromMovie(const QString& path, const QString& clip, Done done) override
    {
        edit(QStringLiteral("delete"), path, clip, std::move(done));
    }

private:
    // Both operations come through here, so the log and the failure rule are the same for adding
    // and deleting. The call is logged before the outcome is chosen, which is why a failed edit is
    // in the list too.
    void edit(const QString& what, const QString& path, const QString& clip, Done done)
    {
        calls << what + QLatin1Char(' ') + QFileInfo(path).fileName() + QLatin1Char(' ') + clip;
        // The comparison is with the full path, although the log keeps just the file name. A
        // success reports 62.0 after an add and 60.0 after a delete, which the tests read back as
        // the play times 00:01:02 and 00:01:00. A failure carries a message and no number.
        const Result result = path == failFor
            ? Result { false, QStringLiteral("No space left on device"), std::nullopt }
            : Result { true, {}, what == QStringLiteral("add") ? 62.0 : 60.0 };
        // The answer comes from the event loop after edit has returned, so the handler has to cope
        // with a change that is still under way. The result is captured by value because the local
        // is gone by then.
        QTimer::singleShot(0, [done = std::move(done), result] { done(result); });
    }
};

// Lists the object names, which do not depend on the translated titles. Separators are left out,
// so two keys next to each other in the list are neighbouring commands even if a separator stands
// between them in the menu.
QStringList keysOf(const QMenu* menu)
{
    QStringList keys;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            keys << action->objectName();
    }
    return keys;
}

// The tests use the result without checking it, so ask only for a key that the menu holds at that
// moment. The mark entries come and go with the selection.
QAction* entry(QMenu* menu, const QString& key)
{
    return Menu::entryNamed(*menu, key);
}

class ItemCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        // With 1 here, lifting a restriction asks the lock. The test for a switched-off lock
        // writes 0 over it and expects no question.
        UserDefaults::standardUserDefaults().setValue(QVContextMenuHandler::kViewRestrictedVideos, 1);
        mAlerts = qvtest::ScriptedAlerts::install();
        mWindow.resize(200, 100);
        mWindow.show();
        mWindow.activateWindow();
        // The window has to be active before the handler is used. An ASSERT in SetUp also keeps
        // the test body from running when that fails, so no test works on a half-built fixture.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mWindow));
        mKeyWindow = &mWindow;
        setCollection(QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory);
        mHandler = std::make_unique<QVContextMenuHandler>(mPane, nullptr);
        // The lambda reads mKeyWindow at each call, so a test can name another main window later
        // without setting the handler up again. The grid test does this.
        mHandler->setWindows({ .main = [this] { return mKeyWindow; } });
        // The selection is read from the pane at each call as well. A test that changes
        // mSelectedIndices after building a menu therefore changes what the next validation or
        // command sees.
        mHandler->setSelectedRows([this] { return mPane.mSelectedIndices; });
        mHandler->setSystemCalls(mDesktop.seam());
        mHandler->setNetworkReachable([] { return true; });
        mHandler->setParentalLock(&mLock);
        mHandler->setRestrictionClip(&mClip);
    }
    void TearDown() override
    {
        // The handler was given the pane, the lock, the clip and the recorder, so it goes while
        // they all still exist. Without this line mDesktop, which is declared after the handler,
        // would be destroyed before it.
        mHandler.reset();
        qvtest::ScriptedAlerts::uninstall();
        // The standard defaults are shared by the whole process, so a value left behind would
        // reach the next test.
        UserDefaults::standardUserDefaults().removeValue(QVContextMenuHandler::kViewRestrictedVideos);
    }

    // The pane describes its collection in three places: the aggregate object, the view state and
    // the info map. They are written together here so that they agree whichever one the handler
    // reads. Calling it again replaces the aggregate and keeps the items, so a test may change the
    // collection after adding them.
    void setCollection(int type, int category)
    {
        mPane.mAggregate = std::make_shared<QVAggregate>();
        mPane.mAggregate->setAggregateType(type);
        mPane.mAggregate->setAggregateCategoryType(category);
        mPane.mState.categoryType = category;
        mPane.mAggregateInfo = { { QStringLiteral("aggr_type"), type }, { QStringLiteral("aggr_category"), category } };
    }

    // An item in that state; downloaded ones get a file (a small picture, so the file is media).
    std::shared_ptr<QVMediaItem> addItem(int state, bool restricted = false, int type = QVMediaItem::kVideoItem)
    {
        // Videos need the derived class, because the restriction tests cast the items statically
        // to QVVideoItem to read the play time.
        std::shared_ptr<QVMediaItem> item
            = type == QVMediaItem::kVideoItem ? std::make_shared<QVVideoItem>() : std::make_shared<QVMediaItem>();
        // Taken before the item is appended, so the number equals the item's index in the pane.
        // The third item becomes id2 with the address watch?v=2, and its file, if it gets one, is
        // item2.png. The expected links and clip calls below rely on this.
        const int n = int(mPane.mItems.size());
        item->setItemID(QStringLiteral("id%1").arg(n));
        item->setItemType(type);
        item->setTitle(QStringLiteral("Item %1").arg(n));
        item->setPreviewURL(QStringLiteral("http://127.0.0.1/watch?v=%1").arg(n));
        item->setState(state);
        item->setIsRestricted(restricted);
        if (state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed) {
            const QString path = mFolder.filePath(QStringLiteral("item%1.png").arg(n));
            QImage(4, 4, QImage::Format_RGB32).save(path);
            item->setFilePath(path);
        }
        mPane.mItems << item;
        return item;
    }
    // Changes only the pane's own list; no view is involved. Items added afterwards are not
    // selected until this is called again.
    void selectAll()
    {
        mPane.mSelectedIndices.clear();
        for (int i = 0; i < mPane.mItems.size(); ++i)
            mPane.mSelectedIndices << i;
    }
    // Changes the restriction of every item and waits until the change ended.
    void changeRestriction(bool restrict)
    {
        mHandler->setRestrictedStateItems(restrict, mPane.mItems);
        // The clip answers from the event loop, so the items' flags are final only once the
        // handler reports that no change is running. A refused lock ends the wait in the same way,
        // without an edit.
        EXPECT_TRUE(qvtest::waitUntil([&] { return !mHandler->isChangingRestriction(); }));
    }
    // Validates by hand because nothing pops up here. The grid test opens the real menu and
    // expects opening it to do the validation.
    QMenu* openMenu()
    {
        QMenu* menu = mHandler->getContextualMenuForItemsAtIndices(mPane.mSelectedIndices);
        mHandler->validateMenu(menu);
        return menu;
    }

    QTemporaryDir mFolder;
    QWidget mWindow;
    QWidget* mKeyWindow = nullptr; // the main window the handler is given
    FakeContentPane mPane;
    FakeLock mLock;
    FakeClip mClip;
    std::shared_ptr<qvtest::ScriptedAlerts> mAlerts;
    std::unique_ptr<QVContextMenuHandler> mHandler;
    qvtest::RecordingSystemCalls mDesktop;
};

TEST_F(ItemCommands, MarkEntriesFollowTheItems)
{
    addItem(QVMediaItem::kViewed);
    addItem(QVMediaItem::kDownloaded);
    selectAll();
    // Item 0 is viewed and item 1 is not, so each mark would change something and both are
    // offered. Neither item is restricted, so of the restriction pair only the restricting entry
    // is there.
    QMenu* menu = mHandler->getContextualMenuForItemsAtIndices({ 0, 1 });
    QStringList keys = keysOf(menu);
    const qsizetype at = keys.indexOf(Menu::kMarkAsNewKey);
    ASSERT_GE(at, 0) << "viewed and unviewed: both";
    EXPECT_EQ(keys.value(at + 1), Menu::kMarkAsNotNewKey);
    EXPECT_TRUE(keys.contains(Menu::kMarkAsRestrictedKey));
    EXPECT_FALSE(keys.contains(Menu::kMarkAsNotRestrictedKey));

    menu = mHandler->getContextualMenuForItemsAtIndices({ 0 });
    keys = keysOf(menu);
    EXPECT_TRUE(keys.contains(Menu::kMarkAsNewKey)) << "viewed only";
    EXPECT_FALSE(keys.contains(Menu::kMarkAsNotNewKey));

    mPane.mItems[0]->setIsRestricted(true);
    addItem(QVMediaItem::kViewed, false);
    // Item 0 is restricted and item 2 is not: a mixed selection offers both directions, just as
    // with the viewed marks.
    keys = keysOf(mHandler->getContextualMenuForItemsAtIndices({ 0, 2 }));
    EXPECT_TRUE(keys.contains(Menu::kMarkAsRestrictedKey) && keys.contains(Menu::kMarkAsNotRestrictedKey));
    keys = keysOf(mHandler->getContextualMenuForItemsAtIndices({ 0 }));
    // Counting, not just looking for the key, shows that rebuilding the menu for one selection
    // after another does not add the entry twice.
    EXPECT_EQ(keys.count(Menu::kMarkAsNotRestrictedKey), 1);
    EXPECT_FALSE(keys.contains(Menu::kMarkAsRestrictedKey));
    // This pointer was taken before item 0 became restricted, yet the new entry is found through
    // it: the handler refills one menu object and does not hand out a new one for each selection.
    EXPECT_EQ(entry(menu, Menu::kMarkAsNotRestrictedKey)->text(), Localization::string(Menu::kMarkAsNotRestrictedKey));
}

TEST_F(ItemCommands, CommandsWithoutTheirPartStayDisabled)
{
    addItem(QVMediaItem::kDownloaded);
    selectAll();
    QMenu* menu = openMenu();
    // SetUp sets no hooks, so these five commands have nothing to call. Mailing a link needs none,
    // which shows that the menu as a whole is not what is disabled.
    for (const char* key :
        { "Play", "Show_Info_Title", "Transfer_Video_Title", "Export_Video_Title", "MoveToTrashTitle" })
        EXPECT_FALSE(entry(menu, QString::fromLatin1(key))->isEnabled()) << key;
    EXPECT_TRUE(entry(menu, QStringLiteral("Mail_Link_Video_Title"))->isEnabled());

    QList<std::shared_ptr<QVMediaItem>> infoItems;
    int infoAt = -1;
    std::shared_ptr<QVMediaItem> exported;
    int trashed = 0;
    mHandler->setInfoHook([&](const QList<std::shared_ptr<QVMediaItem>>& items, int at) {
        infoItems = items;
        infoAt = at;
    });
    mHandler->setExportHook([&](const std::shared_ptr<QVMediaItem>& item) { exported = item; });
    mHandler->setTrashHook([&] { ++trashed; });
    mHandler->setPlayHook([] {});
    mHandler->setTransferHook([] {});
    // Setting a hook is followed by building and validating again, since the enabled state belongs
    // to the last validation.
    menu = openMenu();
    for (const char* key :
        { "Play", "Show_Info_Title", "Transfer_Video_Title", "Export_Video_Title", "MoveToTrashTitle" })
        EXPECT_TRUE(entry(menu, QString::fromLatin1(key))->isEnabled()) << key;
    EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Show_Info_Title"))));
    EXPECT_EQ(infoItems, mPane.mItems);
    EXPECT_EQ(infoAt, 0);
    EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Export_Video_Title"))));
    EXPECT_EQ(exported, mPane.mItems[0]);

    // A shortcut after the selection went away: validation again, and nothing runs.
    mPane.mSelectedIndices.clear();
    EXPECT_FALSE(mHandler->perform(entry(menu, QStringLiteral("MoveToTrashTitle"))));
    EXPECT_EQ(trashed, 0);
}

TEST_F(ItemCommands, ATrashCollectionDisablesTheMenuAndItsSubmenus)
{
    // With the hook set, moving to the trash would be enabled for this item in an ordinary
    // collection, so its disabled state below comes from the collection.
    mHandler->setTrashHook([] {});
    addItem(QVMediaItem::kDownloaded);
    selectAll();
    setCollection(QVAggregate::kTrashAggregate, QVAggregate::kVideoCategory);
    QMenu* menu = openMenu();
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        }
    }
}

TEST_F(ItemCommands, RatingAndMarksChangeTheSelectedItems)
{
    addItem(QVMediaItem::kDownloaded);
    addItem(QVMediaItem::kViewed);
    addItem(QVMediaItem::kNotDownloaded);
    selectAll();
    QMenu* menu = openMenu();
    QMenu* ratings = entry(menu, Menu::kRatingKey)->menu();
    // The submenu is validated by its own call; it gets its check marks for the current selection
    // there.
    mHandler->validateMenu(ratings);
    ASSERT_EQ(ratings->actions().size(), Menu::kRatingCount);
    mPane.shownItems();
    QSignalSpy redrawn(&mPane.mShown, &QAbstractItemModel::dataChanged);
    // Gives the first row of each change since the last call and then empties the spy, so each
    // expectation covers one command. A signal that spanned several rows would show up as its top
    // row only.
    const auto redrawnRows = [&redrawn] {
        QList<int> rows;
        for (const QList<QVariant>& change : std::as_const(redrawn))
            rows << change.at(0).toModelIndex().row();
        redrawn.clear();
        return rows;
    };
    // The position in the submenu is the rating: action 4 gives the rating 4. Item 2 is selected
    // too but not downloaded, and keeps 0.
    EXPECT_TRUE(mHandler->perform(ratings->actions().at(4)));
    EXPECT_EQ(mPane.mItems[0]->rating(), 4);
    EXPECT_EQ(mPane.mItems[1]->rating(), 4);
    EXPECT_EQ(mPane.mItems[2]->rating(), 0) << "not valid";
    EXPECT_EQ(redrawnRows(), (QList<int> { 0, 1 })) << "the rated rows redraw, through the shown items";
    EXPECT_EQ(mPane.callCount(QStringLiteral("showStatusWithTheString:")), 0) << "a rating leaves the count";

    mPane.mSelectedIndices = { 0 };
    mHandler->validateMenu(ratings);
    EXPECT_TRUE(ratings->actions().at(4)->isChecked());
    EXPECT_FALSE(ratings->actions().at(3)->isChecked());

    // The items change their own state and tell the membership rules, which count the library's unviewed items.
    const auto handler = std::make_shared<ViewCountingHandler>();
    // The handler is set for all items of the process, so the test takes it out again at its end.
    // Otherwise items of later tests would go on reporting to this counter.
    QVItemHandlerInterface::setItemHandler(handler);
    selectAll();
    menu = mHandler->getContextualMenuForItemsAtIndices({ 0, 1 });
    // Item 0 goes from downloaded to viewed, while item 1 is viewed already. That makes one
    // redrawn row and one report, although the command covers two items.
    EXPECT_TRUE(mHandler->perform(entry(menu, Menu::kMarkAsNotNewKey)));
    EXPECT_EQ(redrawnRows(), (QList<int> { 0 })) << "only the item whose mark changed";
    EXPECT_EQ(mPane.mItems[0]->state(), QVMediaItem::kViewed);
    EXPECT_EQ(mPane.mItems[1]->state(), QVMediaItem::kViewed);
    EXPECT_EQ(mPane.mItems[2]->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(handler->viewed, 1);
    menu = mHandler->getContextualMenuForItemsAtIndices({ 0, 1 });
    EXPECT_TRUE(mHandler->perform(entry(menu, Menu::kMarkAsNewKey)));
    EXPECT_EQ(mPane.mItems[0]->state(), QVMediaItem::kDownloaded);
    EXPECT_EQ(redrawnRows(), (QList<int> { 0, 1 }));
    // The pane's call log is not emptied in between, so 2 is the total for the two mark commands:
    // one status update per command, not per item. The rating before them added none.
    EXPECT_EQ(mPane.callCount(QStringLiteral("showStatusWithTheString:")), 2) << "the count follows each mark";
    EXPECT_EQ(handler->unviewed, 2);
    EXPECT_EQ(handler->viewed, 1);

    // An item still downloading is neither new nor viewed: a mark passes it by and its download goes on.
    mPane.mItems[2]->setState(QVMediaItem::kDownloading);
    mHandler->getContextualMenuForItemsAtIndices({ 2 });
    for (const QString& key : { Menu::kMarkAsNotNewKey, Menu::kMarkAsNewKey }) {
        // Called directly with the localized title, which tells the two directions apart, so the
        // check does not depend on the menu offering the entry for such an item.
        mHandler->markAsNew(Localization::string(key));
        EXPECT_EQ(mPane.mItems[2]->state(), QVMediaItem::kDownloading) << key.toStdString();
    }
    EXPECT_EQ(handler->viewed, 1);
    EXPECT_EQ(handler->unviewed, 2);
    QVItemHandlerInterface::setItemHandler(nullptr);
}

TEST_F(ItemCommands, LiftingAsksForTheLockOnceAndARefusalChangesNothing)
{
    for (int i = 0; i < 3; ++i)
        addItem(QVMediaItem::kViewed, true);
    mLock.answer = QVParentalLock::Answer::Refused;
    changeRestriction(false);
    EXPECT_EQ(mLock.asked, 1);
    EXPECT_TRUE(mClip.calls.isEmpty());
    for (const auto& item : std::as_const(mPane.mItems))
        EXPECT_TRUE(item->isRestricted());
    EXPECT_TRUE(mAlerts->shown.isEmpty()) << "a refusal shows nothing further";

    mLock.answer = QVParentalLock::Answer::Granted;
    changeRestriction(false);
    // The counter runs on from the refused attempt: one question then and one now, for all three
    // items. The refusal released nothing, so givenUp is 1 after the granted change.
    EXPECT_EQ(mLock.asked, 2) << "once for the three";
    EXPECT_EQ(mLock.givenUp, 1);
    EXPECT_EQ(mClip.calls.size(), 3);
    for (const auto& item : std::as_const(mPane.mItems)) {
        EXPECT_FALSE(item->isRestricted());
        // The play time follows the file: deleting the clip reports 60.0 seconds, which the item
        // shows as 00:01:00.
        EXPECT_EQ(std::static_pointer_cast<QVVideoItem>(item)->playTime(), QStringLiteral("00:01:00"));
    }

    mLock.answer = QVParentalLock::Answer::Unavailable;
    // An unavailable lock differs from a refusal: the item stays restricted in both cases, but
    // here the lock's own message has to reach the user as an alert.
    mLock.why = QStringLiteral("no system bus");
    mPane.mItems[0]->setIsRestricted(true);
    changeRestriction(false);
    EXPECT_TRUE(mPane.mItems[0]->isRestricted());
    ASSERT_EQ(mAlerts->shown.size(), 1);
    EXPECT_EQ(mAlerts->shown[0].message, QStringLiteral("no system bus"));
}

TEST_F(ItemCommands, LiftingWithTheLockOffAsksNothing)
{
    UserDefaults::standardUserDefaults().setValue(QVContextMenuHandler::kViewRestrictedVideos, 0);
    addItem(QVMediaItem::kViewed, true);
    addItem(QVMediaItem::kViewed, true);
    changeRestriction(false);
    EXPECT_EQ(mLock.asked, 0);
    EXPECT_FALSE(mPane.mItems[0]->isRestricted());
    EXPECT_FALSE(mPane.mItems[1]->isRestricted());
}

TEST_F(ItemCommands, RestrictingPutsTheClipInAndAFailedEditChangesNothing)
{
    addItem(QVMediaItem::kViewed);
    addItem(QVMediaItem::kViewed);
    // The clip compares full paths, so this makes the edit of item 1 fail and leaves item 0 alone.
    mClip.failFor = mPane.mItems[1]->filePath();
    selectAll();
    QMenu* menu = mHandler->getContextualMenuForItemsAtIndices({ 0, 1 });
    EXPECT_TRUE(mHandler->perform(entry(menu, Menu::kMarkAsRestrictedKey)));
    ASSERT_TRUE(qvtest::waitUntil([&] { return !mHandler->isChangingRestriction(); }));
    // Both edits are tried, in the order of the items. The second one's failure does not undo the
    // first, so the selection ends up half restricted, with one alert for the one failure.
    EXPECT_EQ(mClip.calls,
        (QStringList { QStringLiteral("add item0.png 640x480.mov"), QStringLiteral("add item1.png 640x480.mov") }));
    EXPECT_TRUE(mPane.mItems[0]->isRestricted());
    EXPECT_EQ(std::static_pointer_cast<QVVideoItem>(mPane.mItems[0])->playTime(), QStringLiteral("00:01:02"));
    EXPECT_FALSE(mPane.mItems[1]->isRestricted()) << "its file could not be changed";
    ASSERT_EQ(mAlerts->shown.size(), 1);
    EXPECT_EQ(mAlerts->shown[0].message, QStringLiteral("No space left on device"));
}

TEST_F(ItemCommands, LinksMailAndClipboardLeaveRestrictedItemsOut)
{
    addItem(QVMediaItem::kViewed);
    addItem(QVMediaItem::kViewed, true);
    addItem(QVMediaItem::kDownloaded);
    selectAll();
    QMenu* menu = openMenu();
    EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Copy_Link_Title"))));
    // The restricted item 1 is missing, and each address is followed by a space and a line end,
    // the last one included.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QStringLiteral("http://127.0.0.1/watch?v=0 \nhttp://127.0.0.1/watch?v=2 \n"));
    EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Mail_Link_Video_Title"))));
    ASSERT_EQ(mDesktop.calls.size(), 1);
    EXPECT_TRUE(
        mDesktop.calls[0].startsWith(QStringLiteral("open mailto:?subject=Quorvel%3A%20Preview%20Links&body=")));
    // The body is percent-encoded: "watch?v=2", a space and a line end become watch%3Fv%3D2%20%0A.
    // Without the encoding, the ? and = of a link would mix with the address's own query.
    EXPECT_TRUE(mDesktop.calls[0].contains(QStringLiteral("watch%3Fv%3D2%20%0A")));
    EXPECT_FALSE(mDesktop.calls[0].contains(QStringLiteral("watch%3Fv%3D1")));

    // Too many links for one address: they go to the clipboard, and the user is told.
    mPane.mItems[0]->setPreviewURL(
        QStringLiteral("http://127.0.0.1/") + QString(QVMailLink::kMaxMailtoLength, QLatin1Char('a')));
    mDesktop.calls.clear();
    EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Mail_Link_Video_Title"))));
    EXPECT_TRUE(mDesktop.calls.isEmpty());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(mPane.mItems[0]->previewURL()));
    ASSERT_EQ(mAlerts->shown.size(), 1);
    EXPECT_EQ(mAlerts->shown[0].key, QStringLiteral("Mail_Too_Long_Title"));
}

// A site's preview address may ask for its player's pop-up skin: the person is given the page itself.
TEST_F(ItemCommands, LinksAndTheSitesPageGiveThePageNotThePopUp)
{
    const auto item = addItem(QVMediaItem::kViewed);
    // The upper-case name checks that the match ignores case. With the parameter gone, the
    // question mark has to go as well, so the page ends in cw-7/.
    item->setPreviewURL(QStringLiteral("https://127.0.0.1/posts/cw-7/?SKIN=popup"));
    selectAll();
    QMenu* menu = openMenu();
    const struct {
        const char* entry;
        const char* given;
        bool clipboard; // else what the desktop was asked to open
    } cases[] = {
        { "Copy_Link_Title", "https://127.0.0.1/posts/cw-7/ \n", true },
        { "Mail_Link_Video_Title", "https%3A%2F%2F127.0.0.1%2Fposts%2Fcw-7%2F%20%0A", false },
        { "Open_Item_Page_Title", "open https://127.0.0.1/posts/cw-7/", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The recorder and the clipboard are emptied for each case, so a link left by the one
        // before cannot satisfy this one.
        mDesktop.calls.clear();
        QGuiApplication::clipboard()->clear();
        EXPECT_TRUE(mHandler->perform(entry(menu, QString::fromLatin1(c.entry))));
        // value(0) gives an empty text when nothing was opened, so that case fails in the
        // expectation below and does not read past the end of the list.
        const QString given = c.clipboard ? QGuiApplication::clipboard()->text() : mDesktop.calls.value(0);
        EXPECT_TRUE(given.contains(QString::fromLatin1(c.given))) << qPrintable(given);
        EXPECT_FALSE(given.contains(QStringLiteral("skin"), Qt::CaseInsensitive)) << qPrintable(given);
    }
}

TEST_F(ItemCommands, OpeningRefusesWhatIsNotMediaOrNotAWebPage)
{
    const auto item = addItem(QVMediaItem::kViewed);
    selectAll();
    QMenu* menu = openMenu();
    EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Open_Video_Title"))));
    EXPECT_EQ(mDesktop.calls,
        QStringList { QStringLiteral("open ") + QUrl::fromLocalFile(item->filePath()).toString(QUrl::FullyEncoded) });

    // A script that came down as "a video" is not handed to the desktop.
    const QString script = mFolder.filePath(QStringLiteral("clip.mp4"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name promises a video but the content is a shell script, so the refusal has to come from
    // looking into the file and not from its extension.
    file.write("#!/bin/sh\necho hello\n");
    file.close();
    item->setFilePath(script);
    mDesktop.calls.clear();
    // perform returns true although nothing is opened: it tells that the command ran, and the
    // refusal shows in the alert and the empty call list.
    EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Open_Video_Title"))));
    EXPECT_TRUE(mDesktop.calls.isEmpty());
    ASSERT_EQ(mAlerts->shown.size(), 1);
    EXPECT_EQ(mAlerts->shown[0].message, Localization::string(QStringLiteral("Open_Not_Media_Msg")));

    for (const char* address : { "javascript:alert(1)", "file:///etc/passwd", "smb://host/share" }) {
        item->setPreviewURL(QString::fromLatin1(address));
        EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Open_Item_Page_Title"))));
    }
    EXPECT_TRUE(mDesktop.calls.isEmpty());
    item->setPreviewURL(QStringLiteral("https://127.0.0.1/watch?v=9"));
    EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Open_Item_Page_Title"))));
    EXPECT_EQ(mDesktop.calls, QStringList { QStringLiteral("open https://127.0.0.1/watch?v=9") });
}

TEST_F(ItemCommands, RevealAndDesktopPictureGoThroughTheDesktop)
{
    setCollection(QVAggregate::kDefaultAggregate, QVAggregate::kPhotoCategory);
    const auto photo = addItem(QVMediaItem::kViewed, false, QVMediaItem::kPhotoItem);
    selectAll();
    QMenu* menu = openMenu();
    EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Show_In_File_Manager_Title"))));
    const QString uri = QUrl::fromLocalFile(photo->filePath()).toString(QUrl::FullyEncoded);
    // Revealing goes over D-Bus to the file manager interface shared by the desktops, which takes
    // file URIs and not paths. The expected text follows the recorder's form, with the arguments
    // separated by spaces.
    EXPECT_EQ(mDesktop.calls,
        QStringList { QStringLiteral("dbus org.freedesktop.FileManager1 /org/freedesktop/FileManager1 "
                                     "org.freedesktop.FileManager1 ShowItems ")
            + uri + QLatin1Char(' ') });

    mDesktop.calls.clear();
    mHandler->setDesktopName([] { return QStringLiteral("GNOME"); });
    EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Set_As_Desktop_Picture_Title"))));
    // GNOME takes two calls for one picture. Only the first, which sets picture-uri, is compared
    // here.
    ASSERT_EQ(mDesktop.calls.size(), 2);
    EXPECT_EQ(
        mDesktop.calls[0], QStringLiteral("/usr/bin/gsettings set org.gnome.desktop.background picture-uri ") + uri);

    mDesktop.calls.clear();
    // For a desktop without a known way to set the picture no command is run at all, and the alert
    // names the desktop.
    mHandler->setDesktopName([] { return QStringLiteral("Hyprland"); });
    EXPECT_TRUE(mHandler->perform(entry(menu, QStringLiteral("Set_As_Desktop_Picture_Title"))));
    EXPECT_TRUE(mDesktop.calls.isEmpty());
    ASSERT_EQ(mAlerts->shown.size(), 1);
    EXPECT_TRUE(mAlerts->shown[0].message.contains(QStringLiteral("Hyprland")));
}

TEST_F(ItemCommands, GridAndListShowTheHandlersMenu)
{
    mHandler->setTrashHook([] {});
    mHandler->setPlayHook([] {});
    addItem(QVMediaItem::kViewed);
    addItem(QVMediaItem::kDownloaded);
    addItem(QVMediaItem::kNotDownloaded);
    mPane.mSelectedIndices = { 0, 1 };

    QList<int> asked;
    const auto provider = [&](const QList<int>& indexes) {
        asked = indexes;
        return mHandler->getContextualMenuForItemsAtIndices(indexes);
    };
    qvtest::GridWindow grid(mPane);
    mKeyWindow = grid.grid.get(); // the grid's window is the active one now
    grid.grid->setItemMenuProvider(provider);
    grid.grid->setSelectedIndexesFromListViewShoulDisplay({ 0, 1 }, false);
    // The point lies on item 0, which is part of the selection, so the provider is asked for both
    // selected items and not just the one under the pointer.
    QMenu* menu = grid.grid->menuForEvent(QPointF(grid.pictureCentre(0)));
    ASSERT_EQ(menu, mHandler->contextualMenu());
    EXPECT_EQ(asked, (QList<int> { 0, 1 }));

    // Popping up is what triggers validation here: the test never calls validateMenu itself.
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(qvtest::waitUntil([menu] { return menu->isVisible(); }));
    EXPECT_TRUE(entry(menu, QStringLiteral("MoveToTrashTitle"))->isEnabled()) << "validated as it opened";
    EXPECT_TRUE(entry(menu, QStringLiteral("Play"))->isEnabled());
    menu->grab().save(QStringLiteral("/tmp/cmd42-grid-item-menu.png"));
    QMenu* ratings = entry(menu, Menu::kRatingKey)->menu();
    ratings->popup(QPoint(0, 0));
    ASSERT_TRUE(qvtest::waitUntil([ratings] { return ratings->isVisible(); }));
    ratings->grab().save(QStringLiteral("/tmp/cmd42-rating-menu.png"));
    ratings->hide();
    menu->hide();

    listtest::ListPane listPane;
    listPane.mItems = mPane.mItems;
    listPane.setCollection(QVAggregate::kUserAggregate, QVAggregate::kVideoCategory);
    QVContextMenuHandler listHandler(listPane, nullptr);
    listHandler.setSelectedRows([&listPane] { return listPane.mSelectedIndices; });
    listHandler.setNetworkReachable([] { return true; });
    QVListViewClass list(listPane);
    listPane.attach(&list);
    // The return type is written out because &list has the type of the list class, while the
    // handler wants a QWidget pointer.
    listHandler.setWindows({ .main = [&list]() -> QWidget* { return &list; } });
    list.resize(500, 300);
    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    list.reloadData();
    list.setItemMenuProvider([&](const QList<int>& rows) {
        asked = rows;
        return listHandler.getContextualMenuForItemsAtIndices(rows);
    });
    list.selectRowIndexes({ 0, 1, 2 }, false);
    // The list's own selection does not reach the pane in this test, so the rows are written a
    // second time for the handler, which reads them from the pane.
    listPane.mSelectedIndices = { 0, 1, 2 };
    QMenu* listMenu = list.menuForPoint(QPoint(10, list.rowViewportPosition(0) + 2));
    ASSERT_NE(listMenu, nullptr);
    // Three rows are selected, but item 2 is not downloaded. The list drops it before it asks the
    // provider, so the handler does not see it.
    EXPECT_EQ(asked, (QList<int> { 0, 1 })) << "the downloaded rows";
    listMenu->popup(QPoint(0, 0));
    ASSERT_TRUE(qvtest::waitUntil([listMenu] { return listMenu->isVisible(); }));
    EXPECT_EQ(entry(listMenu, QStringLiteral("DeleteMenuTitle"))->text(),
        Localization::string(QStringLiteral("DeleteMenuTitle")));
    listMenu->grab().save(QStringLiteral("/tmp/cmd42-list-item-menu.png"));
    listMenu->hide();
}

} // namespace
