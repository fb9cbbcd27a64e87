// Rule rows and the rule editor: each rule ID in one row at most, the "+" and "-" buttons, the rows'
// dictionaries, the box that grows by whole rows, and the star rating.

#include "SmartFolderTestKit.h"

#include "core/contract/QVSmartFolderRules.h"
#include "mainwindow/SmartFolders/QVActionController.h"
#include "mainwindow/SmartFolders/QVBox.h"
#include "mainwindow/SmartFolders/QVCriterionController.h"
#include "mainwindow/SmartFolders/QVLevelIndicator.h"
#include "mainwindow/SmartFolders/QVRuleEditor.h"
#include "mainwindow/SmartFolders/QVRuleEditorDelegate.h"
#include "mainwindow/SmartFolders/QVRuleSheet.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

namespace R = QVSmartFolderRules;
using namespace smarttest;

// A sheet's bookkeeping of free IDs, as both sheets do it.
class FreeSetDelegate : public QVRuleEditorDelegate {
public:
    // The caller gets a copy, so a change to the set reaches the rows only when the editor asks
    // again.
    std::set<int> ruleIDsAlvailable(const QVRuleEditor*) const override { return free; }
    QString titleForRuleIDEditor(int ruleID, const QVRuleEditor*) const override
    {
        return QStringLiteral("Rule %1").arg(ruleID);
    }
    void ruleControllerDidSelectRuleIDPreviousRuleIDEditor(
        RuleControllerInterface*, int ruleID, int previousRuleID, QVRuleEditor* editor) override
    {
        // The chosen ID leaves the set and the previous one returns: with {2} free, a row going
        // from 0 to 2 leaves {0}. This has to come before reload(), or the pop-ups would be filled
        // from the old set.
        QVRuleSheet::takeRuleID(free, ruleID, previousRuleID);
        editor->reload();
    }
    // Three free IDs suit both row kinds, whose rules are numbered 0 to 2. Tests refill the set
    // directly when they replace rows.
    std::set<int> free { 0, 1, 2 };
};

class RuleEditorTest : public ::testing::Test {
protected:
    // The delegate and the row class must be in place before the first addRule(), which needs a
    // free ID and a kind of row to make.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&mWindow);
        // This constraint ties the window's size to its content, so the window follows the box
        // when rows come and go. The window heights checked below depend on it.
        layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
        layout->addWidget(mBox);
        mEditor.setDelegate(&mDelegate);
        mEditor.setControllerClass<QVActionController>();
        mWindow.show();
    }

    RuleControllerInterface* row(int index) const { return mEditor.ruleControllers().at(index); }

    // The window owns the box as its child, and the editor is built on that box, so the order of
    // these members matters. Destruction runs the other way: the editor goes before the window
    // deletes the box.
    QWidget mWindow;
    QVBox* mBox = new QVBox(&mWindow);
    QVRuleEditor mEditor { mBox };
    FreeSetDelegate mDelegate;
};

TEST_F(RuleEditorTest, EveryIDInUseDisablesAddingAndRemovingARowFreesItEverywhere)
{
    mEditor.addRule();
    mEditor.addRule();
    mEditor.addRule();
    ASSERT_EQ(mEditor.ruleControllers().size(), 3);
    EXPECT_EQ(row(0)->currentRuleID(), 0) << "a new row takes the first free ID";
    EXPECT_EQ(row(1)->currentRuleID(), 1);
    EXPECT_EQ(row(2)->currentRuleID(), 2);
    EXPECT_TRUE(mDelegate.free.empty());
    for (const RuleControllerInterface* controller : mEditor.ruleControllers()) {
        EXPECT_FALSE(controller->addButton()->isEnabled());
        EXPECT_TRUE(controller->removeButton()->isEnabled());
        EXPECT_EQ(popupIDs(controller), QList<int> { controller->currentRuleID() }) << "only its own ID";
    }

    // Row 1 gives ID 1 back, so the set goes from empty to {1}. Each remaining pop-up then shows
    // its own ID and the free one in ascending order: {0, 1} and {1, 2}.
    QTest::mouseClick(row(1)->removeButton(), Qt::LeftButton);
    ASSERT_EQ(mEditor.ruleControllers().size(), 2);
    EXPECT_EQ(mDelegate.free, std::set<int> { 1 });
    EXPECT_EQ(popupIDs(row(0)), (QList<int> { 0, 1 }));
    EXPECT_EQ(popupIDs(row(1)), (QList<int> { 1, 2 }));
    EXPECT_EQ(popupTitles(row(0)), (QStringList { QStringLiteral("Rule 0"), QStringLiteral("Rule 1") }));
    // One free ID is enough to turn every "+" on again.
    for (const RuleControllerInterface* controller : mEditor.ruleControllers())
        EXPECT_TRUE(controller->addButton()->isEnabled());
}

TEST_F(RuleEditorTest, TheOnlyRowCannotBeRemoved)
{
    mEditor.addRule();
    EXPECT_FALSE(row(0)->removeButton()->isEnabled());
    EXPECT_TRUE(row(0)->addButton()->isEnabled());
    // With a second row there is one to spare, so the first row's "-" comes on; it goes off again
    // once the count is back to one.
    QTest::mouseClick(row(0)->addButton(), Qt::LeftButton);
    ASSERT_EQ(mEditor.ruleControllers().size(), 2);
    EXPECT_TRUE(row(0)->removeButton()->isEnabled());
    QTest::mouseClick(row(0)->removeButton(), Qt::LeftButton);
    ASSERT_EQ(mEditor.ruleControllers().size(), 1);
    EXPECT_FALSE(row(0)->removeButton()->isEnabled());
    EXPECT_EQ(row(0)->currentRuleID(), 1) << "the bottom row stayed";
}

TEST_F(RuleEditorTest, ChoosingAnotherIDFreesTheOldOneInEveryRow)
{
    mEditor.addRule();
    mEditor.addRule();
    // Two rows took 0 and 1, which leaves 2 free: row 1 offers its own ID and that one.
    ASSERT_EQ(popupIDs(row(1)), (QList<int> { 1, 2 }));
    // Row 0 goes from 0 to 2.
    row(0)->rulesPopup()->setCurrentIndex(row(0)->rulesPopup()->findData(2));
    EXPECT_EQ(row(0)->currentRuleID(), 2);
    EXPECT_EQ(row(0)->ruleOptionsTabView()->currentIndex(), 2) << "the options of the chosen rule show";
    // The set was {2}; taking 2 and returning 0 leaves {0}. Row 1 therefore offers {0, 1} and row
    // 0 offers {0, 2}.
    EXPECT_EQ(mDelegate.free, std::set<int> { 0 });
    EXPECT_EQ(popupIDs(row(1)), (QList<int> { 0, 1 }));
    EXPECT_EQ(popupIDs(row(0)), (QList<int> { 0, 2 }));
    // ID 1 moved from the first to the second place in this pop-up when its entries changed. The
    // selection must follow the ID and not the position.
    EXPECT_EQ(row(1)->currentRuleID(), 1);
}

TEST_F(RuleEditorTest, TheBoxAndTheWindowGrowAndShrinkByWholeRows)
{
    mEditor.addRule();
    const int h = mBox->rowHeight();
    ASSERT_GT(h, 0);
    const int oneRowBox = mBox->height();
    // The window also has the layout's margins, so its height is compared by difference: three
    // rows are two row heights taller than one.
    const int oneRowWindow = mWindow.height();
    EXPECT_EQ(oneRowBox, h);

    mEditor.addRule();
    mEditor.addRule();
    EXPECT_EQ(mBox->height(), 3 * h);
    EXPECT_EQ(mWindow.height(), oneRowWindow + 2 * h);

    std::vector<QVRuleEditor::ControllerPtr> one;
    one.push_back(std::make_unique<QVActionController>());
    mDelegate.free = { 0, 1, 2 }; // the sheets reset the free set before replacing the rows
    mEditor.updateRuleControllers(std::move(one));
    ASSERT_EQ(mEditor.ruleControllers().size(), 1);
    EXPECT_EQ(mBox->height(), oneRowBox) << "three rows replaced by one shrink by two rows";
    EXPECT_EQ(mWindow.height(), oneRowWindow);
    // The views of the replaced rows must have left the box, not merely have been hidden.
    EXPECT_EQ(mBox->rows(), QList<QWidget*> { row(0)->view() });

    mEditor.removeAllRules();
    EXPECT_TRUE(mEditor.ruleControllers().isEmpty());
    EXPECT_EQ(mBox->height(), oneRowBox) << "an empty box keeps one row's height";
    // Refilled by hand, so addRule() finds a free ID whatever the removal left in the set.
    mDelegate.free = { 0, 1, 2 };
    mEditor.addRule();
    EXPECT_EQ(mEditor.ruleControllers().size(), 1);
    EXPECT_EQ(mBox->height(), oneRowBox);
    EXPECT_EQ(mWindow.height(), oneRowWindow);
}

// Each row kind's dictionary, read back from a row set up in an editor after setInfo.
TEST_F(RuleEditorTest, RowsGiveBackTheDictionaryTheyWereGiven)
{
    const QDateTime later(QDate(2031, 2, 3), QTime(10, 30, 45));
    struct Case {
        bool criterion;
        QVariantMap info;
    };
    // Actions 0 to 2 come first, then criteria 0 to 2. The rating is written as 3.0 because its
    // type is checked as well as its value.
    const std::vector<Case> cases {
        { false, { { R::kActionKey, 0 } } },
        { false, { { R::kActionKey, 1 }, { R::kDownloadOptionKey, 2 }, { R::kDownloadTime, later } } },
        { false, { { R::kActionKey, 2 } } },
        { true, { { R::kFilterKey, 0 }, { R::kOptionKey, 2 }, { R::kValueKey, QStringLiteral("sunset") } } },
        { true, { { R::kFilterKey, 1 }, { R::kOptionKey, 2 }, { R::kValueKey, QStringLiteral("Ann") } } },
        { true, { { R::kFilterKey, 2 }, { R::kOptionKey, 2 }, { R::kValueKey, 3.0 } } },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        // Each case starts without rows and with every ID free, so no case depends on the one
        // before.
        mEditor.removeAllRules();
        mDelegate.free = { 0, 1, 2 };
        std::vector<QVRuleEditor::ControllerPtr> rows;
        if (c.criterion)
            rows.push_back(std::make_unique<QVCriterionController>());
        else
            rows.push_back(std::make_unique<QVActionController>());
        // The dictionary goes in before the row belongs to an editor. Joining the editor must not
        // replace the stored ID with the first free one.
        rows.back()->setInfo(c.info);
        mEditor.setRuleControllers(std::move(rows));
        const QVariantMap info = row(0)->info();
        EXPECT_EQ(info, c.info);
        // The ID sits under a different key in each row kind, and the row, its options page and
        // its pop-up must agree on it.
        const int id = c.criterion ? c.info.value(R::kFilterKey).toInt() : c.info.value(R::kActionKey).toInt();
        EXPECT_EQ(row(0)->currentRuleID(), id);
        EXPECT_EQ(row(0)->ruleOptionsTabView()->currentIndex(), id);
        EXPECT_EQ(row(0)->rulesPopup()->currentData().toInt(), id);
        // QVariant compares numbers across types, so 3 would equal 3.0 and the comparison above
        // would miss a changed type. Types are therefore checked one by one, with text values left
        // out.
        for (auto it = info.cbegin(); it != info.cend(); ++it) {
            const bool isRating = c.criterion && id == R::kFilterRating && it.key() == R::kValueKey;
            const bool isTime = it.key() == R::kDownloadTime;
            const QMetaType::Type expected
                = isRating ? QMetaType::Double : (isTime ? QMetaType::QDateTime : QMetaType::Int);
            if (it.value().typeId() != QMetaType::QString) {
                EXPECT_EQ(it.value().typeId(), expected) << it.key().toStdString();
            }
        }
    }
}

TEST_F(RuleEditorTest, TextCriteriaAlwaysStoreOptionTwoAndReadTheirOwnField)
{
    // The class has to change before addRule(), since it decides what kind of row is made.
    mEditor.setControllerClass<QVCriterionController>();
    mEditor.addRule();
    auto* criterion = dynamic_cast<QVCriterionController*>(row(0));
    ASSERT_NE(criterion, nullptr);
    QTest::keyClicks(criterion->nameField(), QStringLiteral("harbour"));
    EXPECT_EQ(criterion->info(),
        (QVariantMap { { R::kFilterKey, 0 }, { R::kOptionKey, 2 }, { R::kValueKey, QStringLiteral("harbour") } }));
    // The same row turns from title to rating, so info() must now read the stars and not the text
    // typed before.
    criterion->rulesPopup()->setCurrentIndex(criterion->rulesPopup()->findData(2));
    criterion->ratingOptionPopup()->setCurrentIndex(1);
    criterion->ratingIndicator()->setValue(4);
    EXPECT_EQ(criterion->info(), (QVariantMap { { R::kFilterKey, 2 }, { R::kOptionKey, 1 }, { R::kValueKey, 4.0 } }));
}

TEST(LevelIndicatorTest, EmptyStarsGetGreyDots)
{
    const QList<QRectF> dots = QVLevelIndicator::emptyStarDots(2.0, 5.0);
    // Stars are 13 apart and the first dot starts at 6, so the third to fifth start at 6 + 2 * 13
    // = 32, then 45 and 58.
    EXPECT_EQ(dots, (QList<QRectF> { QRectF(32, 5, 3, 3), QRectF(45, 5, 3, 3), QRectF(58, 5, 3, 3) }));
    EXPECT_EQ(QVLevelIndicator::emptyStarDots(5.0, 5.0).size(), 0);
    // 2.6 rounds to 3 full stars, and 5 - 3 leaves 2 dots.
    EXPECT_EQ(QVLevelIndicator::emptyStarDots(2.6, 5.0).size(), 2) << "the value rounds to whole stars";
    EXPECT_EQ(QVLevelIndicator::emptyStarDots(0.0, 5.0).first(), QRectF(6, 5, 3, 3));
}

TEST(LevelIndicatorTest, AClickSetsTheRatingAndItDraws)
{
    QVLevelIndicator indicator;
    indicator.resize(indicator.sizeHint());
    indicator.show();
    // x is 3 * 13 - 4 = 35, which lies inside the third star's span from 26 to 39.
    QTest::mouseClick(&indicator, Qt::LeftButton, {}, QPoint(3 * 13 - 4, 6));
    EXPECT_EQ(indicator.value(), 3.0);
    QTest::keyClick(&indicator, Qt::Key_Right);
    EXPECT_EQ(indicator.value(), 4.0);
    indicator.setValue(9);
    EXPECT_EQ(indicator.value(), 5.0) << "never above the maximum";
    // Grabbing renders the widget, so the drawing code runs here as well.
    EXPECT_FALSE(indicator.grab().isNull());
}

} // namespace
