/*
 * Holds the one presenter through which alerts and dialogs are shown, and works out which button
 * Return and Escape stand for. Until setShared installs a presenter, shared() creates one that
 * logs each alert and answers it by itself, so callers waiting for an answer still go on.
 */
#include "AlertPresenter.h"

#include "Localization.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace {

// Keeps the program going when nothing was installed (tools, engine tests): the alert goes to the log.
class LoggingPresenter : public AlertPresenter {
public:
    void showAlert(const Alert& alert, QWidget*, Answer answer) override
    {
        qWarning("Alert: %s %s", qUtf8Printable(alert.title), qUtf8Printable(alert.message));
        // The answer is queued, never given inside this call, so callers see the same order as
        // with a real box. The index is computed now because the alert is only a reference.
        if (answer)
            QTimer::singleShot(
                0, QCoreApplication::instance(), [answer, chosen = alert.returnAnswer()] { answer(chosen); });
    }
    void openDialog(QDialog*, Answer answer) override
    {
        // 0 is QDialog::Rejected: an unseen dialog counts as dismissed.
        if (answer)
            QTimer::singleShot(0, QCoreApplication::instance(), [answer] { answer(0); });
    }
};

std::mutex gLock; // guards gPresenter
std::shared_ptr<AlertPresenter> gPresenter;

} // namespace

int Alert::returnAnswer() const
{
    // With two buttons, a default of 2 is out of range and gives 0.
    return defaultButton >= 0 && defaultButton < buttons.size() ? defaultButton : 0;
}

int Alert::escapeAnswer() const
{
    if (cancelButton && *cancelButton >= 0 && *cancelButton < buttons.size())
        return *cancelButton;
    const qsizetype cancel = buttons.indexOf(Localization::string(QStringLiteral("Cancel")));
    // Without a "Cancel", three buttons give 2; an empty list gives 0, not -1.
    return int(cancel >= 0 ? cancel : std::max<qsizetype>(buttons.size() - 1, 0));
}

Alert Alert::fromKeys(const QString& titleKey, const QString& messageKey, const QStringList& buttonKeys)
{
    Alert alert;
    alert.key = messageKey;
    alert.title = titleKey.isEmpty() ? QString() : Localization::string(titleKey);
    alert.message = Localization::string(messageKey);
    for (const QString& button : buttonKeys)
        alert.buttons.append(Localization::string(button));
    return alert;
}

AlertPresenter& AlertPresenter::shared()
{
    std::lock_guard guard(gLock);
    if (!gPresenter)
        gPresenter = std::make_shared<LoggingPresenter>();
    return *gPresenter;
}

void AlertPresenter::setShared(std::shared_ptr<AlertPresenter> presenter)
{
    std::lock_guard guard(gLock);
    gPresenter = std::move(presenter);
}
