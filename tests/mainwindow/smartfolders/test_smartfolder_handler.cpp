// The smart-folder handler with the real registry and the scheduled-download director: a folder made in the
// sheet becomes a registered smart collection with its rules and a schedule entry (the daemon told), an edited
// one keeps its key and gets its new rules, the favourites get their actions, and the New Smart Folder items
// follow the main window and the ticked sites.

#include "SmartFolderTestKit.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVScheduleDownloadDirector.h"
#include "core/QVScheduleHelper.h"
#include "core/QVSmartAggregate.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "mainwindow/SmartFolders/QVActionController.h"
#include "mainwindow/SmartFolders/QVCriterionController.h"
#include "mainwindow/SmartFolders/QVFavoriteFolderEditor.h"
#include "mainwindow/SmartFolders/QVSmartFolderEditor.h"
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/Controls/QVTextView.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDBusConnection>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace C = QVContract;
namespace R = QVSmartFolderRules;
using namespace smarttest;

// The registry's site list entry of a site.
QVariantMap registrySite(const QVariantMap& info)
{
    // Nests id, name and type one level down under the site capability and copies the search
    // capability beside it unchanged. Other keys of the flat site info are left out. A key that
    // the info lacks still gets an entry, holding an invalid QVariant.
    return { { C::kSiteCapability,
                 QVariantMap { { C::kSiteId, info.value(C::kSiteId) }, { C::kSiteName, info.value(C::kSiteName) },
                     { C::kSiteType, info.value(C::kSiteType) } } },
        { C::kSearchCapability, info.value(C::kSearchCapability) } };
}

// The notifications the handler posts, with whether the registry knew the collection at that moment.
struct Posted {
    QString name;
    // Null when the notification carries no folder under kScheduleAggregate. Otherwise it shares
    // ownership, so the folder can still be compared after the test has gone on.
    std::shared_ptr<QVAggregate> aggregate;
    // Worked out inside the observer while the notification is being delivered. Asking the
    // registry later, from the test body, would hide a folder that was announced too early.
    bool registered = false;
};

// The handler and the director never call each other in the tests: the handler posts
// notifications, the director turns them into schedule entries, and the fixture's own observers
// record the same posts. Both run on the same fixed clock, so expected times can be computed
// exactly.
class SmartFolderHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        // The storage path is switched before the first setValue(), so the ticked sites are
        // written to the temporary folder and not to the settings of whoever runs the tests.
        defaults.setStoragePathForTesting(mFolder.filePath(QStringLiteral("prefs.ini")));
        // The only video site, and it has no title search. The menu test relies on this: ticking
        // the site must not be enough to enable the video item.
        const QVariantMap videoNoTitle = site(QStringLiteral("Vomaro"), 0, false, true, false);
        // Both sites are ticked by id. The same ids key the registry's site list below, so the two
        // must be changed together.
        defaults.setValue(QStringLiteral("SiteInformation"),
            QVariantList { QVariantMap { { C::kSiteId, photoSite().value(C::kSiteId) },
                               { QStringLiteral("checkboxstate"), true } },
                QVariantMap {
                    { C::kSiteId, videoNoTitle.value(C::kSiteId) }, { QStringLiteral("checkboxstate"), true } } });
        QVAggregateController::Options options;
        options.siteList = QVariantMap { { photoSite().value(C::kSiteId).toString(), registrySite(photoSite()) },
            { videoNoTitle.value(C::kSiteId).toString(), registrySite(videoNoTitle) } };
        options.siteOrder = QVariantMap {};
        mRegistry = QVAggregateController::create(options);
        // Paired with uninstall() in TearDown, so one test's registry does not stay installed for
        // the next.
        mRegistry->install();
        QVariantList shown;
        mRegistry->getSiteListForDisplay(shown);
        // favorites() searches the registry's list, so the predefined folders are made here,
        // before any test body runs.
        mRegistry->createMissingPredefinedAggregates();

        QVScheduleDownloadDirector::Options directorOptions;
        directorOptions.clock = [] { return fixedNow(); };
        directorOptions.daemon = mDaemon;
        // Records the key in place of a real download, which lets a test check which folders were
        // started and how often.
        directorOptions.startDownload = [this](const QString& key) { mStarted.append(key); };
        // No connection of this name has been opened, so this is a disconnected bus object and the
        // tests do not depend on a running system bus.
        directorOptions.wakeBus = QDBusConnection(QStringLiteral("quorvel-no-bus"));
        mDirector = std::make_unique<QVScheduleDownloadDirector>(nullptr, directorOptions);

        QVSmartFolderHandler::Options handlerOptions;
        handlerOptions.alertPresenter = mAlerts;
        handlerOptions.clock = [] { return fixedNow(); };
        mHandler = std::make_unique<QVSmartFolderHandler>(mWindow.get(), mRegistry, handlerOptions);

        // A new folder is announced under two of these names and an edited one under the third.
        // Watching all three lets a test see a missing post as well as a surplus one.
        for (const QString& name : { QString(kQVScheduleDidCreateNotification), QString(kQVScheduleDidEditNotification),
                 QString(kQVAggregateDidCreatedNotification) }) {
            mTokens.append(NotificationCenter::defaultCenter().addObserver(
                name, QVariant(), [this](const QVNotification& notification) {
                    const auto aggregate
                        = notification.userInfo.value(kScheduleAggregate).value<std::shared_ptr<QVAggregate>>();
                    // The null test comes first, so a post without a folder is recorded as
                    // unregistered and not dereferenced. The comparison is by pointer: another
                    // object under the same key would not count.
                    mPosted.push_back({ notification.name, aggregate,
                        aggregate && mRegistry->aggregateForKey(aggregate->aggregateKey()) == aggregate });
                    // The observers are added without a sender, so the sender is checked here for
                    // each post.
                    EXPECT_EQ(notification.object.value<QObject*>(), mHandler.get());
                }));
        }
    }

    void TearDown() override
    {
        // The callbacks capture the fixture and read mHandler and mRegistry, so they go before
        // those objects do.
        for (const auto token : std::as_const(mTokens))
            NotificationCenter::defaultCenter().removeObserver(token);
        // The handler was built last on top of the window and the registry, so it goes first, and
        // the registry is uninstalled once both of its users are gone.
        mHandler.reset();
        mDirector.reset();
        mRegistry->uninstall();
        // Done while the temporary folder still exists, because gtest runs TearDown before the
        // fixture's members are destroyed.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

    // Keeps the posting order and repeated names, so comparing this list with an expected one
    // checks order and number as well as presence.
    QStringList postedNames() const
    {
        QStringList names;
        for (const Posted& posted : mPosted)
            names.append(posted.name);
        return names;
    }

    // Returns the first folder of the favourites type, or null when the registry has none, so
    // callers check the result before using it.
    std::shared_ptr<QVAggregate> favorites() const
    {
        for (const auto& aggregate : mRegistry->aggregateList()) {
            if (aggregate->aggregateType() == QVAggregate::kFavoriteAggregate)
                return aggregate;
        }
        return nullptr;
    }

    // The click is delivered before this returns, so callers can look at the saved folder on the
    // next line. The sheet must contain a button box with an OK button; neither is checked here.
    static void clickOk(QDialog* sheet)
    {
        QTest::mouseClick(sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    // Makes a photo folder through the sheet: title "harbour", "Download Now" and a weekly later download.
    std::shared_ptr<QVAggregate> createFolder(const QDateTime& later)
    {
        mHandler->createSmartFolder(QVSmartFolderHandler::kPhotoSmartFolderTag);
        QVSmartFolderEditor* editor = openSheet<QVSmartFolderEditor>(mWindow.get());
        // The ASSERT macros of gtest return without a value and cannot be used in a function that
        // returns one, hence the EXPECT followed by an explicit return. Callers assert on the
        // null.
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return nullptr;
        editor->nameField()->setText(QStringLiteral("Harbours"));
        // A new sheet already has one criterion row. The helper types into it without choosing a
        // kind or an option, so the title filter with the text option expected later comes from
        // the row's defaults.
        auto* criterion = dynamic_cast<QVCriterionController*>(editor->criteriaEditor()->ruleControllers().first());
        QTest::keyClicks(criterion->nameField(), QStringLiteral("harbour"));
        // The sheet also starts with a "Download Now" row. The added row comes after it, which is
        // why last() below finds the new one.
        editor->actionEditor()->addRule();
        auto* action = dynamic_cast<QVActionController*>(editor->actionEditor()->ruleControllers().last());
        // The rule constant is used directly as the popup index, so the order of the popup's items
        // has to match the download option values.
        action->downloadLaterOptionPopup()->setCurrentIndex(R::kDownloadWeekly);
        action->downloadTimeField()->setDateTime(later);
        clickOk(editor);
        return mHandler->aggregate();
    }

    QTemporaryDir mFolder;
    // Declared before mHandler, which holds a plain pointer to this window. Members are destroyed
    // in reverse order, so the window outlives the handler even without TearDown.
    std::unique_ptr<QWidget> mWindow = makeMainWindow();
    std::shared_ptr<QVAggregateController> mRegistry;
    // Shared with the director, so a test can read the updates that the director sent.
    std::shared_ptr<directortest::FakeDaemon> mDaemon = std::make_shared<directortest::FakeDaemon>();
    std::unique_ptr<QVScheduleDownloadDirector> mDirector;
    std::shared_ptr<RecordingAlertPresenter> mAlerts = std::make_shared<RecordingAlertPresenter>();
    std::unique_ptr<QVSmartFolderHandler> mHandler;
    QStringList mStarted;
    std::vector<Posted> mPosted;
    QList<NotificationCenter::Token> mTokens;
};

TEST_F(SmartFolderHandlerTest, ANewFolderBecomesACollectionWithItsRulesAndASchedule)
{
    // The seconds are there on purpose: 10:15:42 is entered and 10:15:00 must be stored. The date
    // is tomorrow, so cutting the seconds cannot put the time before the moment the sheet closes.
    const QDateTime later(fixedNow().date().addDays(1), QTime(10, 15, 42));
    const QDateTime stored(later.date(), QTime(10, 15, 0));
    const std::shared_ptr<QVAggregate> folder = createFolder(later);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(mAlerts->alerts.isEmpty());
    EXPECT_EQ(mRegistry->aggregateForKey(folder->aggregateKey()), folder);
    EXPECT_NE(dynamic_cast<QVSmartAggregate*>(folder.get()), nullptr);
    EXPECT_EQ(folder->aggregateType(), QVAggregate::kSmartAggregate);
    EXPECT_EQ(folder->aggregateCategoryType(), QVAggregate::kPhotoCategory);
    EXPECT_EQ(folder->aggregateName(), QStringLiteral("Harbours"));
    EXPECT_EQ(folder->siteKey(), photoSite().value(C::kSiteId).toString());

    const QVariantList actions { QVariantMap { { R::kActionKey, R::kActionDownloadNow } },
        QVariantMap { { R::kActionKey, R::kActionDownloadLater }, { R::kDownloadOptionKey, R::kDownloadWeekly },
            { R::kDownloadTime, stored } } };
    // The whole map is compared, so an unexpected extra key fails too. Name and site are not part
    // of it; they are checked above through the folder's own getters.
    const QVariantMap attributes { { R::kFilterSelectionKey, 0 }, { R::kTransferOptionKey, 0 },
        { R::kFilters,
            QVariantList { QVariantMap { { R::kFilterKey, R::kFilterTitle }, { R::kOptionKey, R::kTextOption },
                { R::kValueKey, QStringLiteral("harbour") } } } },
        { R::kActions, actions } };
    EXPECT_EQ(folder->aggregateAttributes(), attributes);
    EXPECT_EQ(mHandler->rules().value(R::kActions), actions) << "the handler's rules lost their seconds too";
    EXPECT_EQ(R::validateSmartFolderRules(mHandler->rules(), fixedNow(), true), QString());

    // The order matters: the schedule is announced before the new collection is.
    EXPECT_EQ(postedNames(),
        (QStringList { QString(kQVScheduleDidCreateNotification), QString(kQVAggregateDidCreatedNotification) }));
    for (const Posted& posted : mPosted) {
        EXPECT_EQ(posted.aggregate, folder);
        EXPECT_TRUE(posted.registered) << "announced only after the registry answered";
    }

    // The director's entry: now (1) and weekly (16); the daemon holds it; "Download Now" started the folder.
    ASSERT_EQ(mDirector->scheduleDownloads().size(), 1);
    const QVScheduleDownload& entry = mDirector->scheduleDownloads().first();
    EXPECT_EQ(entry.keyOfAggregateScheduled(), folder->aggregateKey());
    // The mask ignores the other bits. With now (1) and weekly (16) set the option is 17, and 17 &
    // 16 gives 16.
    EXPECT_EQ(entry.downloadOption() & (R::kScheduleWeekly), R::kScheduleWeekly);
    // Looks for the time without seconds, which shows that the director was given the rules after
    // the handler had shortened them.
    EXPECT_TRUE(entry.scheduledDates().contains(stored));
    ASSERT_FALSE(mDaemon->updates.isEmpty());
    // Only the last update is compared, because the number of updates sent on the way is not fixed
    // by this test.
    EXPECT_EQ(directortest::keysOf(mDaemon->updates.last()), QStringList { folder->aggregateKey() });
    // Exactly one start: the weekly action must wait for its time and must not start the folder a
    // second time.
    EXPECT_EQ(mStarted, QStringList { folder->aggregateKey() });
}

TEST_F(SmartFolderHandlerTest, EditingAFolderRoundTripsItsRulesAndRenamesIt)
{
    const std::shared_ptr<QVAggregate> folder = createFolder(fixedNow().addDays(2));
    ASSERT_NE(folder, nullptr);
    // A copy taken before the sheet opens. The edit changes the same folder object in place, so
    // reading the attributes afterwards would compare them with themselves.
    const QVariantMap before = folder->aggregateAttributes();
    // Forgets the posts of the creation, so the list checked at the end holds only those of the
    // edit.
    mPosted.clear();

    // Editing is requested by notification, with the folder named by its key and category; the
    // test does not call the handler directly.
    NotificationCenter::defaultCenter().post(kQVSmartFolderWillEditNotification, QVariant(),
        { { kAggrKey, folder->aggregateKey() }, { kAggrCategory, QVAggregate::kPhotoCategory } });
    QVSmartFolderEditor* editor = openSheet<QVSmartFolderEditor>(mWindow.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(mHandler->isEdited());
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Harbours"));
    EXPECT_EQ(editor->criteriaEditor()->rulesInfo(), before.value(R::kFilters).toList());
    // The stored time already has no seconds, so the row must show it unchanged.
    EXPECT_EQ(editor->actionEditor()->rulesInfo(), before.value(R::kActions).toList());
    // The site id is in the handler's rules while the sheet is open, but the folder keeps it as
    // its site key and not among its attributes.
    EXPECT_EQ(mHandler->rules().value(C::kSiteId), folder->siteKey());

    editor->nameField()->setText(QStringLiteral("Piers"));
    clickOk(editor);
    EXPECT_EQ(mRegistry->aggregateForKey(folder->aggregateKey()), folder) << "the same folder, edited";
    EXPECT_EQ(folder->aggregateName(), QStringLiteral("Piers"));
    // Only the name was changed. Saving drops the seconds again, which must leave an already
    // shortened time as it is.
    EXPECT_EQ(folder->aggregateAttributes(), before);
    EXPECT_EQ(postedNames(), QStringList { QString(kQVScheduleDidEditNotification) });
    // The edit has to replace the schedule entry of this key; a second entry would run the folder
    // twice.
    EXPECT_EQ(mDirector->scheduleDownloads().size(), 1);
}

TEST_F(SmartFolderHandlerTest, CancelChangesNothingAndPostsNothing)
{
    // The predefined folders are in the list from the start, so the count is compared with this
    // value and not with zero.
    const int before = static_cast<int>(mRegistry->aggregateList().size());
    mHandler->createSmartFolder(QVSmartFolderHandler::kPhotoSmartFolderTag);
    QVSmartFolderEditor* editor = openSheet<QVSmartFolderEditor>(mWindow.get());
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(static_cast<int>(mRegistry->aggregateList().size()), before);
    EXPECT_TRUE(mPosted.empty());
    EXPECT_TRUE(mDirector->scheduleDownloads().isEmpty());
}

// The sheet's fields and its rows' fields, those of a row added later too, edit through the shared field
// editor: a pasted two-line text arrives as one line, and Escape undoes the typing (and, as in every sheet,
// cancels it). The date of an action row is not a text field of the sheet.
TEST_F(SmartFolderHandlerTest, TheSheetsFieldsJoinPastedLinesAndEscapeUndoes)
{
    mHandler->createSmartFolder(QVSmartFolderHandler::kPhotoSmartFolderTag);
    QVSmartFolderEditor* editor = openSheet<QVSmartFolderEditor>(mWindow.get());
    ASSERT_NE(editor, nullptr);
    const auto paste = [](QLineEdit* field, const QString& text) {
        // Focus and selection make the paste replace what the field holds. The text goes through
        // the clipboard and the paste shortcut because setText() would bypass the key handling
        // under test.
        field->setFocus();
        field->selectAll();
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(field, QKeySequence::Paste);
    };
    paste(editor->nameField(), QStringLiteral("Sea\nside"));
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Sea side"));

    auto* first = dynamic_cast<QVCriterionController*>(editor->criteriaEditor()->ruleControllers().first());
    ASSERT_NE(first, nullptr);
    // A carriage return with its line feed counts as one break: "harbour\r\nwall" gets one space,
    // not two.
    paste(first->nameField(), QStringLiteral("harbour\r\nwall"));
    EXPECT_EQ(first->nameField()->text(), QStringLiteral("harbour wall"));
    QTest::mouseClick(first->addButton(), Qt::LeftButton);
    ASSERT_EQ(editor->criteriaEditor()->ruleControllers().size(), 2);
    auto* added = dynamic_cast<QVCriterionController*>(editor->criteriaEditor()->ruleControllers().last());
    ASSERT_NE(added, nullptr);
    // The row added by the button starts on the author criterion without being told to. The next
    // paste needs that, since it goes to the author field.
    ASSERT_EQ(added->currentRuleID(), R::kFilterAuthor);
    paste(added->authorField(), QStringLiteral("Ann\nLee"));
    EXPECT_EQ(added->authorField()->text(), QStringLiteral("Ann Lee"));
    auto* action = dynamic_cast<QVActionController*>(editor->actionEditor()->ruleControllers().first());
    ASSERT_NE(action, nullptr);
    // A date edit contains a line edit of its own, which findChild() returns here. It must stay
    // outside the shared field editor.
    EXPECT_FALSE(QVTextView::isManaging(action->downloadTimeField()->findChild<QLineEdit*>()));
    clickOk(editor);
    const std::shared_ptr<QVAggregate> folder = mHandler->aggregate();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->aggregateName(), QStringLiteral("Sea side"));
    // The joined texts must reach the saved rules too, in row order: the title first, then the
    // author.
    const QVariantList filters = folder->aggregateAttributes().value(R::kFilters).toList();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters.at(0).toMap().value(R::kValueKey), QStringLiteral("harbour wall"));
    EXPECT_EQ(filters.at(1).toMap().value(R::kValueKey), QStringLiteral("Ann Lee"));

    // Counted after the first folder was saved, so an equal count at the end means the second
    // sheet added nothing.
    const int folders = static_cast<int>(mRegistry->aggregateList().size());
    mHandler->createSmartFolder(QVSmartFolderHandler::kPhotoSmartFolderTag);
    editor = openSheet<QVSmartFolderEditor>(mWindow.get());
    ASSERT_NE(editor, nullptr);
    auto* row = dynamic_cast<QVCriterionController*>(editor->criteriaEditor()->ruleControllers().first());
    ASSERT_NE(row, nullptr);
    row->nameField()->setFocus();
    QTest::keyClicks(row->nameField(), QStringLiteral("boats"));
    // Confirms that the typing arrived. Without this, the empty field after Escape would also be
    // explained by keys that were never delivered.
    ASSERT_EQ(row->nameField()->text(), QStringLiteral("boats"));
    QTest::keyClick(row->nameField(), Qt::Key_Escape);
    EXPECT_EQ(row->nameField()->text(), QString());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(static_cast<int>(mRegistry->aggregateList().size()), folders);
}

TEST_F(SmartFolderHandlerTest, NewSmartFolderItemsFollowTheWindowAndTheSites)
{
    EXPECT_TRUE(mHandler->validateMenuItem(QVSmartFolderHandler::kPhotoSmartFolderTag));
    EXPECT_FALSE(mHandler->validateMenuItem(QVSmartFolderHandler::kVideoSmartFolderTag))
        << "the one ticked video site offers no title criterion";
    // A tag that belongs to neither item is refused.
    EXPECT_FALSE(mHandler->validateMenuItem(7));

    QWidget other;
    other.show();
    other.activateWindow();
    // Window activation is asynchronous. Checking the menu before it is complete could still find
    // the main window active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(mHandler->validateMenuItem(QVSmartFolderHandler::kPhotoSmartFolderTag));
    // Calls the action directly, without validating the item first, so the handler has to make the
    // same check itself before it opens a sheet.
    mHandler->createSmartFolder(QVSmartFolderHandler::kPhotoSmartFolderTag);
    EXPECT_EQ(openSheet<QVSmartFolderEditor>(mWindow.get()), nullptr) << "a shortcut is checked too";
}

TEST_F(SmartFolderHandlerTest, TheFavouritesGetTheirActionsCreatedThenEdited)
{
    const std::shared_ptr<QVAggregate> folder = favorites();
    ASSERT_NE(folder, nullptr);
    NotificationCenter::defaultCenter().post(
        kQVFavouriteIsScheduledNotification, QVariant(), { { kAggrKey, folder->aggregateKey() } });
    QVFavoriteFolderEditor* editor = openSheet<QVFavoriteFolderEditor>(mWindow.get());
    ASSERT_NE(editor, nullptr);
    editor->actionEditor()->addRule();
    auto* action = dynamic_cast<QVActionController*>(editor->actionEditor()->ruleControllers().last());
    // fixedNow() stands at second 30, so adding 3600 + 29 seconds picks a time at second 59.
    // Dropping those 59 seconds leaves 3629 - 59 = 3570, which is the 3600 - 30 expected below.
    action->downloadTimeField()->setDateTime(fixedNow().addSecs(3600 + 29));
    clickOk(editor);
    // No option was chosen in the popup, so "once" is what a new row starts with.
    const QVariantList actions { QVariantMap { { R::kActionKey, R::kActionDownloadNow } },
        QVariantMap { { R::kActionKey, R::kActionDownloadLater }, { R::kDownloadOptionKey, R::kDownloadOnce },
            { R::kDownloadTime, fixedNow().addSecs(3600 - 30) } } };
    // Unlike a smart folder, the favourites store actions alone, with no filters or transfer
    // option.
    EXPECT_EQ(folder->aggregateAttributes(), (QVariantMap { { R::kActions, actions } }));
    EXPECT_EQ(
        dynamic_cast<QVFavoriteAggregate*>(folder.get())->scheduledDownloadState(), QVScheduleHelper::kNowAndLater);
    // The folder existed already, so only its schedule is announced as created and no new
    // collection is.
    EXPECT_EQ(postedNames(), QStringList { QString(kQVScheduleDidCreateNotification) });
    ASSERT_EQ(mDirector->scheduleDownloads().size(), 1);
    EXPECT_EQ(mDirector->scheduleDownloads().first().keyOfAggregateScheduled(), folder->aggregateKey());

    mPosted.clear();
    NotificationCenter::defaultCenter().post(
        kQVFavouriteWillEditNotification, QVariant(), { { kAggrKey, folder->aggregateKey() } });
    editor = openSheet<QVFavoriteFolderEditor>(mWindow.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->actionEditor()->rulesInfo(), actions);
    // Removes the "Download Now" row, leaving the later download as the only action.
    QTest::mouseClick(editor->actionEditor()->ruleControllers().first()->removeButton(), Qt::LeftButton);
    clickOk(editor);
    EXPECT_EQ(folder->aggregateAttributes(), (QVariantMap { { R::kActions, QVariantList { actions.last() } } }));
    EXPECT_EQ(postedNames(), QStringList { QString(kQVScheduleDidEditNotification) });
}

// Needs no fixture, because the function under test is static and works only on the map and the
// closing time passed to it.
TEST(DownloadTimeTest, SecondsAreDroppedButNeverBeforeTheEditorClosed)
{
    const QDate day(2024, 5, 6);
    const auto at = [&](int h, int m, int s) { return QDateTime(day, QTime(h, m, s)); };
    struct Case {
        QDateTime time;
        QDateTime closed;
        QDateTime stored;
    };
    // Cutting 10:15:42 gives 10:15:00, which is kept when the editor closed at 9:00. A result
    // equal to the closing time, 10:30:00, is kept too. With closing at 10:15:30 the cut time
    // would already be past, so it moves up to the next minute, 10:16:00. A time without seconds
    // stays as it is.
    const std::vector<Case> cases {
        { at(10, 15, 42), at(9, 0, 0), at(10, 15, 0) },
        { at(10, 30, 45), at(10, 30, 0), at(10, 30, 0) },
        { at(10, 15, 42), at(10, 15, 30), at(10, 16, 0) },
        { at(10, 15, 0), at(10, 15, 0), at(10, 15, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            c.time.toString(Qt::ISODate).toStdString() + " closed " + c.closed.toString(Qt::ISODate).toStdString());
        // The first action has no time. It is there to show that such an action passes through
        // unchanged and is not given a time entry.
        QVariantMap rules { { R::kActions,
            QVariantList { QVariantMap { { R::kActionKey, 0 } },
                QVariantMap { { R::kActionKey, 1 }, { R::kDownloadOptionKey, 2 }, { R::kDownloadTime, c.time } } } } };
        QVSmartFolderHandler::dropSecondsOfDownloadTimes(rules, c.closed);
        const QVariantList actions = rules.value(R::kActions).toList();
        EXPECT_EQ(actions.first().toMap(), (QVariantMap { { R::kActionKey, 0 } }));
        EXPECT_EQ(actions.last().toMap().value(R::kDownloadTime).toDateTime(), c.stored);
        // The time is rewritten inside a nested map, so the entry beside it is checked to have
        // survived.
        EXPECT_EQ(actions.last().toMap().value(R::kDownloadOptionKey), 2);
    }
}

} // namespace
