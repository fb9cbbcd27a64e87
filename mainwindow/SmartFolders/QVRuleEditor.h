#pragma once

#include "mainwindow/SmartFolders/RuleControllerInterface.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QVBox;
class QVRuleEditorDelegate;

// An ordered list of rule rows shown in a QVBox. Each rule ID stands in one row at most: every row's pop-up
// offers the IDs the delegate reports free plus the row's own. A row can be added while an ID is free, and
// removed while two or more rows remain. Main thread.
class QVRuleEditor : public QObject {
    Q_OBJECT
public:
    using ControllerPtr = std::unique_ptr<RuleControllerInterface>;
    using ControllerClass = std::function<ControllerPtr()>;

    explicit QVRuleEditor(QVBox* rulesContainer, QObject* parent = nullptr);
    ~QVRuleEditor() override;

    void setDelegate(QVRuleEditorDelegate* delegate) { mDelegate = delegate; }
    QVRuleEditorDelegate* delegate() const { return mDelegate; }
    // What addRule makes.
    void setControllerClass(ControllerClass controllerClass) { mControllerClass = std::move(controllerClass); }
    template <class Row> void setControllerClass()
    {
        mControllerClass = [] { return std::make_unique<Row>(); };
    }
    QVBox* rulesContainer() const { return mRulesContainer; }

    // Top row first.
    QList<RuleControllerInterface*> ruleControllers() const;
    // The rows' dictionaries, top row first.
    QVariantList rulesInfo() const;

    // Adds each as a new bottom row, one after the other.
    void setRuleControllers(std::vector<ControllerPtr> controllers);
    // Replaces every row at once.
    void updateRuleControllers(std::vector<ControllerPtr> controllers);
    // Removes every row; the delegate's free set is left alone (the sheet resets it itself).
    void removeAllRules();

    // The rows' actions: "+", "-" and a new choice in the pop-up.
    void addRule();
    void removeRule(RuleControllerInterface* controller);
    void selectRule(RuleControllerInterface* controller);

    // Refills every pop-up with the free IDs plus the row's own.
    void reload();
    void updateButtonStatus();

private:
    void setupController(RuleControllerInterface* controller);
    void addRuleController(ControllerPtr controller);
    void fillPopup(RuleControllerInterface* controller, bool withOwnID);
    int indexOf(const RuleControllerInterface* controller) const;

    QVBox* mRulesContainer;
    QVRuleEditorDelegate* mDelegate = nullptr; // not owned
    std::vector<ControllerPtr> mRuleControllers; // row order, top first
    ControllerClass mControllerClass;
};
