#pragma once

#include "mainwindow/SmartFolders/QVRuleEditorDelegate.h"

#include <QDateTime>
#include <QDialog>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class AlertPresenter;
class QDialogButtonBox;

// Why a sheet refused its rules: the string-table keys of the alert's title and message.
struct QVRuleAlert {
    QString titleKey;
    QString messageKey;
    bool operator==(const QVRuleAlert&) const = default;
};

// What the smart-folder and favourites sheets share: a window-modal dialog with OK and Cancel whose OK checks
// the rules first (an alert with its OK button only tells what is wrong, and the sheet stays open with everything
// entered), the free-ID bookkeeping of their rule editors, and the end: the owner's callback gets the return code (1
// OK, 0 Cancel) and the rules (only with 1), then the sheet deletes itself.
class QVRuleSheet : public QDialog, public QVRuleEditorDelegate {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Where the refusals go; without one, the program's shared presenter.
    void setAlertPresenter(std::shared_ptr<AlertPresenter> presenter);
    // The current time the "Download Later" check compares with.
    void setClock(Clock clock) { mClock = std::move(clock); }
    QDialogButtonBox* buttonBox() const { return mButtonBox; }
    // The accepted rules (empty before OK succeeded).
    QVariantMap modifiedRules() const { return mModifiedRules; }

    // OK: the rules are checked, and kept when sound; cancel: nothing is kept.
    void accept() override;

    // The first "Download Later" action whose time is earlier than now, as its alert.
    static std::optional<QVRuleAlert> validateDownloadTimes(const QVariantList& actions, const QDateTime& now);
    // The rule-editor delegate's answer to a new choice in a row: the new ID is taken, the old one freed.
    static void takeRuleID(std::set<int>& freeIDs, int ruleID, int previousRuleID);
    // "Download Now", "Download Later", "Create Slideshow".
    static QString titleForActionID(int actionID);

protected:
    explicit QVRuleSheet(QWidget* owner);
    // The rules as the controls show them now, and their check.
    virtual QVariantMap currentRules() const = 0;
    virtual std::optional<QVRuleAlert> validateRules(const QVariantMap& rules) const = 0;
    // Whoever is told of the end; called once, then the sheet is deleted.
    void setDidEnd(std::function<void(int returnCode, const std::optional<QVariantMap>& rules)> didEnd);
    // Opens the sheet on its owner without blocking.
    void beginSheet();
    QDateTime now() const;

private:
    void didEndSheet(int returnCode);

    QDialogButtonBox* mButtonBox;
    std::shared_ptr<AlertPresenter> mAlertPresenter;
    Clock mClock;
    std::function<void(int, const std::optional<QVariantMap>&)> mDidEnd;
    QVariantMap mModifiedRules;
};
