/*
 * Runs the sheet for download actions by acting as the delegate of one QVRuleEditor. editWithRules
 * resets the free action IDs, builds the rows and opens the sheet; a choice made in a row then
 * comes back here, updates the free IDs and refills the pop-ups. currentRules collects the rows'
 * maps, and validateRules checks their download times. mAvailableActions is the state that ties
 * the rows together.
 */
#include "mainwindow/SmartFolders/QVFavoriteFolderEditor.h"

#include "platform/Localization.h"

#include "core/contract/QVSmartFolderRules.h"
#include "mainwindow/SmartFolders/QVActionController.h"
#include "mainwindow/SmartFolders/QVBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace R = QVSmartFolderRules;

namespace {

constexpr int kSheetWidth = 520;

} // namespace

QVFavoriteFolderEditor* QVFavoriteFolderEditor::editor(QWidget* owner)
{
    return new QVFavoriteFolderEditor(owner);
}

QVFavoriteFolderEditor::QVFavoriteFolderEditor(QWidget* owner)
    : QVRuleSheet(owner)
    , mActionBox(new QVBox(this))
    , mActionEditor(new QVRuleEditor(mActionBox, this))
{
    setWindowTitle(Localization::string(QStringLiteral("Favorite")));
    setMinimumWidth(kSheetWidth);
    // Both calls are needed before the first row: the delegate supplies the IDs and titles for its
    // pop-up, and addRule makes nothing without a class.
    mActionEditor->setDelegate(this);
    mActionEditor->setControllerClass<QVActionController>();

    auto* layout = new QVBoxLayout(this);
    // The sheet's size limits follow the layout, so they move when QVBox changes its fixed height
    // for a row added or removed.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->addWidget(new QLabel(Localization::string(QStringLiteral("Favorites_Editor_Prompt")), this));
    layout->addWidget(mActionBox);
    layout->addSpacing(6);
    layout->addWidget(buttonBox());
}

void QVFavoriteFolderEditor::editWithRules(const std::optional<QVariantMap>& rules, DidEnd didEnd)
{
    setRules(rules);
    // The base class's callback carries only the code and the rules; this wrapper adds the editor.
    // An empty didEnd is allowed.
    setDidEnd([this, didEnd = std::move(didEnd)](int code, const std::optional<QVariantMap>& result) {
        if (didEnd)
            didEnd(this, code, result);
    });
    beginSheet();
}

std::optional<QVRuleAlert> QVFavoriteFolderEditor::validateRules(const QVariantMap& rules, const QDateTime& now)
{
    return validateDownloadTimes(rules.value(R::kActions).toList(), now);
}

std::set<int> QVFavoriteFolderEditor::ruleIDsAlvailable(const QVRuleEditor*) const
{
    return mAvailableActions;
}

QString QVFavoriteFolderEditor::titleForRuleIDEditor(int ruleID, const QVRuleEditor*) const
{
    return titleForActionID(ruleID);
}

void QVFavoriteFolderEditor::ruleControllerDidSelectRuleIDPreviousRuleIDEditor(
    RuleControllerInterface*, int ruleID, int previousRuleID, QVRuleEditor* editor)
{
    // The set has to change before reload, which reads it back through ruleIDsAlvailable. reload
    // blocks the pop-ups' signals, so it does not lead back here.
    takeRuleID(mAvailableActions, ruleID, previousRuleID);
    editor->reload();
}

QVariantMap QVFavoriteFolderEditor::currentRules() const
{
    return { { R::kActions, mActionEditor->rulesInfo() } };
}

std::optional<QVRuleAlert> QVFavoriteFolderEditor::validateRules(const QVariantMap& rules) const
{
    return validateRules(rules, now());
}

void QVFavoriteFolderEditor::initActions()
{
    mAvailableActions = { R::kActionDownloadNow, R::kActionDownloadLater };
}

void QVFavoriteFolderEditor::setRules(const std::optional<QVariantMap>& rules)
{
    // Comes first because removeAllRules does not tell the delegate, so the old rows' IDs are not
    // given back otherwise, and the new rows read their choices from this set.
    initActions();
    mActionEditor->removeAllRules();
    std::vector<QVRuleEditor::ControllerPtr> rows;
    if (rules) {
        // Only the favourites' two actions: anything else stored is not offered here.
        for (const QVariant& value : rules->value(R::kActions).toList()) {
            const QVariantMap action = value.toMap();
            // An entry without the key reads as -1 and is skipped, like a stored action 2.
            if (mAvailableActions.count(action.value(R::kActionKey, -1).toInt()) == 0)
                continue;
            auto row = std::make_unique<QVActionController>();
            row->setInfo(action);
            rows.push_back(std::move(row));
        }
    }
    // Also reached when every stored action was skipped: the new row then takes the lowest free
    // ID, 0.
    if (rows.empty())
        mActionEditor->addRule();
    else
        mActionEditor->setRuleControllers(std::move(rows));
}
