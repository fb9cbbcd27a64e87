// The toolbar as the user meets it: the search field prepared for each kind of selection, typed into in its two
// modes (a site search asked of the registry on Return, the live title filter in a collection), the unsaved site
// search answered, given up and saved, the recent searches, the view-type switch with its View menu and the
// keyboard focus.

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVRequestRouter.h"
#include "core/QVScheduleDownloadDirector.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVSiteSearch.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "registry/RegistryTestKit.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"
#include "views/Controls/QVSegmentedControl.h"
#include "views/QVViewType.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

namespace C = QVContract;

const QString kPhotos = QStringLiteral("http://photos.example"); // searches by title
const QString kVideos = QStringLiteral("http://videos.example"); // cannot

// Expected texts are looked up by key, so the checks do not depend on the wording of one language.
QString L(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

// Takes no request: the test plays the site's answers itself.
class RefusingRouter : public QVRequestRouter {
public:
    void processRequest(const QVRequestPtr&) override { }
    // Both entry points drop the request, so a search started by Return gets no results until
    // answer() delivers them. The tests can therefore look at the state between the question and
    // the first results.
    bool addRequestToPool(const QVRequestPtr&) override { return false; }
};

// Builds the user info of a selected site. The site's id stands both as kAggrKey and as kSiteId; a
// site that carries an unsaved search differs only in kAggrKey and one extra flag, which a test
// inserts afterwards.
QVariantMap siteSelection(const QString& siteId, const QString& name, int category)
{
    return { { kAggrType, QVAggregate::kSiteListingAggregate }, { kAggrKey, siteId }, { kAggrName, name },
        { kAggrCategory, category }, { C::kSiteId, siteId } };
}

// Puts a toolbar into a real, shown window and connects it to the test registry. Selections reach
// it through the notification centre, text through key events, and search results through
// answer().
class ToolbarTest : public qvtest::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // Must come before the toolbar is built: a new handler takes its recent searches from this
        // preference, so terms left by another run would otherwise turn up in the lists compared
        // below.
        UserDefaults::standardUserDefaults().removeValue(kRecentSearchResults);
        // The router is set on the class, not on one item, so it would outlive the test; TearDown
        // takes it away again.
        QVMediaItem::setRequestRouter(std::make_shared<RefusingRouter>());
        // Searches are real site collections; the test keeps each one the registry makes.
        registry->aggregateFactory().setMakerForType(QVAggregate::kSiteSearchAggregate, [this] {
            auto search = std::make_shared<QVCustomAggregate>();
            // The shared pointer kept here lets a test go on reading a search after the registry
            // has dropped it. Searches are stored in the order they are made, so back() is the
            // newest.
            searches.push_back(search);
            return search;
        });
        window = std::make_unique<QWidget>();
        // The layout, the bar and the line edit belong to the window through Qt's parent rule. The
        // fixture owns the window alone and keeps plain pointers to what is inside it.
        auto* layout = new QVBoxLayout(window.get());
        auto* bar = new QToolBar(window.get());
        layout->addWidget(bar);
        // A plain line edit plays the item view, the place the keyboard focus goes to after the
        // search field.
        contentView = new QLineEdit(window.get());
        layout->addWidget(contentView);
        toolbar = new QVToolBarHandlr(window.get());
        toolbar->setRegistry(registry);
        toolbar->placeIn(bar);
        toolbar->setContentKeyView(contentView);
        window->resize(700, 120);
        window->show();
        window->activateWindow();
        // A widget has the keyboard focus only while its window is active, so the focus tests
        // depend on this wait. A fatal failure in SetUp keeps the test body from running, while
        // TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        // The window goes first, and the toolbar's widgets with it, while the registry they work
        // with is still there. The base class is taken down last.
        window.reset();
        QVMediaItem::setRequestRouter(nullptr);
        UserDefaults::standardUserDefaults().removeValue(kRecentSearchResults);
        RegistryTest::TearDown();
    }

    QVSearchField* field() const { return toolbar->searchField(); }

    // Plays the source list: the toolbar hears of a selection only through this notification. The
    // tests read the field straight after the call, so the toolbar must react before post()
    // returns.
    static void select(const QVariantMap& selection)
    {
        NotificationCenter::defaultCenter().post(kHierarchySelectionChangedNotification, {}, selection);
    }

    void typeAndReturn(const QString& text)
    {
        // Nothing is cleared here, so the text is added to what the field holds. Callers select a
        // collection or site first, which empties the field.
        field()->setFocus();
        QTest::keyClicks(field(), text);
        QTest::keyClick(field(), Qt::Key_Return);
    }

    // The site answers the search with a batch of photos; the registry answers the toolbar on the main thread.
    void answer(const std::shared_ptr<QVCustomAggregate>& search, int count)
    {
        QVariantList items;
        for (int i = 0; i < count; ++i) {
            // Ids continue from the number of items the search already has, so a second batch does
            // not repeat the first. With the term "boats" and no items yet, a batch of 5 gets
            // boats-0 to boats-4.
            const QString id = QStringLiteral("%1-%2").arg(search->searchTerm()).arg(search->count() + i);
            items.append(QVariantMap { { C::kMediaId, id }, { C::kMediaTitle, id } });
        }
        search->didEndWithDataPendingDataRequest(items, C::kPendingNextPage, C::kRequestSearch);
        // The answer arrives through the event loop, so the search is not yet the toolbar's when
        // the previous call returns. A failed assertion here leaves only this helper; the calling
        // test continues.
        ASSERT_TRUE(qvtest::waitUntil([&] { return toolbar->siteSearch()->searchAggregate() == search; }));
    }

    // A photo site search of `text` that got its first results.
    std::shared_ptr<QVCustomAggregate> searchWithResults(const QString& text)
    {
        select(siteSelection(kPhotos, QStringLiteral("Photos Site"), 1));
        typeAndReturn(text);
        // A fatal assertion can only stand in a function returning void, so this helper records
        // the failure and returns null. Its callers assert on the pointer before they use it.
        EXPECT_FALSE(searches.empty());
        if (searches.empty())
            return nullptr;
        std::shared_ptr<QVCustomAggregate> search = searches.back();
        answer(search, 5);
        return search;
    }

    // The photo site's listing, registered as its first results register it.
    std::shared_ptr<QVAggregate> addListing()
    {
        // The listing's key is the site id itself, the same value siteSelection() gives as
        // kAggrKey, so a selected site can be matched to its listing in the registry.
        auto listing = std::make_shared<qvtest::FakeSiteAggregate>();
        listing->initWithInfo({ { kAggrType, QVAggregate::kSiteListingAggregate }, { kAggrCategory, 1 },
            { kAggrName, QStringLiteral("Photos Site") }, { kAggrKey, kPhotos }, { C::kSiteId, kPhotos } });
        registry->addAggregate(listing);
        return listing;
    }

    std::vector<std::shared_ptr<QVCustomAggregate>> searches;
    std::unique_ptr<QWidget> window;
    QLineEdit* contentView = nullptr;
    QVToolBarHandlr* toolbar = nullptr;
};

// One selection and the look of the field it must lead to. withSite is separate from siteId so
// that a case can leave the kSiteId entry out of the selection, which is not the same as giving an
// empty one.
struct FieldCase {
    const char* name;
    int type;
    bool withSite;
    QString siteId;
    bool enabled;
    bool wholeText;
};

// Two things are decided by the selection: whether the field can be used at all, and whether it
// sends its text as a whole or while it is typed. Both kinds of site use whole text, even the one
// whose field is disabled.
TEST_F(ToolbarTest, TheFieldFollowsTheKindOfSelection)
{
    const std::vector<FieldCase> cases {
        { "a site that searches by title", 0, true, kPhotos, true, true },
        { "a site that cannot", 0, true, kVideos, false, true },
        { "a user collection", QVAggregate::kUserAggregate, false, {}, true, false },
        { "a smart folder", QVAggregate::kSmartAggregate, false, {}, true, false },
        { "the Trash", QVAggregate::kTrashAggregate, false, {}, false, false },
        { "the burn collection", QVAggregate::kBurnAggregate, false, {}, false, false },
        { "a slideshow", QVAggregate::kSlideShowAggregate, false, {}, false, false },
    };
    for (const FieldCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QString name = QString::fromLatin1(test.name);
        QVariantMap selection { { kAggrType, test.type }, { kAggrName, name }, { kAggrKey, name },
            { kAggrCategory, 1 } };
        if (test.withSite)
            selection.insert(C::kSiteId, test.siteId);
        // Without this text the later check for an empty field would pass even if the selection
        // never cleared it.
        field()->setText(QStringLiteral("left over"));
        select(selection);
        EXPECT_EQ(toolbar->aggregateInfo(), selection);
        EXPECT_EQ(field()->isEnabled(), test.enabled);
        EXPECT_EQ(field()->text(), QString());
        // A usable field shows the name of what it searches, such as "a smart folder"; a disabled
        // one, as for the Trash, shows the "Not_Available" text instead.
        EXPECT_EQ(field()->placeholderText(), test.enabled ? name : L("Not_Available"));
        EXPECT_EQ(field()->sendsWholeSearchString(), test.wholeText);
        EXPECT_FALSE(toolbar->siteSearch()->isSaveable());
        EXPECT_EQ(toolbar->siteSearch()->searchAggregate(), nullptr);
    }
}

// Follows one site search through its two steps. Return creates the request and the search
// collection at once, and only the first results make the search the toolbar's own and allow
// saving it.
TEST_F(ToolbarTest, ReturnOnASiteAsksTheRegistryForASearchOfAHundredResults)
{
    QSignalSpy started(toolbar->siteSearch(), &QVSiteSearch::searchStarted);
    QSignalSpy answered(toolbar->siteSearch(), &QVSiteSearch::searchAnswered);
    QSignalSpy filtered(toolbar, &QVToolBarHandlr::filterTextEdited);
    select(siteSelection(kPhotos, QStringLiteral("Photos Site"), 1));
    field()->setFocus();
    QTest::keyClicks(field(), QStringLiteral("red car"));
    EXPECT_EQ(registry->pendingRequest(), nullptr) << "typing alone asks nothing of a site";
    EXPECT_EQ(filtered.count(), 0);

    QTest::keyClick(field(), Qt::Key_Return);
    const QVAggregateRequest request = registry->pendingRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->value(kSearchTerm), QStringLiteral("red car"));
    EXPECT_EQ(request->value(kAggrName), QStringLiteral("red car"));
    EXPECT_EQ(request->value(C::kResultCountKey).toInt(), 100);
    EXPECT_EQ(request->value(C::kSiteId), kPhotos);
    EXPECT_EQ(request->value(kAggrType).toInt(), QVAggregate::kSiteSearchAggregate);
    EXPECT_EQ(request->value(kAggrCategory).toInt(), 1);
    // kSearchKey names a collection to search inside. A site search has none; the next test shows
    // the opposite case, with kSearchKey and no site id.
    EXPECT_FALSE(request->contains(kSearchKey));
    // The request carries the toolbar's site search as its delegate, which is how the registry's
    // answer finds its way back. The cast is needed because the delegate is held through another
    // type.
    EXPECT_EQ(
        dynamic_cast<QVSiteSearch*>(QVAggregateController::delegateOfRequest(*request).get()), toolbar->siteSearch());
    // searchStarted comes with Return and searchAnswered only with results, so at this point one
    // has fired and the other has not.
    ASSERT_EQ(started.count(), 1) << "the old results go first";
    EXPECT_EQ(answered.count(), 0);
    EXPECT_EQ(filtered.count(), 0);
    // The term is remembered as soon as Return is pressed, before it is known whether the site
    // finds anything.
    EXPECT_EQ(toolbar->getRecentSearchlist(), QStringList { QStringLiteral("red car") });

    // The first results: the site now carries the search, which may be saved.
    ASSERT_EQ(searches.size(), 1U);
    EXPECT_EQ(searches.front()->searchTerm(), QStringLiteral("red car"));
    // The collection already exists here, yet saving stays off: a search without results is not
    // the toolbar's current search.
    EXPECT_FALSE(toolbar->saveSearchButton()->isEnabled());
    // The recorder is made only now, so the counts below cover what the answer causes and not the
    // earlier selection or Return.
    qvtest::Notifications posted;
    answer(searches.front(), 4);
    EXPECT_EQ(started.count(), 1);
    ASSERT_EQ(answered.count(), 1);
    EXPECT_EQ(answered.at(0).at(0).value<std::shared_ptr<QVAggregate>>(), searches.front());
    ASSERT_EQ(posted.countOf(kSaveSearchAggUpdateNotification), 1);
    const QVariantMap update = posted.last(kSaveSearchAggUpdateNotification).userInfo;
    // This update ties the search to its site: the site id says which site, kAggrKey which search,
    // and kSearchUpdate whether the search is attached (true) or taken away (false, as when it is
    // cleared or saved).
    EXPECT_EQ(update.value(C::kSiteId), kPhotos);
    EXPECT_EQ(update.value(kAggrKey), searches.front()->aggregateKey());
    EXPECT_EQ(update.value(kSearchUpdate), true);
    EXPECT_TRUE(toolbar->siteSearch()->isSaveable());
    EXPECT_TRUE(toolbar->saveSearchButton()->isEnabled());
}

TEST_F(ToolbarTest, ReturnInACollectionSearchesInsideIt)
{
    // A search selection whose collection the registry does not hold, and that names no site.
    select({ { kAggrType, QVAggregate::kSiteSearchAggregate }, { kAggrKey, QStringLiteral("Aggregate77") },
        { kAggrName, QStringLiteral("old") }, { kAggrCategory, 0 } });
    typeAndReturn(QStringLiteral("dusk"));
    const QVAggregateRequest request = registry->pendingRequest();
    ASSERT_NE(request, nullptr);
    // The selected search names no site that could be asked, so the request changes its type to a
    // search inside a collection and passes the selected key as kSearchKey. The limit of 100
    // results is the same as for a site.
    EXPECT_EQ(request->value(kAggrType).toInt(), QVAggregate::kSearchInAggregate);
    EXPECT_EQ(request->value(kSearchKey), QStringLiteral("Aggregate77"));
    EXPECT_FALSE(request->contains(C::kSiteId));
    EXPECT_EQ(request->value(C::kResultCountKey).toInt(), 100);
}

// Runs the same edits on a user collection and on a saved site search. The saved search still
// carries a site id and a site search type, so the toolbar has to tell it from an unsaved one by
// its saved state.
TEST_F(ToolbarTest, TypingInACollectionFiltersAtEveryKeystroke)
{
    const QString user = make(QVAggregate::kUserAggregate, 1, QStringLiteral("Holiday"))->aggregateKey();
    const auto saved = searchWithResults(QStringLiteral("boats"));
    ASSERT_NE(saved, nullptr);
    toolbar->saveSearchResults();
    ASSERT_TRUE(saved->isSearchAggregateSaved());
    const QVariantMap savedSelection { { kAggrType, QVAggregate::kSiteSearchAggregate },
        { kAggrKey, saved->aggregateKey() }, { kAggrName, QStringLiteral("boats") }, { kAggrCategory, 1 },
        { C::kSiteId, kPhotos } };

    for (const QVariantMap& selection : { QVariantMap { { kAggrType, QVAggregate::kUserAggregate }, { kAggrKey, user },
                                              { kAggrName, QStringLiteral("Holiday") } },
             savedSelection }) {
        SCOPED_TRACE(selection.value(kAggrName).toString().toStdString());
        select(selection);
        // The search made above may have left a request pending, so the test compares with what
        // was there before typing rather than with null.
        const QVAggregateRequest before = registry->pendingRequest();
        QSignalSpy filtered(toolbar, &QVToolBarHandlr::filterTextEdited);
        field()->setFocus();
        QTest::keyClicks(field(), QStringLiteral("sea"));
        QTest::keyClick(field(), Qt::Key_Backspace);
        // Three letters and one Backspace make four edits: "s", "se", "sea" and "se" again. The
        // signal carries the complete text of the field, not the key that was pressed.
        ASSERT_EQ(filtered.count(), 4);
        EXPECT_EQ(filtered.at(0).at(0).toString(), QStringLiteral("s"));
        EXPECT_EQ(filtered.at(2).at(0).toString(), QStringLiteral("sea"));
        EXPECT_EQ(filtered.at(3).at(0).toString(), QStringLiteral("se"));
        // Text set by the program is no edit; the clear button shows everything again.
        field()->setText(QStringLiteral("set"));
        EXPECT_EQ(filtered.count(), 4);
        field()->clearAction()->trigger();
        ASSERT_EQ(filtered.count(), 5);
        EXPECT_EQ(filtered.at(4).at(0).toString(), QString());
        EXPECT_EQ(registry->pendingRequest(), before) << "no search is asked for";
    }
}

// Calls the text handler directly, so the mode of the field plays no part and only the collection
// on show decides whether filterTextEdited is sent.
TEST_F(ToolbarTest, TheLiveFilterLeavesASiteAndItsUnsavedSearchAlone)
{
    const auto search = searchWithResults(QStringLiteral("harbour"));
    ASSERT_NE(search, nullptr);
    QSignalSpy filtered(toolbar, &QVToolBarHandlr::filterTextEdited);
    std::shared_ptr<QVAggregate> shown = search;
    // The lambda reads the variable at each call, so assigning to shown is enough to change what
    // the toolbar believes is displayed.
    toolbar->setShownAggregateSource([&shown] { return shown; });
    toolbar->controlTextDidChange(QStringLiteral("x"));
    shown = addListing();
    toolbar->controlTextDidChange(QStringLiteral("y"));
    EXPECT_EQ(filtered.count(), 0);
    search->setSearchAggregateIsSaved(true);
    shown = search;
    toolbar->controlTextDidChange(QStringLiteral("z"));
    // Of the three texts only "z" counts: "x" met an unsaved search and "y" a site listing. The
    // same search that refused "x" accepts the filter once it is marked as saved.
    EXPECT_EQ(filtered.count(), 1);
}

// Both ways of emptying the field must end in the same state: the search is gone from the
// registry, the source list is told so, and saving is off.
TEST_F(ToolbarTest, ClearingASiteSearchDeletesTheUnsavedSearch)
{
    struct ClearCase {
        const char* name;
        std::function<void(QVSearchField*)> clear;
    };
    const std::vector<ClearCase> cases {
        { "the clear button", [](QVSearchField* field) { field->clearAction()->trigger(); } },
        { "Return on an empty field",
            [](QVSearchField* field) {
                // The field is emptied by keys first. In a site, deleting the text sends nothing
                // by itself; it is the Return that follows which gives up the search.
                field->setFocus();
                field->selectAll();
                QTest::keyClick(field, Qt::Key_Delete);
                QTest::keyClick(field, Qt::Key_Return);
            } },
    };
    for (const ClearCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new search is needed in each round, because the round before has deleted its own.
        const auto search = searchWithResults(QStringLiteral("sunset"));
        ASSERT_NE(search, nullptr);
        // The key is taken before clearing, since it is needed afterwards to show that the
        // registry no longer knows the search. The local pointer keeps the object itself alive.
        const QString key = search->aggregateKey();
        ASSERT_NE(registry->aggregateForKey(key), nullptr);
        QSignalSpy removed(toolbar->siteSearch(), &QVSiteSearch::searchDropped);
        qvtest::Notifications posted;

        test.clear(field());
        EXPECT_EQ(registry->aggregateForKey(key), nullptr);
        EXPECT_EQ(removed.count(), 1);
        ASSERT_EQ(posted.countOf(kSaveSearchAggUpdateNotification), 1);
        EXPECT_EQ(posted.last(kSaveSearchAggUpdateNotification).userInfo.value(kSearchUpdate), false);
        EXPECT_EQ(posted.last(kSaveSearchAggUpdateNotification).userInfo.value(kAggrKey), key);
        EXPECT_EQ(toolbar->siteSearch()->searchAggregate(), nullptr);
        EXPECT_FALSE(toolbar->siteSearch()->isSaveable());
        EXPECT_FALSE(toolbar->saveSearchButton()->isEnabled());
    }
}

// Return on an empty field has no search to delete here, so it drops whatever the registry was
// waiting for and brings the site's listing back.
TEST_F(ToolbarTest, ClearingWithoutASearchShowsTheSelectionAgain)
{
    const auto listing = addListing();
    select(siteSelection(kPhotos, QStringLiteral("Photos Site"), 1));
    // Leaves some request pending that has nothing to do with a search, so that its disappearance
    // below can only come from the Return.
    registry->requestForAggregateOfType(request(QVAggregate::kUserAggregate));
    ASSERT_NE(registry->pendingRequest(), nullptr);
    QSignalSpy shown(toolbar->siteSearch(), &QVSiteSearch::collectionShownAgain);
    qvtest::Notifications posted;

    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(registry->pendingRequest(), nullptr) << "the pending request is forgotten";
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).value<std::shared_ptr<QVAggregate>>(), listing);
    // The source list is told only when a site gains or loses a search; neither happened here.
    EXPECT_EQ(posted.countOf(kSaveSearchAggUpdateNotification), 0);
}

TEST_F(ToolbarTest, ReselectingASiteWithItsSearchShowsTheTermAsText)
{
    const auto search = searchWithResults(QStringLiteral("bike"));
    ASSERT_NE(search, nullptr);
    // Leaves the photo site first, so the term and the saveable state seen below must come from
    // selecting it again.
    select(siteSelection(kVideos, QStringLiteral("Videos Site"), 0));
    // What the source list posts for a site that carries its unsaved search.
    QVariantMap selection = siteSelection(kPhotos, QStringLiteral("Photos Site"), 1);
    // Inserting replaces the entry that held the site id. From here on kAggrKey names the search
    // while kSiteId still names the site.
    selection.insert(kAggrKey, search->aggregateKey());
    selection.insert(kSearchAggIsPresent, true);
    select(selection);
    EXPECT_EQ(field()->text(), QStringLiteral("bike"));
    EXPECT_TRUE(field()->isEnabled());
    EXPECT_TRUE(field()->sendsWholeSearchString());
    EXPECT_EQ(toolbar->siteSearch()->searchAggregate(), search);
    EXPECT_TRUE(toolbar->siteSearch()->isSaveable());
    // The term must look like typed text and not like the placeholder that shows the name of the
    // selection.
    EXPECT_EQ(field()->palette().color(QPalette::Text), QColor(Qt::black));
}

// Saving moves a search from its site to the saved ones. The site must be told to let go before
// the search is announced as created, and the search must already count as saved when that
// announcement is made.
TEST_F(ToolbarTest, SavingASearchHandsItToTheSearchResultsOnce)
{
    const auto search = searchWithResults(QStringLiteral("beach"));
    ASSERT_NE(search, nullptr);
    const int changes = registry->autoSaveCount();
    QSignalSpy removed(toolbar->siteSearch(), &QVSiteSearch::searchDropped);
    qvtest::Notifications posted;
    std::vector<QString> order;
    // An observer without a name or sender hears notifications of different names, so their order
    // to each other can be recorded. The saved flag is read at the moment of posting, which a
    // check after the click could not show.
    const auto token = NotificationCenter::defaultCenter().addObserver({}, {}, [&](const QVNotification& each) {
        if (each.name == kSaveSearchAggUpdateNotification)
            order.push_back(each.name
                + (each.userInfo.value(kSearchUpdate).toBool() ? QStringLiteral(" YES") : QStringLiteral(" NO")));
        else if (each.name == QString(kQVAggregateDidCreatedNotification))
            order.push_back(
                each.name + (search->isSearchAggregateSaved() ? QStringLiteral(" saved") : QStringLiteral(" unsaved")));
    });

    QTest::mouseClick(toolbar->saveSearchButton(), Qt::LeftButton);
    // The observer's lambda refers to local variables of this test, so it has to go before they
    // do.
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(order,
        (std::vector<QString> { kSaveSearchAggUpdateNotification + QStringLiteral(" NO"),
            QString(kQVAggregateDidCreatedNotification) + QStringLiteral(" saved") }));
    EXPECT_EQ(posted.last(QString(kQVAggregateDidCreatedNotification))
                  .userInfo.value(kScheduleAggregate)
                  .value<std::shared_ptr<QVAggregate>>(),
        search);
    EXPECT_TRUE(search->isSearchAggregateSaved());
    EXPECT_EQ(search->dataRequest(), nullptr) << "no more pages are fetched";
    // Exactly one automatic save is asked for, although saving changes the search and posts more
    // than one notification.
    EXPECT_EQ(registry->autoSaveCount(), changes + 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(toolbar->siteSearch()->searchAggregate(), nullptr);
    EXPECT_FALSE(toolbar->siteSearch()->isSaveable());
    EXPECT_FALSE(toolbar->saveSearchButton()->isEnabled());
    EXPECT_FALSE(toolbar->validateMenuItem(toolbar->searchSaveMenuItem()));

    // The toolbar has let go of the search, so a second save finds nothing and must not announce
    // the collection again.
    toolbar->saveSearchResults();
    EXPECT_EQ(posted.countOf(QString(kQVAggregateDidCreatedNotification)), 1) << "nothing left to save";
}

TEST_F(ToolbarTest, ALateAnswerForAnotherSiteIsNotTakenForTheSelectedSite)
{
    select(siteSelection(kPhotos, QStringLiteral("Photos Site"), 1));
    typeAndReturn(QStringLiteral("late"));
    ASSERT_EQ(searches.size(), 1U);
    select(siteSelection(kVideos, QStringLiteral("Videos Site"), 0));
    qvtest::Notifications posted;
    // Hands the photo site's search to the toolbar while the video site is selected. The answer is
    // called directly, so the outcome does not depend on when an event would arrive.
    toolbar->siteSearch()->aggregateDidCreate(searches.front());
    EXPECT_EQ(posted.countOf(kSaveSearchAggUpdateNotification), 0);
    EXPECT_EQ(toolbar->siteSearch()->searchAggregate(), nullptr);
}

// Twelve terms leave "term 12" down to "term 3". Repeating "term 5" moves it to the front instead
// of adding it twice, so the list is 5, 12, 11, 10, 9, 8, 7, 6, 4, 3: still ten entries.
TEST_F(ToolbarTest, RecentSearchesKeepTheNewestTenAndReachThePreferencesOnlyWhenWritten)
{
    select(siteSelection(kPhotos, QStringLiteral("Photos Site"), 1));
    for (int i = 1; i <= 12; ++i) {
        field()->setText(QStringLiteral("term %1").arg(i));
        QTest::keyClick(field(), Qt::Key_Return);
    }
    field()->setText(QStringLiteral("term 5"));
    QTest::keyClick(field(), Qt::Key_Return);
    QStringList expected { QStringLiteral("term 5") };
    for (int i = 12; i >= 3; --i) {
        if (i != 5)
            expected.append(QStringLiteral("term %1").arg(i));
    }
    EXPECT_EQ(toolbar->getRecentSearchlist(), expected);
    EXPECT_FALSE(UserDefaults::standardUserDefaults().value(kRecentSearchResults).isValid());

    toolbar->writeRecentSearchInToUserDefaults();
    EXPECT_EQ(UserDefaults::standardUserDefaults().value(kRecentSearchResults).toStringList(), expected);
    // A second handler without registry or window stands for the next start of the program: all it
    // can know is what was written to the preferences.
    QVToolBarHandlr nextRun;
    EXPECT_EQ(nextRun.getRecentSearchlist(), expected);

    // A recent search chosen from the field's menu searches again.
    const std::size_t before = searches.size();
    QMenu* menu = field()->recentSearchMenu();
    // The menu is never opened in the test, so the signal that fills it with the recent terms is
    // sent by hand.
    Q_EMIT menu->aboutToShow();
    QAction* chosen = nullptr;
    for (QAction* item : menu->actions()) {
        if (item->text() == QStringLiteral("term 9"))
            chosen = item;
    }
    ASSERT_NE(chosen, nullptr);
    chosen->trigger();
    // Choosing a term runs the search at once, without Return, and moves the term to the front of
    // the list like a typed one.
    EXPECT_EQ(searches.size(), before + 1);
    EXPECT_EQ(searches.back()->searchTerm(), QStringLiteral("term 9"));
    EXPECT_EQ(toolbar->getRecentSearchlist().first(), QStringLiteral("term 9"));
}

TEST_F(ToolbarTest, TheViewTypeSwitchAndTheViewMenuAgree)
{
    QSignalSpy chosen(toolbar, &QVToolBarHandlr::viewTypeChosen);
    EXPECT_EQ(toolbar->typeOfView(), QVViewType::kThumbnailView);
    EXPECT_TRUE(toolbar->menuItemForType(QVViewType::kThumbnailView)->isChecked());

    // A click on the switch's first segment.
    QVSegmentedControl* control = toolbar->segmentedControl();
    // Four pixels past the segment's left edge at half the height lies inside the first segment,
    // whatever width the control got from the layout.
    const int segment = QVSegmentedControl::segmentOriginX(0, control->width()) + 4;
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(segment, control->height() / 2));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), QVViewType::kListView);
    EXPECT_TRUE(toolbar->menuItemForType(QVViewType::kListView)->isChecked());
    EXPECT_FALSE(toolbar->menuItemForType(QVViewType::kThumbnailView)->isChecked());

    // The View menu's cover-flow item.
    toolbar->menuItemForType(QVViewType::kListAndCoverFlowView)->trigger();
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toInt(), QVViewType::kListAndCoverFlowView);
    // Segment numbers and view types are the same numbers, so a type can be compared with the
    // selected segment directly.
    EXPECT_EQ(control->selectedSegment(), QVViewType::kListAndCoverFlowView);
    toolbar->changeTheType(QVViewType::kListAndCoverFlowView);
    EXPECT_EQ(chosen.count(), 2) << "the same type asks no redraw";

    // A collection's saved type comes back without a redraw.
    toolbar->changeTheSegmentControlTo(QVViewType::kListAndThumbnailView);
    // changeTheSegmentControlTo() moves the switch and the check mark but sends no viewTypeChosen,
    // unlike a click or a menu item. The count therefore stays at 2.
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(control->selectedSegment(), QVViewType::kListAndThumbnailView);
    EXPECT_TRUE(toolbar->menuItemForType(QVViewType::kListAndThumbnailView)->isChecked());

    // Goes back to thumbnails and locks the list segments until disableOrEnableControls(true)
    // opens them again, together with the menu items.
    toolbar->selectThePhotoTag();
    EXPECT_EQ(toolbar->typeOfView(), QVViewType::kThumbnailView);
    EXPECT_TRUE(control->areListSegmentsDisabled());
    toolbar->disableOrEnableControls(true);
    EXPECT_FALSE(control->areListSegmentsDisabled());
    EXPECT_TRUE(toolbar->menuItemForType(QVViewType::kListView)->isEnabled());
}

TEST_F(ToolbarTest, TheViewMenuIsValidatedByTheSwitchAndTheActiveWindow)
{
    QMenu* menu = toolbar->viewMenu();
    // Plays one opening of the menu: aboutToShow brings the items up to date, the enabled ones are
    // noted by object name, and aboutToHide ends the visit so that later calls start from a closed
    // menu.
    const auto enabled = [&] {
        QStringList names;
        Q_EMIT menu->aboutToShow();
        for (QAction* item : menu->actions()) {
            if (item->isEnabled() && !item->isSeparator())
                names.append(item->objectName());
        }
        Q_EMIT menu->aboutToHide();
        return names;
    };
    const QStringList viewTypes { QStringLiteral("As_List_Menu_Title"),
        QStringLiteral("As_List_And_Thumbnails_Menu_Title"), QStringLiteral("As_Thumbnails_Menu_Title"),
        QStringLiteral("As_Cover_Flow_Menu_Title") };
    EXPECT_EQ(enabled(), viewTypes);

    toolbar->disableOrEnableSegmentControls(false);
    EXPECT_EQ(enabled(), QStringList {});
    // A disabled switch also takes the check marks away; enabling it puts the mark back on the
    // current type.
    for (int type = 0; type < 4; ++type)
        EXPECT_FALSE(toolbar->menuItemForType(type)->isChecked());
    // Out of the menu the item is checked again when it fires.
    QSignalSpy chosen(toolbar, &QVToolBarHandlr::viewTypeChosen);
    toolbar->menuItemForType(QVViewType::kListView)->trigger();
    EXPECT_EQ(chosen.count(), 0);

    toolbar->disableOrEnableSegmentControls(true);
    EXPECT_TRUE(toolbar->menuItemForType(toolbar->typeOfView())->isChecked());
    auto search = searchWithResults(QStringLiteral("train"));
    ASSERT_NE(search, nullptr);
    // The save item joins the four view types only while there is an unsaved search with results.
    EXPECT_EQ(enabled(), viewTypes + QStringList { QStringLiteral("Save_Search_Results_Menu_Title") });

    // Another window in front: nothing.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(enabled(), QStringList {});
}

// The same notification has two outcomes. With a user collection the field is enabled and takes
// the focus; with the Trash it is disabled, and the focus goes on to the item view.
TEST_F(ToolbarTest, TabOutOfTheSourceListGoesToTheFieldOrPastIt)
{
    select({ { kAggrType, QVAggregate::kUserAggregate }, { kAggrKey, QStringLiteral("k") },
        { kAggrName, QStringLiteral("n") } });
    contentView->setFocus();
    NotificationCenter::defaultCenter().post(kResponderWillChangeNotification);
    ASSERT_TRUE(qvtest::waitUntil([&] { return field()->hasFocus(); }));
    QTest::keyClick(field(), Qt::Key_Tab);
    EXPECT_TRUE(qvtest::waitUntil([&] { return contentView->hasFocus(); })) << "the item view follows the field";

    select({ { kAggrType, QVAggregate::kTrashAggregate }, { kAggrKey, QStringLiteral("t") },
        { kAggrName, QStringLiteral("Trash") } });
    // The focus must first sit somewhere else, or finding it in the item view afterwards would
    // prove nothing. The window owns this extra line edit.
    auto* sourceList = new QLineEdit(window.get());
    sourceList->show();
    sourceList->setFocus();
    ASSERT_TRUE(qvtest::waitUntil([&] { return sourceList->hasFocus(); }));
    NotificationCenter::defaultCenter().post(kResponderWillChangeNotification);
    EXPECT_TRUE(qvtest::waitUntil([&] { return contentView->hasFocus(); }));
}

TEST_F(ToolbarTest, TypingWhileAListIsShownKeepsItsColumnsOncePerEdit)
{
    select({ { kAggrType, QVAggregate::kUserAggregate }, { kAggrKey, QStringLiteral("k") },
        { kAggrName, QStringLiteral("n") } });
    QSignalSpy began(toolbar, &QVToolBarHandlr::searchEditingBegan);
    field()->setFocus();
    QTest::keyClicks(field(), QStringLiteral("ab"));
    EXPECT_EQ(began.count(), 0) << "thumbnails have no columns";

    toolbar->changeTheSegmentControlTo(QVViewType::kListView);
    // Moving the focus away and back ends one edit and begins another. The two letters typed then
    // belong to a single edit, so the signal comes once and not once per key.
    contentView->setFocus();
    field()->setFocus();
    QTest::keyClicks(field(), QStringLiteral("cd"));
    EXPECT_EQ(began.count(), 1);
}

TEST_F(ToolbarTest, TheToolbarDraws)
{
    select(siteSelection(kPhotos, QStringLiteral("Photos Site"), 1));
    const QImage image = window->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // With this variable set to a path, the picture is also written there for a person to look at.
    // Without it the test only checks that the window can be drawn.
    if (const QByteArray out = qgetenv("QUORVEL_TOOLBAR_PNG"); !out.isEmpty())
        image.save(QString::fromLocal8Bit(out));
}

} // namespace
