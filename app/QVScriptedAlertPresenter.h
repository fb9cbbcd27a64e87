#pragma once

#include "platform/AlertPresenter.h"

#include <QList>
#include <QStringList>

// Answers alerts and dialogs without a person: each gets the next answer of its list (the button index, or a
// dialog's result code, or a key pressed as on the message box: Escape or Return); once the list is used up
// alerts get what Return gives and dialogs are accepted. Every alert's key and every dialog's object name is
// recorded, and noted in the spy log. The program uses it when QUORVEL_TEST_ANSWERS is set (a comma-separated
// list; "escape" and "return" name the keys), so that process tests can drive it. Main thread only.
class QVScriptedAlertPresenter : public AlertPresenter {
public:
    inline static constexpr const char* kEnvironment = "QUORVEL_TEST_ANSWERS";
    // Answers that press a key: an alert's cancel or default button; a dialog rejected or accepted.
    inline static constexpr int kEscape = -1;
    inline static constexpr int kReturn = -2;

    explicit QVScriptedAlertPresenter(QList<int> answers = {});
    static QList<int> answersFromText(const QString& text);

    void showAlert(const Alert& alert, QWidget* parent, Answer answer) override;
    void openDialog(QDialog* dialog, Answer answer) override;

    const QStringList& shown() const { return mShown; }
    const QList<Alert::Tone>& tones() const { return mTones; } // of the alerts among them, in turn
    const QStringList& messages() const { return mMessages; } // of the alerts among them, in turn

private:
    int nextAnswer(int fallback);

    QList<int> mAnswers;
    QStringList mShown;
    QList<Alert::Tone> mTones;
    QStringList mMessages;
};
