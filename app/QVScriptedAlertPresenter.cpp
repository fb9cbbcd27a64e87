/*
 * Alerts and dialogs draw from one shared queue of answers, in the order they are requested. An
 * answer is taken and resolved at once but delivered from the event loop, so a caller gets it
 * after its own call has returned. The same number is a button index for an alert and a result
 * code for a dialog, so a list must follow the exact sequence of requests.
 */
#include "app/QVScriptedAlertPresenter.h"

#include "app/Middleware/QVSpyLog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

QVScriptedAlertPresenter::QVScriptedAlertPresenter(QList<int> answers)
    : mAnswers(std::move(answers))
{
}

QList<int> QVScriptedAlertPresenter::answersFromText(const QString& text)
{
    QList<int> answers;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Blank parts and unknown words are left out and take no place: "0, Escape,maybe,2" gives
        // 0, -1, 2.
        const QString word = part.trimmed().toLower();
        bool ok = false;
        const int value = word.toInt(&ok);
        if (ok)
            answers.append(value);
        else if (word == QStringLiteral("escape"))
            answers.append(kEscape);
        else if (word == QStringLiteral("return"))
            answers.append(kReturn);
    }
    return answers;
}

int QVScriptedAlertPresenter::nextAnswer(int fallback)
{
    return mAnswers.isEmpty() ? fallback : mAnswers.takeFirst();
}

void QVScriptedAlertPresenter::showAlert(const Alert& alert, QWidget*, Answer answer)
{
    mShown.append(alert.key);
    mTones.append(alert.tone);
    mMessages.append(alert.message);
    QVSpyLog::note(QStringLiteral("alert ") + alert.key);
    int chosen = nextAnswer(kReturn);
    if (chosen == kEscape)
        chosen = alert.escapeAnswer();
    else if (chosen == kReturn)
        chosen = alert.returnAnswer();
    QTimer::singleShot(0, QCoreApplication::instance(), [answer, chosen] {
        if (answer)
            answer(chosen);
    });
}

void QVScriptedAlertPresenter::openDialog(QDialog* dialog, Answer answer)
{
    mShown.append(dialog->objectName());
    QVSpyLog::note(QStringLiteral("dialog ") + dialog->objectName());
    QObject::connect(dialog, &QDialog::finished, dialog, [answer](int result) {
        if (answer)
            answer(result);
    });
    int chosen = nextAnswer(QDialog::Accepted);
    if (chosen == kEscape)
        chosen = QDialog::Rejected;
    else if (chosen == kReturn)
        chosen = QDialog::Accepted;
    // The dialog need not have been shown: done() emits finished, which carries the result to
    // answer.
    QTimer::singleShot(0, dialog, [dialog = QPointer<QDialog>(dialog), chosen] {
        if (dialog)
            dialog->done(chosen);
    });
}
