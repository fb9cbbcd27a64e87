#pragma once

#include "mainwindow/SmartFolders/QVRuleEditor.h"
#include "mainwindow/SmartFolders/QVRuleSheet.h"

#include <QVariantList>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBox;

// The sheet in which a smart folder is made or edited: a name, one of the offered sites, criteria the site
// searches for and how they combine, actions, and a transfer choice. It hands back a rules dictionary (name,
// "SITE_KEY", "FILTER_SELECTION_KEY", "FILTERS", "ACTIONS", "TRANSFER_OPTION_KEY") and changes nothing itself.
// Rules given for editing name their site by "SiteId". Main thread.
class QVSmartFolderEditor : public QVRuleSheet {
    Q_OBJECT
public:
    // The editor, the return code (1 OK, 0 Cancel) and the rules (only with 1).
    using DidEnd
        = std::function<void(QVSmartFolderEditor* editor, int returnCode, const std::optional<QVariantMap>& rules)>;

    // A new editor whose sheet goes on the owner window; it deletes itself when its sheet ends.
    static QVSmartFolderEditor* editor(QWidget* owner);

    // Shows the sites, "Untitled" as the name, then the rules (none for a new folder), and opens the sheet.
    void editWithRules(const std::optional<QVariantMap>& rules, const QVariantList& sites, DidEnd didEnd);

    // Keeps the sites whose "SearchCapability" offers some criterion, in order, and selects the first.
    void setSites(const QVariantList& sites);
    // The site pop-up's choice: the rows are rebuilt for the new site, keeping what it offers.
    void selectSite();

    // The sheet's check of its rules, in order: the name, the criteria top first, the "Download Later" times.
    static std::optional<QVRuleAlert> validateRules(const QVariantMap& rules, int siteType, const QDateTime& now);
    // "TitleFilter" 0, "AuthorFilter" 1, "RatingFilter" 2; -1 for any other key.
    static int filterIDForKey(const QString& key);

    QLineEdit* nameField() const { return mSmartFolderNameField; }
    QComboBox* siteNamesPopup() const { return mSiteNamesPopup; }
    QComboBox* criteriaSelectionPopup() const { return mCriteriaSelectionPopup; }
    QComboBox* transferOptionPopup() const { return mTransferOptionPopup; }
    QVRuleEditor* criteriaEditor() const { return mCriteriaEditor; }
    QVRuleEditor* actionEditor() const { return mActionEditor; }
    QVariantList sites() const { return mSites; }
    int selectedSiteIndex() const { return mSelectedSiteIndex; }

    // QVRuleEditorDelegate
    std::set<int> ruleIDsAlvailable(const QVRuleEditor* editor) const override;
    QString titleForRuleIDEditor(int ruleID, const QVRuleEditor* editor) const override;
    void ruleControllerDidSelectRuleIDPreviousRuleIDEditor(
        RuleControllerInterface* controller, int ruleID, int previousRuleID, QVRuleEditor* editor) override;

protected:
    QVariantMap currentRules() const override;
    std::optional<QVRuleAlert> validateRules(const QVariantMap& rules) const override;

private:
    explicit QVSmartFolderEditor(QWidget* owner);

    QVariantMap selectedSite() const;
    int selectedSiteType() const;
    void initFilters();
    void initActions();
    std::vector<QVRuleEditor::ControllerPtr> createCriteriaControllers(const QVariantList& filters) const;
    static std::vector<QVRuleEditor::ControllerPtr> createActionControllers(const QVariantList& actions);
    void setName(const QString& name);
    void setRules(const std::optional<QVariantMap>& rules);
    QString titleForFilterID(int filterID) const;
    void updateTransferTitle();
    void updateOkButton();

    QLineEdit* mSmartFolderNameField;
    QComboBox* mSiteNamesPopup;
    QComboBox* mCriteriaSelectionPopup;
    QComboBox* mTransferOptionPopup;
    QVBox* mCriteriaBox;
    QVBox* mActionBox;
    QVRuleEditor* mCriteriaEditor;
    QVRuleEditor* mActionEditor;
    QVariantList mSites;
    std::set<int> mAvailableFilters;
    std::set<int> mAvailableActions;
    int mSelectedSiteIndex = 0;
};
