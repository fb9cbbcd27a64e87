#pragma once

#include <QVariantMap>

class QAbstractButton;
class QComboBox;
class QStackedWidget;
class QWidget;

// One row of a rule editor: a pop-up of rule IDs (each entry's data is its ID), "+" and "-" buttons, and one
// options page per rule ID (the page at index = ID shows that rule's options). The row owns its view.
class RuleControllerInterface {
public:
    virtual ~RuleControllerInterface() = default;

    virtual QWidget* view() const = 0;
    virtual QComboBox* rulesPopup() const = 0;
    virtual QAbstractButton* addButton() const = 0;
    virtual QAbstractButton* removeButton() const = 0;
    virtual QStackedWidget* ruleOptionsTabView() const = 0;
    // -1 until the row is set up.
    virtual int currentRuleID() const = 0;
    virtual void setCurrentRuleID(int ruleID) = 0;

    // The row as a rules dictionary entry (a criterion or an action), and back.
    virtual QVariantMap info() const = 0;
    virtual void setInfo(const QVariantMap& info) = 0;
};
