#pragma once

#include "mainwindow/SmartFolders/RuleControllerInterface.h"

#include <QPointer>

class QHBoxLayout;
class QToolButton;

// What both kinds of rule row share: the row view with its rule pop-up, its options pages and its "-" and "+"
// buttons, and the current rule ID. The row owns its view.
class QVRuleControllerBase : public RuleControllerInterface {
public:
    ~QVRuleControllerBase() override;
    QVRuleControllerBase(const QVRuleControllerBase&) = delete;
    QVRuleControllerBase& operator=(const QVRuleControllerBase&) = delete;

    QWidget* view() const override { return mView; }
    QComboBox* rulesPopup() const override { return mRulesPopup; }
    QAbstractButton* addButton() const override;
    QAbstractButton* removeButton() const override;
    QStackedWidget* ruleOptionsTabView() const override { return mTabView; }
    int currentRuleID() const override { return mSelectedFilter; }
    void setCurrentRuleID(int ruleID) override { mSelectedFilter = ruleID; }

protected:
    QVRuleControllerBase();
    // A new options page, appended (its index is the next rule ID); controls go into the returned layout.
    QHBoxLayout* addOptionsPage();
    // Selects the pop-up entry and the page of the rule ID and makes it the row's ID.
    void showRule(int ruleID);
    // The rule ID of the selected pop-up entry (-1 when it has none).
    int selectedRuleID() const;

private:
    QPointer<QWidget> mView;
    QComboBox* mRulesPopup;
    QToolButton* mAddButton;
    QToolButton* mDeleteButton;
    QStackedWidget* mTabView;
    int mSelectedFilter = -1;
};
