#pragma once

#include "platform/AlertPresenter.h"

#include <QList>

#include <functional>
#include <memory>
#include <utility>

namespace qvtest {

// An alert presenter that records every alert and answers it at once with the button the test chose (none:
// the alert stays unanswered). Installed while it lives.
class ScriptedAlerts : public AlertPresenter {
public:
    static std::shared_ptr<ScriptedAlerts> install()
    {
        auto alerts = std::make_shared<ScriptedAlerts>();
        AlertPresenter::setShared(alerts);
        return alerts;
    }
    static void uninstall() { AlertPresenter::setShared(nullptr); }

    void showAlert(const Alert& alert, QWidget*, Answer answer) override
    {
        shown.append(alert);
        if (answerWith >= 0 && answer)
            answer(answerWith);
        else if (answer)
            open.append(answer);
    }
    void openDialog(QDialog*, Answer) override { }

    // Answers the alerts left open, with this button.
    void answerPending(int button)
    {
        const QList<Answer> answers = std::exchange(open, {});
        for (const Answer& answer : answers)
            answer(button);
    }

    QList<Alert> shown;
    int answerWith = -1; // the button index every alert is answered with; -1 leaves them open
    QList<Answer> open; // the answers of the alerts left open
};

} // namespace qvtest
