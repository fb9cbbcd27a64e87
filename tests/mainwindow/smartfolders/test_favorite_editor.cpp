// The favourites sheet: "Download Now" and "Download Later" rows only, a past time refused, and the actions it
// hands back.

#include "SmartFolderTestKit.h"

#include "core/contract/QVSmartFolderRules.h"
#include "mainwindow/SmartFolders/QVActionController.h"
#include "mainwindow/SmartFolders/QVFavoriteFolderEditor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace R = QVSmartFolderRules;
using namespace smarttest;

// Puts the sheet on a shown window, works it through its own buttons and fields, and watches three
// outcomes: the rows on show, the recorded alerts and the end callback. open() fixes the clock and
// the presenter, then starts editing; a click on OK or Cancel may lead to the callback, which
// stores the code and the rules for the test to read. The sheet deletes itself after it ends, so
// the fixture holds it through a QPointer. The last test needs no sheet: it calls the static check
// with a time of its own.
class FavoriteEditorTest : public ::testing::Test {
protected:
    // Presenter and clock are set before editWithRules, so the sheet has the recorder and the
    // fixed moment from the start. std::nullopt stands for a first schedule, a map for one being
    // edited.
    QVFavoriteFolderEditor* open(const std::optional<QVariantMap>& rules)
    {
        QVFavoriteFolderEditor* editor = QVFavoriteFolderEditor::editor(mWindow.get());
        editor->setAlertPresenter(mAlerts);
        editor->setClock([] { return fixedNow(); });
        editor->editWithRules(
            rules, [this](QVFavoriteFolderEditor*, int code, const std::optional<QVariantMap>& result) {
                // A count instead of a flag tells a refusal (0) from one end (1) and from a
                // callback that runs twice (2).
                ++mEnds;
                mCode = code;
                mResult = result;
            });
        mEditor = editor;
        return editor;
    }
    RuleControllerInterface* row(int index) const { return mEditor->actionEditor()->ruleControllers().at(index); }
    void clickOk() { QTest::mouseClick(mEditor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton); }

    std::unique_ptr<QWidget> mWindow = makeMainWindow();
    std::shared_ptr<RecordingAlertPresenter> mAlerts = std::make_shared<RecordingAlertPresenter>();
    QPointer<QVFavoriteFolderEditor> mEditor;
    int mEnds = 0;
    // -1 is neither the 1 of OK nor the 0 of Cancel, so an end that never came cannot pass for
    // either.
    int mCode = -1;
    std::optional<QVariantMap> mResult;
};

TEST_F(FavoriteEditorTest, TheFirstScheduleStartsWithDownloadNowAndOffersOneMoreAction)
{
    QVFavoriteFolderEditor* editor = open(std::nullopt);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    ASSERT_EQ(editor->actionEditor()->ruleControllers().size(), 1);
    EXPECT_EQ(row(0)->currentRuleID(), R::kActionDownloadNow);
    EXPECT_EQ(popupTitles(row(0)), (QStringList { QStringLiteral("Download Now"), QStringLiteral("Download Later") }));
    EXPECT_TRUE(row(0)->addButton()->isEnabled());

    QTest::mouseClick(row(0)->addButton(), Qt::LeftButton);
    ASSERT_EQ(editor->actionEditor()->ruleControllers().size(), 2);
    EXPECT_EQ(row(1)->currentRuleID(), R::kActionDownloadLater);
    // Two actions exist and two rows hold them, so no ID is left for a third row.
    EXPECT_FALSE(row(0)->addButton()->isEnabled());
    EXPECT_FALSE(row(1)->addButton()->isEnabled());
}

TEST_F(FavoriteEditorTest, EditingShowsEachActionInItsOwnRow)
{
    // The 17 seconds would vanish if the sheet cut times to the minute. The later action stands
    // first, against the order of the IDs, so a sheet that sorted its rows would fail too.
    const QDateTime when = fixedNow().addDays(1).addSecs(17);
    const QVariantList actions { QVariantMap { { R::kActionKey, R::kActionDownloadLater },
                                     { R::kDownloadOptionKey, R::kDownloadDaily }, { R::kDownloadTime, when } },
        QVariantMap { { R::kActionKey, R::kActionDownloadNow } } };
    QVFavoriteFolderEditor* editor = open(QVariantMap { { R::kActions, actions } });
    ASSERT_EQ(editor->actionEditor()->ruleControllers().size(), 2);
    EXPECT_EQ(popupIDs(row(0)), QList<int> { R::kActionDownloadLater });
    EXPECT_EQ(popupIDs(row(1)), QList<int> { R::kActionDownloadNow });
    grabPicture(editor, QStringLiteral("favorite-folder-editor"));

    clickOk();
    ASSERT_EQ(mEnds, 1);
    EXPECT_EQ(mCode, 1);
    ASSERT_TRUE(mResult.has_value());
    EXPECT_EQ(*mResult, (QVariantMap { { R::kActions, actions } })) << "the seconds stay: the handler drops them";
}

TEST_F(FavoriteEditorTest, APastTimeIsRefusedAndCancelGivesNothing)
{
    QVFavoriteFolderEditor* editor = open(std::nullopt);
    // Finding the entry by its ID keeps the test independent of the pop-up's order.
    row(0)->rulesPopup()->setCurrentIndex(row(0)->rulesPopup()->findData(R::kActionDownloadLater));
    auto* later = dynamic_cast<QVActionController*>(row(0));
    ASSERT_NE(later, nullptr);
    later->downloadTimeField()->setDateTime(fixedNow().addSecs(-60));
    clickOk();
    ASSERT_EQ(mAlerts->alerts.size(), 1);
    EXPECT_EQ(mAlerts->alerts.first(),
        alertOf(QStringLiteral("ERROR_EARLIER_DOWNLOAD_DATE"), QStringLiteral("MSG_EARLIER_DOWNLOAD_DATE")));
    // A refusal must neither run the callback nor close the sheet, so the user can correct the
    // time.
    EXPECT_EQ(mEnds, 0);
    EXPECT_TRUE(editor->isVisible());

    // The past time is still in the field: Cancel has to end the sheet in spite of it.
    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(mEnds, 1);
    EXPECT_EQ(mCode, 0);
    EXPECT_FALSE(mResult.has_value());
    EXPECT_TRUE(waitGone(mEditor));
}

TEST(FavoriteCheckTest, OnlyAPastLaterTimeFails)
{
    const QDateTime now = fixedNow();
    const auto later = [](const QDateTime& time) {
        return QVariantMap { { R::kActions,
            QVariantList {
                QVariantMap { { R::kActionKey, 1 }, { R::kDownloadOptionKey, 0 }, { R::kDownloadTime, time } } } } };
    };
    EXPECT_FALSE(QVFavoriteFolderEditor::validateRules(later(now), now).has_value()) << "now itself is not earlier";
    EXPECT_FALSE(QVFavoriteFolderEditor::validateRules(later(now.addSecs(60)), now).has_value());
    // One second is enough to fail while now itself passes, so the comparison is strict and does
    // not round to minutes.
    EXPECT_TRUE(QVFavoriteFolderEditor::validateRules(later(now.addSecs(-1)), now).has_value());
    EXPECT_TRUE(QVFavoriteFolderEditor::validateRules(later(QDateTime()), now).has_value()) << "no time at all";
    // Action 0 carries no time at all and still passes, so the missing time above counts against a
    // later download only.
    EXPECT_FALSE(QVFavoriteFolderEditor::validateRules(
        { { R::kActions, QVariantList { QVariantMap { { R::kActionKey, 0 } } } } }, now)
                     .has_value());
}

} // namespace
