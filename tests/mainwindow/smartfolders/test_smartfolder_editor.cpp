// The smart-folder sheet: its check and the alert keys of each refusal, a new folder's first rows, switching
// sites, and the rules it hands back on OK (and not on Cancel), new or edited.

#include "SmartFolderTestKit.h"

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "mainwindow/SmartFolders/QVActionController.h"
#include "mainwindow/SmartFolders/QVCriterionController.h"
#include "mainwindow/SmartFolders/QVLevelIndicator.h"
#include "mainwindow/SmartFolders/QVSmartFolderEditor.h"
#include "platform/Localization.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace C = QVContract;
namespace R = QVSmartFolderRules;
using namespace smarttest;

// Tests the smart-folder sheet at two levels: its static check against a table of rule sets, and
// the open sheet through its pop-ups, fields and buttons. Small builders make the same
// dictionaries the rows give back, so whole lists can be compared at once. In the fixture, open()
// starts a sheet with a fixed clock, a recording presenter and a list of sites; OK or Cancel then
// ends it through a callback that stores the outcome. Choosing another site while the sheet is
// open rebuilds what the rows offer, so rows are looked up afresh after such a step.
QVariantMap criterion(int kind, const QVariant& value, int option = R::kTextOption)
{
    return { { R::kFilterKey, kind }, { R::kOptionKey, option }, { R::kValueKey, value } };
}

// The option is spelled out even for a single download, because a row's dictionary carries it and
// maps are equal only when their keys are too.
QVariantMap later(const QDateTime& time, int option = R::kDownloadOnce)
{
    return { { R::kActionKey, R::kActionDownloadLater }, { R::kDownloadOptionKey, option },
        { R::kDownloadTime, time } };
}

// A download at once stores its ID alone, with neither an option nor a time.
const QVariantMap kNow { { R::kActionKey, R::kActionDownloadNow } };

// The check takes the rules, the site type and the present moment as arguments, so each case runs
// without a sheet. It reports the first fault it meets, or nothing.
TEST(SmartFolderCheckTest, EachRefusalHasItsAlert)
{
    const QDateTime now = fixedNow();
    const QString name = QStringLiteral("Sunsets");
    struct Case {
        const char* what;
        QVariantMap rules;
        // 1 is a photo site and 0 a video site. The type decides which alert an empty title gets.
        int siteType;
        std::optional<QVRuleAlert> alert;
    };
    // Title and message keys are compared letter for letter, "AUTOR" included, so a respelling
    // here has to match the editor and the texts.
    const QVRuleAlert noName { QStringLiteral("ERROR_NO_FOLDER_NAME"), QStringLiteral("MSG_NO_FOLDER_NAME") };
    const QVRuleAlert noPhoto { QStringLiteral("ERROR_NO_PHOTO_NAME"), QStringLiteral("MSG_NO_PHOTO_NAME") };
    const QVRuleAlert noVideo { QStringLiteral("ERROR_NO_VIDEO_NAME"), QStringLiteral("MSG_NO_VIDEO_NAME") };
    const QVRuleAlert noAuthor { QStringLiteral("ERROR_NO_AUTOR_NAME"), QStringLiteral("MSG_NO_AUTOR_NAME") };
    const QVRuleAlert earlier { QStringLiteral("ERROR_EARLIER_DOWNLOAD_DATE"),
        QStringLiteral("MSG_EARLIER_DOWNLOAD_DATE") };
    const QVariantList emptyTitle { criterion(R::kFilterTitle, QString()) };
    // The cases pin the order of the check: the folder name, then the criteria from the top, then
    // the actions. With a rating, an empty author and an empty title in that order, the rating
    // passes and the author is reported before the title is reached. A missing list of criteria or
    // actions is no fault, but a missing name is the same as an empty one.
    const std::vector<Case> cases {
        { "sound rules",
            { { R::kSmartFolderName, name }, { R::kFilters, QVariantList { criterion(0, name) } },
                { R::kActions, QVariantList { kNow } } },
            1, std::nullopt },
        { "no name at all", { { R::kFilters, emptyTitle } }, 1, noName },
        { "an empty name before an empty title", { { R::kSmartFolderName, QString() }, { R::kFilters, emptyTitle } }, 1,
            noName },
        { "a name of spaces passes", { { R::kSmartFolderName, QStringLiteral("  ") } }, 1, std::nullopt },
        { "empty title on a photo site", { { R::kSmartFolderName, name }, { R::kFilters, emptyTitle } }, 1, noPhoto },
        { "empty title on a video site", { { R::kSmartFolderName, name }, { R::kFilters, emptyTitle } }, 0, noVideo },
        { "title without a value",
            { { R::kSmartFolderName, name }, { R::kFilters, QVariantList { QVariantMap { { R::kFilterKey, 0 } } } } },
            0, noVideo },
        { "empty author",
            { { R::kSmartFolderName, name }, { R::kFilters, QVariantList { criterion(R::kFilterAuthor, QString()) } } },
            1, noAuthor },
        { "the top faulty criterion is reported",
            { { R::kSmartFolderName, name },
                { R::kFilters,
                    QVariantList { criterion(R::kFilterRating, 0.0, 0), criterion(R::kFilterAuthor, QString()),
                        criterion(R::kFilterTitle, QString()) } } },
            1, noAuthor },
        { "a rating of nothing passes",
            { { R::kSmartFolderName, name }, { R::kFilters, QVariantList { criterion(R::kFilterRating, 0.0, 0) } } }, 1,
            std::nullopt },
        { "a later download a minute ago",
            { { R::kSmartFolderName, name }, { R::kActions, QVariantList { kNow, later(now.addSecs(-60)) } } }, 1,
            earlier },
        { "a later download a minute ahead",
            { { R::kSmartFolderName, name }, { R::kActions, QVariantList { later(now.addSecs(60)) } } }, 1,
            std::nullopt },
        { "criteria are checked before actions",
            { { R::kSmartFolderName, name }, { R::kFilters, emptyTitle },
                { R::kActions, QVariantList { later(now.addSecs(-60)) } } },
            0, noVideo },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QVRuleAlert> alert = QVSmartFolderEditor::validateRules(c.rules, c.siteType, now);
        // Both sides must agree on whether there is an alert before either is read: c.alert is
        // dereferenced below.
        ASSERT_EQ(alert.has_value(), c.alert.has_value());
        if (alert) {
            EXPECT_EQ(alert->titleKey, c.alert->titleKey);
            EXPECT_EQ(alert->messageKey, c.alert->messageKey);
        }
    }
}

// Holds the window, the recorder and the outcome of one sheet. The window is declared first and so
// is destroyed last, after the members the callback writes to.
class SmartFolderEditorTest : public ::testing::Test {
protected:
    // The sites go in as the caller orders them. The pop-up leaves out those without criteria, so
    // its indexes can differ from those of this list.
    QVSmartFolderEditor* open(const std::optional<QVariantMap>& rules, const QVariantList& sites)
    {
        QVSmartFolderEditor* editor = QVSmartFolderEditor::editor(mWindow.get());
        editor->setAlertPresenter(mAlerts);
        editor->setClock([] { return fixedNow(); });
        editor->editWithRules(
            rules, sites, [this](QVSmartFolderEditor* sheet, int code, const std::optional<QVariantMap>& result) {
                ++mEnds;
                // Kept to compare the address handed to the callback with the sheet that was
                // opened.
                mEditorAtEnd = sheet;
                mCode = code;
                mResult = result;
            });
        mEditor = editor;
        return editor;
    }

    void clickOk() { QTest::mouseClick(mEditor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton); }

    // The cast gives null for a row of another kind, and at() needs an index in range, so callers
    // must know which rows are there.
    static QVCriterionController* criterionRow(QVSmartFolderEditor* editor, int index)
    {
        return dynamic_cast<QVCriterionController*>(editor->criteriaEditor()->ruleControllers().at(index));
    }
    static QVActionController* actionRow(QVSmartFolderEditor* editor, int index)
    {
        return dynamic_cast<QVActionController*>(editor->actionEditor()->ruleControllers().at(index));
    }

    std::unique_ptr<QWidget> mWindow = makeMainWindow();
    std::shared_ptr<RecordingAlertPresenter> mAlerts = std::make_shared<RecordingAlertPresenter>();
    // Becomes null when the ended sheet deletes itself, which is what waitGone() watches for.
    QPointer<QVSmartFolderEditor> mEditor;
    int mEnds = 0;
    QVSmartFolderEditor* mEditorAtEnd = nullptr;
    // Starts at a value that neither button gives, so a missing callback shows up.
    int mCode = -1;
    std::optional<QVariantMap> mResult;
};

TEST_F(SmartFolderEditorTest, ANewFolderOffersOnlySitesWithCriteriaAndStartsWithOneRowEach)
{
    const QVariantMap none = site(QStringLiteral("Blank"), 1, false, false, false);
    // The site without criteria stands first on purpose: leaving it out moves "Starlit" to index
    // 0, where it is also the site chosen at the start.
    QVSmartFolderEditor* editor = open(std::nullopt, { none, ratingOnlySite(), photoSite() });
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->isModal());
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    ASSERT_EQ(editor->siteNamesPopup()->count(), 2) << "a site without any criterion is not offered";
    EXPECT_EQ(editor->siteNamesPopup()->itemText(0), QStringLiteral("Starlit"));
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Untitled"));

    ASSERT_EQ(editor->criteriaEditor()->ruleControllers().size(), 1);
    // This site has no title criterion, so the first row must take rating, the first ID on offer,
    // and not ID 0.
    const RuleControllerInterface* rating = editor->criteriaEditor()->ruleControllers().first();
    EXPECT_EQ(rating->currentRuleID(), R::kFilterRating);
    EXPECT_EQ(popupTitles(rating), QStringList { QStringLiteral("Rating") });
    EXPECT_FALSE(rating->addButton()->isEnabled()) << "no criterion ID is left";
    // A lone row cannot be removed, whatever its kind.
    EXPECT_FALSE(rating->removeButton()->isEnabled());

    ASSERT_EQ(editor->actionEditor()->ruleControllers().size(), 1);
    const RuleControllerInterface* action = editor->actionEditor()->ruleControllers().first();
    EXPECT_EQ(action->currentRuleID(), R::kActionDownloadNow);
    EXPECT_EQ(popupTitles(action),
        (QStringList {
            QStringLiteral("Download Now"), QStringLiteral("Download Later"), QStringLiteral("Create Slideshow") }))
        << "a photo site offers the slideshow";
    // One of three actions is in use, so two IDs are left to add.
    EXPECT_TRUE(action->addButton()->isEnabled());
    // The wording of this entry depends on the kind of site; the next test sees it change to the
    // video text.
    EXPECT_EQ(editor->transferOptionPopup()->itemText(1), Localization::string(QStringLiteral("Transfer_Photo_Title")));
}

TEST_F(SmartFolderEditorTest, SwitchingToAVideoSiteKeepsWhatItOffers)
{
    // The photo site comes first and offers every criterion, so the sheet can be filled with more
    // than the video site supports.
    QVSmartFolderEditor* editor = open(std::nullopt, { photoSite(), videoSite() });
    editor->nameField()->setText(QStringLiteral("Harbours"));
    QTest::keyClicks(criterionRow(editor, 0)->nameField(), QStringLiteral("harbour"));
    // addRule() takes the lowest free ID. After the title that is author, and the next call gives
    // rating.
    editor->criteriaEditor()->addRule(); // author
    QTest::keyClicks(criterionRow(editor, 1)->authorField(), QStringLiteral("Ann"));
    editor->criteriaEditor()->addRule(); // rating
    criterionRow(editor, 2)->ratingIndicator()->setValue(3);
    editor->actionEditor()->addRule(); // "Download Later"
    actionRow(editor, 1)->downloadTimeField()->setDateTime(fixedNow().addDays(1));
    // Taken before the switch, so the later comparison shows that the action rows came through
    // unchanged, the chosen time included.
    const QVariantList actions = editor->actionEditor()->rulesInfo();

    // Changing the index sets off the switch just as a choice by the user would.
    editor->siteNamesPopup()->setCurrentIndex(1);
    EXPECT_EQ(editor->selectedSiteIndex(), 1);
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Harbours"));
    EXPECT_EQ(editor->criteriaEditor()->rulesInfo(),
        (QVariantList { criterion(R::kFilterTitle, QStringLiteral("harbour")),
            criterion(R::kFilterAuthor, QStringLiteral("Ann")) }))
        << "the rating goes: the video site does not offer it";
    // Title and author are both in use and rating is not on offer, so the first pop-up has one
    // entry left. Its title now speaks of videos.
    EXPECT_EQ(
        popupTitles(editor->criteriaEditor()->ruleControllers().first()), QStringList { QStringLiteral("Video Name") });
    EXPECT_EQ(editor->actionEditor()->rulesInfo(), actions);
    EXPECT_EQ(editor->transferOptionPopup()->itemText(1), Localization::string(QStringLiteral("Transfer_Video_Title")));
    // Neither row used the slideshow, so the photo site had it free; the switch must take it out
    // of every pop-up.
    for (const RuleControllerInterface* row : editor->actionEditor()->ruleControllers())
        EXPECT_FALSE(popupIDs(row).contains(R::kActionCreateSlideshow)) << "no slideshows of videos";
}

TEST_F(SmartFolderEditorTest, ASiteOfferingNoneOfTheCriteriaGivesOneFreshRowAndKeepsTheActions)
{
    // The two sites share no criterion: one offers title and author, the other rating alone.
    QVSmartFolderEditor* editor = open(std::nullopt, { videoSite(), ratingOnlySite() });
    QTest::keyClicks(criterionRow(editor, 0)->nameField(), QStringLiteral("clip"));
    editor->actionEditor()->addRule();
    const QVariantList actions = editor->actionEditor()->rulesInfo();
    editor->siteNamesPopup()->setCurrentIndex(1);
    // Dropping the title row would leave the list empty, so the sheet puts in a new row with the
    // first criterion the site offers.
    ASSERT_EQ(editor->criteriaEditor()->ruleControllers().size(), 1);
    EXPECT_EQ(editor->criteriaEditor()->ruleControllers().first()->currentRuleID(), R::kFilterRating);
    EXPECT_EQ(editor->actionEditor()->rulesInfo(), actions);
}

TEST_F(SmartFolderEditorTest, OkHandsBackTheRulesOfTheSheet)
{
    QVSmartFolderEditor* editor = open(std::nullopt, { videoSite(), photoSite() });
    // The site is changed before anything is typed, and the rows are fetched after it, since the
    // switch may replace them.
    editor->siteNamesPopup()->setCurrentIndex(1);
    // A new folder starts as "Untitled", and typed keys would be added to that name if it stayed.
    editor->nameField()->clear();
    QTest::keyClicks(editor->nameField(), QStringLiteral("Sunsets"));
    QTest::keyClicks(criterionRow(editor, 0)->nameField(), QStringLiteral("sunset"));
    editor->criteriaSelectionPopup()->setCurrentIndex(1);
    editor->transferOptionPopup()->setCurrentIndex(1);
    // The "+" puts a second row below "Download Now" with the next free ID, the later download,
    // which is why row 1 has a time field.
    QTest::mouseClick(editor->actionEditor()->ruleControllers().first()->addButton(), Qt::LeftButton);
    const QDateTime when = fixedNow().addDays(2).addSecs(12);
    // The option constant serves as the pop-up's index, so the entries must stay in the order of
    // the constants.
    actionRow(editor, 1)->downloadLaterOptionPopup()->setCurrentIndex(R::kDownloadWeekly);
    actionRow(editor, 1)->downloadTimeField()->setDateTime(when);
    grabPicture(editor, QStringLiteral("smart-folder-editor"));

    clickOk();
    EXPECT_TRUE(mAlerts->alerts.isEmpty());
    ASSERT_EQ(mEnds, 1);
    EXPECT_EQ(mEditorAtEnd, editor);
    EXPECT_EQ(mCode, 1);
    ASSERT_TRUE(mResult.has_value());
    // The site's ID comes back under R::kSiteKey, though the site list holds it under C::kSiteId.
    // Criteria and actions are in row order, and the rest are the pop-up indexes chosen above.
    const QVariantMap expected { { R::kSiteKey, photoSite().value(C::kSiteId) },
        { R::kSmartFolderName, QStringLiteral("Sunsets") }, { R::kFilterSelectionKey, 1 },
        { R::kFilters, QVariantList { criterion(R::kFilterTitle, QStringLiteral("sunset")) } },
        { R::kActions, QVariantList { kNow, later(when, R::kDownloadWeekly) } }, { R::kTransferOptionKey, 1 } };
    EXPECT_EQ(*mResult, expected) << "the seconds stay: the handler drops them";
    // The sheet removes itself once the callback has run; nobody else deletes it.
    EXPECT_TRUE(waitGone(mEditor));
}

TEST_F(SmartFolderEditorTest, WithoutAPresenterOfItsOwnARefusalGoesToTheProgramsAlerts)
{
    auto programAlerts = std::make_shared<RecordingAlertPresenter>();
    // This presenter is shared by the whole program, so it has to be put back before the test can
    // end.
    AlertPresenter::setShared(programAlerts);
    QVSmartFolderEditor* editor = open(std::nullopt, { videoSite() });
    // open() gave the sheet the fixture's recorder. Taking it away while the sheet is open shows
    // that the presenter is chosen when an alert is due.
    editor->setAlertPresenter(nullptr);
    editor->nameField()->clear();
    QTest::keyClicks(criterionRow(editor, 0)->nameField(), QStringLiteral("clip"));
    clickOk();
    // Put back before the first ASSERT, since a failed one leaves the test at once and later tests
    // would find this recorder still set.
    AlertPresenter::setShared(nullptr);
    ASSERT_EQ(programAlerts->alerts.size(), 1);
    EXPECT_EQ(programAlerts->alerts.first(),
        alertOf(QStringLiteral("ERROR_NO_FOLDER_NAME"), QStringLiteral("MSG_NO_FOLDER_NAME")));
    // The recorder the sheet had before must not get a copy of the alert.
    EXPECT_TRUE(mAlerts->alerts.isEmpty());
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(SmartFolderEditorTest, ARefusalKeepsTheSheetOpenWithWhatWasTyped)
{
    QVSmartFolderEditor* editor = open(std::nullopt, { videoSite() });
    // Only the name is at fault here: the title gets a text, and the single action is a download
    // at once.
    editor->nameField()->clear();
    QTest::keyClicks(criterionRow(editor, 0)->nameField(), QStringLiteral("clip"));
    clickOk();
    ASSERT_EQ(mAlerts->alerts.size(), 1);
    EXPECT_EQ(
        mAlerts->alerts.first(), alertOf(QStringLiteral("ERROR_NO_FOLDER_NAME"), QStringLiteral("MSG_NO_FOLDER_NAME")));
    EXPECT_EQ(mEnds, 0);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(criterionRow(editor, 0)->nameField()->text(), QStringLiteral("clip"));

    // The same sheet goes on after the refusal. With the name filled in, the check gets past it
    // and reaches the time of the new action.
    QTest::keyClicks(editor->nameField(), QStringLiteral("Clips"));
    editor->actionEditor()->addRule();
    actionRow(editor, 1)->downloadTimeField()->setDateTime(fixedNow().addSecs(-60));
    clickOk();
    // The recorder keeps the earlier alert, so the second refusal makes two and is read from the
    // end.
    ASSERT_EQ(mAlerts->alerts.size(), 2);
    EXPECT_EQ(mAlerts->alerts.last(),
        alertOf(QStringLiteral("ERROR_EARLIER_DOWNLOAD_DATE"), QStringLiteral("MSG_EARLIER_DOWNLOAD_DATE")));
    EXPECT_EQ(mEnds, 0);
}

TEST_F(SmartFolderEditorTest, CancelHandsBackNothing)
{
    QVSmartFolderEditor* editor = open(std::nullopt, { videoSite() });
    // With "Untitled" and this text the rules would pass the check, so what keeps them back is
    // Cancel and not a fault.
    QTest::keyClicks(criterionRow(editor, 0)->nameField(), QStringLiteral("clip"));
    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    ASSERT_EQ(mEnds, 1);
    EXPECT_EQ(mCode, 0);
    EXPECT_FALSE(mResult.has_value());
    EXPECT_TRUE(mAlerts->alerts.isEmpty());
    EXPECT_TRUE(waitGone(mEditor));
}

TEST_F(SmartFolderEditorTest, EditingShowsTheStoredRulesAndOkGivesThemBack)
{
    const QDateTime when = fixedNow().addDays(3);
    // Author, rating, title is not the order of the IDs, so a sheet that sorted its rows would not
    // give this list back.
    const QVariantList filters { criterion(R::kFilterAuthor, QStringLiteral("Ann")),
        criterion(R::kFilterRating, 4.0, R::kRatingHigher), criterion(R::kFilterTitle, QStringLiteral("pier")) };
    const QVariantList actions { later(when, R::kDownloadMonthly), QVariantMap { { R::kActionKey, 2 } } };
    // Stored as a folder keeps it, with the site under C::kSiteId and a further name entry that is
    // no part of the rules.
    const QVariantMap stored { { R::kSmartFolderName, QStringLiteral("Piers") },
        { C::kSiteId, photoSite().value(C::kSiteId) }, { R::kFilterSelectionKey, 1 }, { R::kFilters, filters },
        { R::kActions, actions }, { R::kTransferOptionKey, 1 },
        { QStringLiteral("aggr_name"), QStringLiteral("Piers") } };
    QVSmartFolderEditor* editor = open(stored, { videoSite(), photoSite() });
    // The site is found by its ID: the photo site is second here, while a new folder would start
    // with the first.
    EXPECT_EQ(editor->siteNamesPopup()->currentIndex(), 1);
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Piers"));
    EXPECT_EQ(editor->criteriaEditor()->rulesInfo(), filters);
    EXPECT_EQ(editor->actionEditor()->rulesInfo(), actions);
    for (const RuleControllerInterface* row : editor->criteriaEditor()->ruleControllers())
        EXPECT_FALSE(row->addButton()->isEnabled()) << "all three criteria are in use";
    // Actions 1 and 2 are in use and 0 is free, so the first row offers {0, 1} and the last {0,
    // 2}.
    EXPECT_EQ(popupIDs(editor->actionEditor()->ruleControllers().first()), (QList<int> { 0, 1 }));
    EXPECT_EQ(popupIDs(editor->actionEditor()->ruleControllers().last()), (QList<int> { 0, 2 }));
    grabPicture(editor, QStringLiteral("smart-folder-editor-edit"));

    clickOk();
    // Nothing was changed in the sheet, so OK must give back the stored values, now with the site
    // under R::kSiteKey.
    ASSERT_EQ(mCode, 1);
    ASSERT_TRUE(mResult.has_value());
    EXPECT_EQ(mResult->value(R::kSiteKey), photoSite().value(C::kSiteId));
    EXPECT_EQ(mResult->value(R::kSmartFolderName), QStringLiteral("Piers"));
    EXPECT_EQ(mResult->value(R::kFilterSelectionKey), 1);
    EXPECT_EQ(mResult->value(R::kFilters), filters);
    EXPECT_EQ(mResult->value(R::kActions), actions);
    EXPECT_EQ(mResult->value(R::kTransferOptionKey), 1);
    // Six keys are site, name, criteria choice, criteria, actions and transfer option. The extra
    // stored entries must not travel along.
    EXPECT_EQ(mResult->size(), 6);
}

TEST_F(SmartFolderEditorTest, EditingDropsCriteriaTheSiteNoLongerOffers)
{
    // The only stored criterion is a rating, which the video site does not offer, so opening the
    // sheet has no criterion row to show.
    const QVariantMap stored { { R::kSmartFolderName, QStringLiteral("Clips") },
        { C::kSiteId, videoSite().value(C::kSiteId) },
        { R::kFilters, QVariantList { criterion(R::kFilterRating, 2.0, 0) } }, { R::kActions, QVariantList { kNow } } };
    QVSmartFolderEditor* editor = open(stored, { videoSite() });
    ASSERT_EQ(editor->criteriaEditor()->ruleControllers().size(), 1) << "a row to start from is always there";
    // The fresh row takes title, the first criterion the site offers, and nothing of the dropped
    // rating.
    EXPECT_EQ(editor->criteriaEditor()->ruleControllers().first()->currentRuleID(), R::kFilterTitle);
}

} // namespace
