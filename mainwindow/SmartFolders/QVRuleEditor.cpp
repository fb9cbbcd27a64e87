/*
 * Keeps a list of rule rows in step with their views in the box and with the delegate, which knows
 * the free rule IDs. A new row passes through willAddRuleEditor, the list, setupController and the
 * box, in that order. A choice in a pop-up runs selectRule, which tells the delegate, and the
 * delegate may call reload to refill the pop-ups. The list owns the rows.
 */
#include "mainwindow/SmartFolders/QVRuleEditor.h"

#include "mainwindow/SmartFolders/QVBox.h"
#include "mainwindow/SmartFolders/QVRuleEditorDelegate.h"
#include "views/Controls/QVTextView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSignalBlocker>
#include <QStackedWidget>

QVRuleEditor::QVRuleEditor(QVBox* rulesContainer, QObject* parent)
    : QObject(parent)
    , mRulesContainer(rulesContainer)
{
}

QVRuleEditor::~QVRuleEditor() = default;

// The pointers are lent in row order and are good only until their row is removed.
QList<RuleControllerInterface*> QVRuleEditor::ruleControllers() const
{
    QList<RuleControllerInterface*> list;
    for (const ControllerPtr& controller : mRuleControllers)
        list.append(controller.get());
    return list;
}

QVariantList QVRuleEditor::rulesInfo() const
{
    QVariantList list;
    for (const ControllerPtr& controller : mRuleControllers)
        list.append(controller->info());
    return list;
}

// Appends to the rows already there; a caller that wants to replace them calls removeAllRules
// first.
void QVRuleEditor::setRuleControllers(std::vector<ControllerPtr> controllers)
{
    for (ControllerPtr& controller : controllers)
        addRuleController(std::move(controller));
}

void QVRuleEditor::updateRuleControllers(std::vector<ControllerPtr> controllers)
{
    // The old rows leave the list first, so that a reload from the delegate touches only new rows.
    // The delegate is not told that they go, so their IDs are not given back through it.
    std::vector<ControllerPtr> old = std::move(mRuleControllers);
    mRuleControllers.clear();
    QList<QWidget*> views;
    for (ControllerPtr& controller : controllers) {
        if (mDelegate)
            mDelegate->willAddRuleEditor(ruleControllers(), this);
        RuleControllerInterface* const added = controller.get();
        mRuleControllers.push_back(std::move(controller));
        setupController(added);
        views.append(added->view());
    }
    mRulesContainer->replaceRows(views);
    old.clear(); // after the box let go of their views
    updateButtonStatus();
}

void QVRuleEditor::removeAllRules()
{
    // The box comes first, since clearing the list destroys the rows whose views it holds. The
    // delegate is not told.
    mRulesContainer->removeAllRows();
    mRuleControllers.clear();
}

void QVRuleEditor::addRule()
{
    if (mControllerClass)
        addRuleController(mControllerClass());
}

void QVRuleEditor::removeRule(RuleControllerInterface* controller)
{
    // Taken before the delegate is called and used after it, so the delegate must not add or
    // remove rows in between.
    const int index = indexOf(controller);
    if (index < 0)
        return;
    if (mDelegate) {
        mDelegate->willRemoveRuleEditor(ruleControllers(), this);
        const int previous = controller->rulesPopup()->currentData().isValid()
            ? controller->rulesPopup()->currentData().toInt()
            : controller->currentRuleID();
        // -1 as the new ID tells the delegate that the row gives up its old one. The row is still
        // in the list, so a reload called from there refills it too.
        mDelegate->ruleControllerDidSelectRuleIDPreviousRuleIDEditor(controller, -1, previous, this);
    }
    // The view is asked from the row, so this has to come before erase destroys it.
    mRulesContainer->removeRow(controller->view());
    mRuleControllers.erase(mRuleControllers.begin() + index);
    updateButtonStatus();
}

void QVRuleEditor::selectRule(RuleControllerInterface* controller)
{
    if (indexOf(controller) < 0)
        return;
    // Read before it is overwritten: for a change from 0 to 1 the delegate gets 1 as the new ID
    // and 0 as the previous one.
    const int previous = controller->currentRuleID();
    const QVariant tag = controller->rulesPopup()->currentData();
    const int current = tag.isValid() ? tag.toInt() : -1;
    // Set before the delegate is told: a reload from there selects the row's own ID, and would
    // otherwise put the pop-up back on the old one.
    controller->setCurrentRuleID(current);
    if (current >= 0 && current < controller->ruleOptionsTabView()->count())
        controller->ruleOptionsTabView()->setCurrentIndex(current);
    if (mDelegate)
        mDelegate->ruleControllerDidSelectRuleIDPreviousRuleIDEditor(controller, current, previous, this);
}

void QVRuleEditor::reload()
{
    // The row's own ID is passed along because it may no longer be free. With 0 held by the row
    // and 1 free, its pop-up lists 0 and 1.
    for (const ControllerPtr& controller : mRuleControllers)
        fillPopup(controller.get(), true);
}

void QVRuleEditor::updateButtonStatus()
{
    // No free ID, or no delegate to ask, turns every "+" off. A single row has its "-" off, so the
    // user cannot empty the editor.
    const bool anyFree = mDelegate && !mDelegate->ruleIDsAlvailable(this).empty();
    const bool removable = mRuleControllers.size() >= 2;
    for (const ControllerPtr& controller : mRuleControllers) {
        controller->addButton()->setEnabled(anyFree);
        controller->removeButton()->setEnabled(removable);
    }
}

void QVRuleEditor::setupController(RuleControllerInterface* controller)
{
    // The view dies with its row, and the connections with it.
    connect(controller->rulesPopup(), &QComboBox::currentIndexChanged, this,
        [this, controller] { selectRule(controller); });
    connect(controller->addButton(), &QAbstractButton::clicked, this, [this] { addRule(); });
    connect(
        controller->removeButton(), &QAbstractButton::clicked, this, [this, controller] { removeRule(controller); });
    // A row's text fields edit through the sheet's shared field editor, rows added later too.
    QVTextView::fieldEditor().manageLineEditsOf(controller->view());
    // The fill is silent, so selectRule is called by hand to bring ID, page and delegate in line
    // with the selected entry; a new row goes from -1 to the first free ID. selectRule ignores a
    // row that is not in the list, so callers add it there first.
    fillPopup(controller, false);
    selectRule(controller);
}

void QVRuleEditor::addRuleController(ControllerPtr controller)
{
    if (!controller)
        return;
    if (mDelegate)
        mDelegate->willAddRuleEditor(ruleControllers(), this);
    RuleControllerInterface* const added = controller.get();
    mRuleControllers.push_back(std::move(controller));
    setupController(added);
    // The box shows the view, so it gets it only now, with the pop-up filled.
    mRulesContainer->addRow(added->view());
    updateButtonStatus();
}

// The pop-up offers the free IDs (and, when reloading, the row's own) in increasing order and selects the row's
// ID, or the first entry for a row without one. Filling it is not a choice of the user: no signal goes out.
void QVRuleEditor::fillPopup(RuleControllerInterface* controller, bool withOwnID)
{
    std::set<int> ids;
    if (mDelegate)
        ids = mDelegate->ruleIDsAlvailable(this);
    const int own = controller->currentRuleID();
    if (withOwnID && own != -1)
        ids.insert(own);
    QComboBox* const popup = controller->rulesPopup();
    // Clearing and adding entries change the current index; unblocked, selectRule would run in the
    // middle of the fill and, through a delegate that reloads, lead back here.
    const QSignalBlocker blocker(popup);
    popup->clear();
    for (const int id : ids)
        popup->addItem(mDelegate ? mDelegate->titleForRuleIDEditor(id, this) : QString::number(id), id);
    const int selected = own != -1 ? popup->findData(own) : -1;
    // In an empty pop-up index 0 selects nothing, and a selectRule that follows gives the row -1.
    popup->setCurrentIndex(selected >= 0 ? selected : 0);
}

int QVRuleEditor::indexOf(const RuleControllerInterface* controller) const
{
    // Only addresses are compared; -1 tells the callers to leave alone a row that is not in this
    // editor.
    for (size_t i = 0; i < mRuleControllers.size(); ++i) {
        if (mRuleControllers[i].get() == controller)
            return static_cast<int>(i);
    }
    return -1;
}
