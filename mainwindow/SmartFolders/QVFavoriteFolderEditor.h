#pragma once

#include "mainwindow/SmartFolders/QVRuleEditor.h"
#include "mainwindow/SmartFolders/QVRuleSheet.h"

class QVBox;

// The sheet in which the favourites folder's download actions are set: "Download Now" and "Download Later"
// rows only. It hands back {"ACTIONS": [...]} and changes nothing itself. Main thread.
class QVFavoriteFolderEditor : public QVRuleSheet {
    Q_OBJECT
public:
    using DidEnd
        = std::function<void(QVFavoriteFolderEditor* editor, int returnCode, const std::optional<QVariantMap>& rules)>;

    // A new editor whose sheet goes on the owner window; it deletes itself when its sheet ends.
    static QVFavoriteFolderEditor* editor(QWidget* owner);

    // Shows the rules' actions (one "Download Now" row without rules) and opens the sheet.
    void editWithRules(const std::optional<QVariantMap>& rules, DidEnd didEnd);

    // Refuses a "Download Later" time earlier than now.
    static std::optional<QVRuleAlert> validateRules(const QVariantMap& rules, const QDateTime& now);

    QVRuleEditor* actionEditor() const { return mActionEditor; }

    // QVRuleEditorDelegate
    std::set<int> ruleIDsAlvailable(const QVRuleEditor* editor) const override;
    QString titleForRuleIDEditor(int ruleID, const QVRuleEditor* editor) const override;
    void ruleControllerDidSelectRuleIDPreviousRuleIDEditor(
        RuleControllerInterface* controller, int ruleID, int previousRuleID, QVRuleEditor* editor) override;

protected:
    QVariantMap currentRules() const override;
    std::optional<QVRuleAlert> validateRules(const QVariantMap& rules) const override;

private:
    explicit QVFavoriteFolderEditor(QWidget* owner);

    void initActions();
    void setRules(const std::optional<QVariantMap>& rules);

    QVBox* mActionBox;
    QVRuleEditor* mActionEditor;
    std::set<int> mAvailableActions;
};
