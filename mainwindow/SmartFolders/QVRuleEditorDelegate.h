#pragma once

#include <QList>
#include <QString>

#include <set>

class QVRuleEditor;
class RuleControllerInterface;

// The sheet behind a rule editor: decides which rule IDs exist, what they are called and which are still free.
class QVRuleEditorDelegate {
public:
    virtual ~QVRuleEditorDelegate() = default;

    // The IDs no row uses yet, in increasing order.
    virtual std::set<int> ruleIDsAlvailable(const QVRuleEditor* editor) const = 0;
    virtual QString titleForRuleIDEditor(int ruleID, const QVRuleEditor* editor) const = 0;
    // A row now uses ruleID and no longer previousRuleID (either may be -1).
    virtual void ruleControllerDidSelectRuleIDPreviousRuleIDEditor(
        RuleControllerInterface* controller, int ruleID, int previousRuleID, QVRuleEditor* editor)
        = 0;
    virtual void willAddRuleEditor(const QList<RuleControllerInterface*>&, QVRuleEditor*) { }
    virtual void willRemoveRuleEditor(const QList<RuleControllerInterface*>&, QVRuleEditor*) { }
};
