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
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (ok)
            answers.append(value);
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
    const int chosen = nextAnswer(0);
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
    const int chosen = nextAnswer(QDialog::Accepted);
    QTimer::singleShot(0, dialog, [dialog = QPointer<QDialog>(dialog), chosen] {
        if (dialog)
            dialog->done(chosen);
    });
}
