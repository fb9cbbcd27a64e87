#pragma once

#include "support/ScriptedAlerts.h"

#include <QDialog>

#include <memory>

namespace qvtest {

// Scripted alerts, with the program's own dialogs (sheets, the account window) opened as the program opens them,
// so that a test can fill them in and answer them with their buttons. Installed while it lives.
class DialogShowingAlerts : public ScriptedAlerts {
public:
    static std::shared_ptr<DialogShowingAlerts> install()
    {
        auto alerts = std::make_shared<DialogShowingAlerts>();
        AlertPresenter::setShared(alerts);
        return alerts;
    }

    void openDialog(QDialog* dialog, Answer answer) override
    {
        QObject::connect(
            dialog, &QDialog::finished, dialog,
            [answer](int result) {
                if (answer)
                    answer(result);
            },
            Qt::SingleShotConnection);
        dialog->open();
    }
};

} // namespace qvtest
