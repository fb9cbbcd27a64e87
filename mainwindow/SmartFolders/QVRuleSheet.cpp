/*
 * Runs a rule sheet from opening to deletion. OK goes through accept, which reads the rules from
 * the subclass and has it check them, then either shows an alert and stays open or stores the
 * rules and closes. OK and Cancel both end in QDialog's finished signal, where didEndSheet reports
 * to the stored callback and schedules the deletion. The callback must be set before the sheet
 * ends, or the result reaches nobody.
 */
#include "mainwindow/SmartFolders/QVRuleSheet.h"

#include "core/contract/QVSmartFolderRules.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include <utility>

namespace R = QVSmartFolderRules;

QVRuleSheet::QVRuleSheet(QWidget* owner)
    : QDialog(owner)
    , mButtonBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowModality(Qt::WindowModal);
    mButtonBox->button(QDialogButtonBox::Ok)->setText(Localization::string(QStringLiteral("OK")));
    mButtonBox->button(QDialogButtonBox::Cancel)->setText(Localization::string(QStringLiteral("Cancel")));
    connect(mButtonBox, &QDialogButtonBox::accepted, this, &QVRuleSheet::accept);
    connect(mButtonBox, &QDialogButtonBox::rejected, this, &QVRuleSheet::reject);
    connect(this, &QDialog::finished, this, &QVRuleSheet::didEndSheet);
}

void QVRuleSheet::setAlertPresenter(std::shared_ptr<AlertPresenter> presenter)
{
    mAlertPresenter = std::move(presenter);
}

void QVRuleSheet::accept()
{
    const QVariantMap rules = currentRules();
    if (const std::optional<QVRuleAlert> alert = validateRules(rules)) {
        AlertPresenter& presenter = mAlertPresenter ? *mAlertPresenter : AlertPresenter::shared();
        presenter.showAlert(
            Alert::fromKeys(alert->titleKey, alert->messageKey, { QStringLiteral("OK_Button_Title") }), this, {});
        return;
    }
    // Stored before QDialog::accept, because that call emits finished and didEndSheet copies the
    // rules from here.
    mModifiedRules = rules;
    QDialog::accept();
}

std::optional<QVRuleAlert> QVRuleSheet::validateDownloadTimes(const QVariantList& actions, const QDateTime& now)
{
    for (const QVariant& value : actions) {
        const QVariantMap action = value.toMap();
        if (action.value(R::kActionKey).toInt() != R::kActionDownloadLater)
            continue;
        // A missing time counts as earlier: the schedule could not use it.
        const QDateTime time = action.value(R::kDownloadTime).toDateTime();
        // A time equal to now passes: with now at 12:00, 11:59 is refused and 12:00 is accepted.
        if (!time.isValid() || time < now)
            return QVRuleAlert { QStringLiteral("ERROR_EARLIER_DOWNLOAD_DATE"),
                QStringLiteral("MSG_EARLIER_DOWNLOAD_DATE") };
    }
    return std::nullopt;
}

// With free IDs {1, 2}, a row changing from 0 to 1 leaves {0, 2}. An ID chosen again by its own
// row is not put back, or another row could take it too.
void QVRuleSheet::takeRuleID(std::set<int>& freeIDs, int ruleID, int previousRuleID)
{
    if (ruleID != -1)
        freeIDs.erase(ruleID);
    if (previousRuleID != -1 && previousRuleID != ruleID)
        freeIDs.insert(previousRuleID);
}

QString QVRuleSheet::titleForActionID(int actionID)
{
    switch (actionID) {
    case R::kActionDownloadNow:
        return Localization::string(QStringLiteral("Download Now"));
    case R::kActionDownloadLater:
        return Localization::string(QStringLiteral("Download Later"));
    case R::kActionCreateSlideshow:
        return Localization::string(QStringLiteral("Create Slideshow"));
    default:
        return {};
    }
}

void QVRuleSheet::setDidEnd(std::function<void(int, const std::optional<QVariantMap>&)> didEnd)
{
    mDidEnd = std::move(didEnd);
}

void QVRuleSheet::beginSheet()
{
    open();
}

QDateTime QVRuleSheet::now() const
{
    return mClock ? mClock() : QDateTime::currentDateTime();
}

void QVRuleSheet::didEndSheet(int returnCode)
{
    const int code = returnCode == QDialog::Accepted ? 1 : 0;
    std::optional<QVariantMap> rules;
    if (code == 1)
        rules = mModifiedRules;
    hide();
    // The callback is moved out before it runs, so a second end cannot call it again. deleteLater
    // waits for the event loop, which keeps the sheet alive during the call.
    if (auto didEnd = std::exchange(mDidEnd, nullptr))
        didEnd(code, rules);
    deleteLater();
}
