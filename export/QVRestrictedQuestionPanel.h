#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

// The question asked before a restricted video goes to the library: a bold message, an information line, a
// Transfer and a Cancel button, and a check box that applies the answer to every restricted video that follows
// (shown only when another one follows). Transfer accepts the dialog, Cancel and Escape reject it.
class QVRestrictedQuestionPanel : public QDialog {
    Q_OBJECT

public:
    QVRestrictedQuestionPanel(const QString& title, const QString& subTitle, const QString& okString,
        const QString& cancelString, bool showApplyToAll, QWidget* parent = nullptr);

    bool applyToAll() const;
    QString messageText() const;

    // The title cut until its one-line width is below four widths of the field: each pass puts "..." in place
    // of its last four characters.
    static QString fitTitle(const QString& title, const QFontMetrics& metrics, int fieldWidth);

    static constexpr int kMessageFieldWidth = 320;

private:
    QLabel* mMessageField = nullptr;
    QLabel* mInformation = nullptr;
    QCheckBox* mCheckBox = nullptr;
    QPushButton* mOKButton = nullptr;
    QPushButton* mCancelButton = nullptr;
};
