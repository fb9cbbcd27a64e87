/*
 * Builds the smart-folder sheet and turns a rules dictionary into controls and back. The selected
 * site drives everything: its search capabilities and type decide which criterion and action IDs
 * exist, and the two free-ID sets are refilled from it before rows are made. Both rule editors use
 * the sheet as their delegate and draw on those sets, which shrink and grow as rows choose IDs.
 * Sites must be loaded before rules, since the rules are matched against the site list. On OK the
 * base class collects currentRules and passes it to validateRules.
 */
#include "mainwindow/SmartFolders/QVSmartFolderEditor.h"

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "mainwindow/SmartFolders/QVActionController.h"
#include "mainwindow/SmartFolders/QVBox.h"
#include "mainwindow/SmartFolders/QVCriterionController.h"
#include "platform/Localization.h"
#include "platform/TextValue.h"
#include "views/Controls/QVTextView.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace C = QVContract;
namespace R = QVSmartFolderRules;

namespace {

constexpr int kSheetWidth = 600;
// The index of the second entry in the transfer pop-up, whose text changes with the site's type.
constexpr int kTransferToLibrary = 1;

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

QVSmartFolderEditor* QVSmartFolderEditor::editor(QWidget* owner)
{
    return new QVSmartFolderEditor(owner);
}

QVSmartFolderEditor::QVSmartFolderEditor(QWidget* owner)
    : QVRuleSheet(owner)
    , mSmartFolderNameField(new QLineEdit(this))
    , mSiteNamesPopup(new QComboBox(this))
    , mCriteriaSelectionPopup(new QComboBox(this))
    , mTransferOptionPopup(new QComboBox(this))
    , mCriteriaBox(new QVBox(this))
    , mActionBox(new QVBox(this))
    , mCriteriaEditor(new QVRuleEditor(mCriteriaBox, this))
    , mActionEditor(new QVRuleEditor(mActionBox, this))
{
    setWindowTitle(Localization::string(QStringLiteral("Smart_Folder_Name")));
    setMinimumWidth(kSheetWidth);
    // One delegate serves both editors, so each delegate method compares the editor pointer with
    // mCriteriaEditor to pick the right set or titles.
    mCriteriaEditor->setDelegate(this);
    mCriteriaEditor->setControllerClass<QVCriterionController>();
    mActionEditor->setDelegate(this);
    mActionEditor->setControllerClass<QVActionController>();

    // In the order of the stored "FILTER_SELECTION_KEY" and "TRANSFER_OPTION_KEY" indexes.
    mCriteriaSelectionPopup->addItems({ Localization::string(QStringLiteral("Smart_Folder_Match_All")),
        Localization::string(QStringLiteral("Smart_Folder_Match_Any")) });
    // The second entry starts empty because its text depends on the selected site;
    // updateTransferTitle fills it in.
    mTransferOptionPopup->addItems({ Localization::string(QStringLiteral("Smart_Folder_Do_Not_Transfer")), QString() });
    mSiteNamesPopup->setMinimumWidth(200);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(Localization::string(QStringLiteral("Smart_Folder_Name_Label")), mSmartFolderNameField);
    form->addRow(Localization::string(QStringLiteral("Smart_Folder_Site_Label")), mSiteNamesPopup);

    auto* match = new QHBoxLayout;
    match->addWidget(new QLabel(Localization::string(QStringLiteral("Smart_Folder_Match_Before")), this));
    match->addWidget(mCriteriaSelectionPopup);
    match->addWidget(new QLabel(Localization::string(QStringLiteral("Smart_Folder_Match_After")), this));
    match->addStretch(1);

    auto* transfer = new QFormLayout;
    transfer->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    transfer->addRow(Localization::string(QStringLiteral("Smart_Folder_When_Downloaded")), mTransferOptionPopup);

    auto* layout = new QVBoxLayout(this);
    // Ties the sheet's minimum and maximum size to the layout, whose needs change as rule rows
    // come and go.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->addLayout(form);
    layout->addSpacing(10);
    layout->addWidget(sectionLabel(Localization::string(QStringLiteral("Smart_Folder_Criteria")), this));
    layout->addLayout(match);
    layout->addWidget(mCriteriaBox);
    layout->addSpacing(10);
    layout->addWidget(sectionLabel(Localization::string(QStringLiteral("Smart_Folder_Actions")), this));
    layout->addWidget(mActionBox);
    layout->addLayout(transfer);
    layout->addSpacing(6);
    layout->addWidget(buttonBox());

    // Meant for the user's choice: setSites and setRules block this signal while they change the
    // pop-up, and rebuild or call selectSite on their own terms.
    connect(mSiteNamesPopup, &QComboBox::currentIndexChanged, this, [this] { selectSite(); });
    QVTextView::fieldEditor().manageLineEdit(mSmartFolderNameField);
}

// The order matters: setRules looks up its site in the list setSites stored, and a name in the
// rules replaces the default that setName puts in first. The callback is wrapped to add the editor
// as its first argument and is in place before the sheet opens.
void QVSmartFolderEditor::editWithRules(
    const std::optional<QVariantMap>& rules, const QVariantList& sites, DidEnd didEnd)
{
    setSites(sites);
    setName(QString());
    setRules(rules);
    setDidEnd([this, didEnd = std::move(didEnd)](int code, const std::optional<QVariantMap>& result) {
        if (didEnd)
            didEnd(this, code, result);
    });
    beginSheet();
}

void QVSmartFolderEditor::setSites(const QVariantList& sites)
{
    QVariantList offered;
    for (const QVariant& value : sites) {
        const QVariantMap capability = value.toMap().value(C::kSearchCapability).toMap();
        // One true capability is enough to keep a site; a site with an empty map or only false
        // values is dropped, as it would leave no criterion to choose.
        const bool offersSome = std::any_of(
            capability.cbegin(), capability.cend(), [](const QVariant& offers) { return offers.toBool(); });
        if (offersSome)
            offered.append(value);
    }
    // An unchanged list returns here, which keeps the pop-up and the current selection as they
    // are.
    if (offered == mSites && mSiteNamesPopup->count() == mSites.size())
        return;
    mSites = offered;
    // Adding the first item to an empty pop-up makes it current. Unblocked, that would run
    // selectSite halfway through the refill, with mSelectedSiteIndex not yet reset. The rule rows
    // are left alone here; setRules or selectSite rebuilds them.
    const QSignalBlocker blocker(mSiteNamesPopup);
    mSiteNamesPopup->clear();
    for (const QVariant& site : std::as_const(mSites))
        mSiteNamesPopup->addItem(site.toMap().value(C::kSiteName).toString());
    mSelectedSiteIndex = 0;
    updateOkButton();
}

// Carries the entered rules over to the newly chosen site. Rules the site does not offer are
// dropped, and an editor left with none gets one fresh row. For example, moving from a type 1 site
// to a type 0 site with only a slideshow action leaves a single new action row.
void QVSmartFolderEditor::selectSite()
{
    if (mSiteNamesPopup->currentIndex() < 0)
        return;
    mSelectedSiteIndex = mSiteNamesPopup->currentIndex();
    // Read before anything is replaced, because the rows are the only place that holds what the
    // user has entered so far.
    const QVariantList criteria = mCriteriaEditor->rulesInfo();
    const QVariantList actions = mActionEditor->rulesInfo();
    // Both sets start full again for the new site, so the kept rules are tested against all it
    // offers and not against what the old rows left free.
    initFilters();
    initActions();

    std::vector<QVRuleEditor::ControllerPtr> criterionRows = createCriteriaControllers(criteria);
    if (criterionRows.empty()) {
        mCriteriaEditor->removeAllRules();
        mCriteriaEditor->addRule();
    } else {
        mCriteriaEditor->updateRuleControllers(std::move(criterionRows));
    }
    // A site without slideshows loses that action; the others stay.
    QVariantList keptActions;
    for (const QVariant& action : actions) {
        if (mAvailableActions.count(action.toMap().value(R::kActionKey).toInt()) != 0)
            keptActions.append(action);
    }
    std::vector<QVRuleEditor::ControllerPtr> actionRows = createActionControllers(keptActions);
    if (actionRows.empty()) {
        mActionEditor->removeAllRules();
        mActionEditor->addRule();
    } else {
        mActionEditor->updateRuleControllers(std::move(actionRows));
    }
    updateTransferTitle();
}

// The first problem found is the one reported. With an empty title criterion and a past download
// time on a type 1 site, the user sees only the missing photo name. Rating criteria are not
// checked for an empty value.
std::optional<QVRuleAlert> QVSmartFolderEditor::validateRules(
    const QVariantMap& rules, int siteType, const QDateTime& now)
{
    if (rules.value(R::kSmartFolderName).toString().isEmpty())
        return QVRuleAlert { QStringLiteral("ERROR_NO_FOLDER_NAME"), QStringLiteral("MSG_NO_FOLDER_NAME") };
    const QVariantList filters = rules.value(R::kFilters).toList();
    for (const QVariant& value : filters) {
        const QVariantMap filter = value.toMap();
        const int kind = filter.value(R::kFilterKey).toInt();
        const bool empty = filter.value(R::kValueKey).toString().isEmpty();
        if (kind == R::kFilterTitle && empty) {
            if (siteType == 1)
                return QVRuleAlert { QStringLiteral("ERROR_NO_PHOTO_NAME"), QStringLiteral("MSG_NO_PHOTO_NAME") };
            return QVRuleAlert { QStringLiteral("ERROR_NO_VIDEO_NAME"), QStringLiteral("MSG_NO_VIDEO_NAME") };
        }
        if (kind == R::kFilterAuthor && empty)
            return QVRuleAlert { QStringLiteral("ERROR_NO_AUTOR_NAME"), QStringLiteral("MSG_NO_AUTOR_NAME") };
    }
    return validateDownloadTimes(rules.value(R::kActions).toList(), now);
}

int QVSmartFolderEditor::filterIDForKey(const QString& key)
{
    if (key == C::kTitleFilter)
        return R::kFilterTitle;
    if (key == C::kAuthorFilter)
        return R::kFilterAuthor;
    if (key == C::kRatingFilter)
        return R::kFilterRating;
    return -1;
}

// Any editor other than the criteria editor is taken to be the action editor.
std::set<int> QVSmartFolderEditor::ruleIDsAlvailable(const QVRuleEditor* editor) const
{
    return editor == mCriteriaEditor ? mAvailableFilters : mAvailableActions;
}

QString QVSmartFolderEditor::titleForRuleIDEditor(int ruleID, const QVRuleEditor* editor) const
{
    return editor == mCriteriaEditor ? titleForFilterID(ruleID) : titleForActionID(ruleID);
}

void QVSmartFolderEditor::ruleControllerDidSelectRuleIDPreviousRuleIDEditor(
    RuleControllerInterface*, int ruleID, int previousRuleID, QVRuleEditor* editor)
{
    // The set is updated before the reload, because the reload asks for the free IDs again. If a
    // row changes from 0 to 1 while {1, 2} is free, the set becomes {0, 2} and the other rows can
    // now offer 0.
    takeRuleID(editor == mCriteriaEditor ? mAvailableFilters : mAvailableActions, ruleID, previousRuleID);
    editor->reload();
}

// The site ID goes out under R::kSiteKey, but setRules looks for it under C::kSiteId, so a result
// cannot be handed back for editing without that key. The two pop-up choices are stored as
// indexes, which ties their item order to saved rules.
QVariantMap QVSmartFolderEditor::currentRules() const
{
    return { { R::kSiteKey, selectedSite().value(C::kSiteId).toString() },
        { R::kSmartFolderName, mSmartFolderNameField->text() },
        { R::kFilterSelectionKey, mCriteriaSelectionPopup->currentIndex() },
        { R::kFilters, mCriteriaEditor->rulesInfo() }, { R::kActions, mActionEditor->rulesInfo() },
        { R::kTransferOptionKey, mTransferOptionPopup->currentIndex() } };
}

std::optional<QVRuleAlert> QVSmartFolderEditor::validateRules(const QVariantMap& rules) const
{
    return validateRules(rules, selectedSiteType(), now());
}

QVariantMap QVSmartFolderEditor::selectedSite() const
{
    // QList::value returns an invalid QVariant for an index out of range, so an empty site list
    // gives an empty map here instead of a failed access.
    return mSites.value(mSelectedSiteIndex).toMap();
}

int QVSmartFolderEditor::selectedSiteType() const
{
    return TextValue::intValue(selectedSite().value(C::kSiteType));
}

// Refills the set as if no row existed, so the caller has to rebuild the criterion rows
// afterwards. A capability map with TitleFilter and RatingFilter true and AuthorFilter false gives
// {0, 2}; unknown keys map to -1 and are skipped.
void QVSmartFolderEditor::initFilters()
{
    mAvailableFilters.clear();
    const QVariantMap capability = selectedSite().value(C::kSearchCapability).toMap();
    for (auto it = capability.cbegin(); it != capability.cend(); ++it) {
        const int id = filterIDForKey(it.key());
        if (id != -1 && it.value().toBool())
            mAvailableFilters.insert(id);
    }
}

// Like initFilters, this ignores existing rows. The two download actions exist for every site, the
// slideshow only for type 1.
void QVSmartFolderEditor::initActions()
{
    mAvailableActions = { R::kActionDownloadNow, R::kActionDownloadLater };
    if (selectedSiteType() == 1)
        mAvailableActions.insert(R::kActionCreateSlideshow);
}

// Call this after initFilters and before the new rows are added, while the set still holds every
// ID the site offers. Stored order is kept, and filters the site does not offer are left out.
std::vector<QVRuleEditor::ControllerPtr> QVSmartFolderEditor::createCriteriaControllers(
    const QVariantList& filters) const
{
    std::vector<QVRuleEditor::ControllerPtr> rows;
    for (const QVariant& value : filters) {
        const QVariantMap filter = value.toMap();
        // The default of -1 is never in the set, so a filter without a key is skipped. A plain
        // toInt would read it as 0, the title's ID.
        if (mAvailableFilters.count(filter.value(R::kFilterKey, -1).toInt()) == 0)
            continue;
        auto row = std::make_unique<QVCriterionController>();
        row->setInfo(filter);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Makes a row for each action without consulting the free set; selectSite filters its list before
// calling.
std::vector<QVRuleEditor::ControllerPtr> QVSmartFolderEditor::createActionControllers(const QVariantList& actions)
{
    std::vector<QVRuleEditor::ControllerPtr> rows;
    for (const QVariant& action : actions) {
        auto row = std::make_unique<QVActionController>();
        row->setInfo(action.toMap());
        rows.push_back(std::move(row));
    }
    return rows;
}

void QVSmartFolderEditor::setName(const QString& name)
{
    mSmartFolderNameField->setText(name.isEmpty() ? Localization::string(QStringLiteral("Untitled")) : name);
}

// Without rules the first site is selected and selectSite makes the starting rows. With rules, the
// site is settled first, then the free sets, then the rows, since each step reads what the one
// before it set.
void QVSmartFolderEditor::setRules(const std::optional<QVariantMap>& rules)
{
    if (!rules) {
        if (mSiteNamesPopup->count() > 0) {
            const QSignalBlocker blocker(mSiteNamesPopup);
            mSiteNamesPopup->setCurrentIndex(0);
        }
        // Called directly because the signal is blocked above, and would not fire anyway if the
        // index was already 0.
        selectSite();
        return;
    }
    setName(rules->value(R::kSmartFolderName).toString());
    // A folder whose site is no longer offered starts on the first offered site.
    const QString siteId = rules->value(C::kSiteId).toString();
    mSelectedSiteIndex = 0;
    for (qsizetype i = 0; i < mSites.size(); ++i) {
        if (mSites.at(i).toMap().value(C::kSiteId).toString() == siteId) {
            mSelectedSiteIndex = static_cast<int>(i);
            break;
        }
    }
    {
        // Unblocked, the change of index would run selectSite and rebuild rows from the old
        // contents just before they are replaced below.
        const QSignalBlocker blocker(mSiteNamesPopup);
        mSiteNamesPopup->setCurrentIndex(mSites.isEmpty() ? -1 : mSelectedSiteIndex);
    }
    initFilters();
    initActions();
    // A missing key reads as 0, which selects the first entry, matching all criteria.
    mCriteriaSelectionPopup->setCurrentIndex(rules->value(R::kFilterSelectionKey).toInt());

    // The sheet always offers a row of each kind to start from, even when nothing stored survives.
    mCriteriaEditor->removeAllRules();
    std::vector<QVRuleEditor::ControllerPtr> criterionRows
        = createCriteriaControllers(rules->value(R::kFilters).toList());
    if (criterionRows.empty())
        mCriteriaEditor->addRule();
    else
        mCriteriaEditor->setRuleControllers(std::move(criterionRows));
    mActionEditor->removeAllRules();
    std::vector<QVRuleEditor::ControllerPtr> actionRows = createActionControllers(rules->value(R::kActions).toList());
    if (actionRows.empty())
        mActionEditor->addRule();
    else
        mActionEditor->setRuleControllers(std::move(actionRows));

    const int transfer = rules->value(R::kTransferOptionKey).toInt();
    // An index outside the pop-up falls back to 0, no transfer: with two entries, -1 and 2 both
    // become 0.
    mTransferOptionPopup->setCurrentIndex(transfer >= 0 && transfer < mTransferOptionPopup->count() ? transfer : 0);
    updateTransferTitle();
}

// The name criterion is worded by the site's type, so titles must be asked for again after the
// site changes.
QString QVSmartFolderEditor::titleForFilterID(int filterID) const
{
    switch (filterID) {
    case R::kFilterTitle:
        return Localization::string(
            selectedSiteType() == 0 ? QStringLiteral("Video Name") : QStringLiteral("Photo Name"));
    case R::kFilterAuthor:
        return Localization::string(QStringLiteral("Author Name"));
    case R::kFilterRating:
        return Localization::string(QStringLiteral("Rating"));
    default:
        return {};
    }
}

// Only the text of the entry is replaced, so the user's current transfer choice survives a change
// of site.
void QVSmartFolderEditor::updateTransferTitle()
{
    mTransferOptionPopup->setItemText(kTransferToLibrary,
        Localization::string(
            selectedSiteType() != 0 ? QStringLiteral("Transfer_Photo_Title") : QStringLiteral("Transfer_Video_Title")));
}

void QVSmartFolderEditor::updateOkButton()
{
    // Without a site the folder could query nothing.
    buttonBox()->button(QDialogButtonBox::Ok)->setEnabled(!mSites.isEmpty());
}
