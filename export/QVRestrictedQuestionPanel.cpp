/*
 * Builds a modal-style question from texts given by the caller and reports the answer through
 * QDialog's result. Everything is laid out once in the constructor, where an empty text hides its
 * label or button instead of leaving it out, so the member pointers stay valid. The caller reads
 * the check box after the dialog has closed.
 */
#include "export/QVRestrictedQuestionPanel.h"

#include "platform/Localization.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QVRestrictedQuestionPanel::QVRestrictedQuestionPanel(const QString& title, const QString& subTitle,
    const QString& okString, const QString& cancelString, bool showApplyToAll, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RestrictedQuestionPanel"));
    auto* layout = new QVBoxLayout(this);

    mMessageField = new QLabel(this);
    mMessageField->setObjectName(QStringLiteral("MessageField"));
    // The same bold font serves the label, its height limit and the fitting of the title;
    // measuring with another font would cut at the wrong place.
    QFont bold = mMessageField->font();
    bold.setBold(true);
    bold.setPointSizeF(12.0);
    mMessageField->setFont(bold);
    mMessageField->setWordWrap(true);
    mMessageField->setFixedWidth(kMessageFieldWidth);
    // A long name wraps to at most three lines; fitTitle keeps it within what three lines can hold.
    mMessageField->setMaximumHeight(3 * QFontMetrics(bold).lineSpacing() + 5);
    mMessageField->setText(fitTitle(title, QFontMetrics(bold), kMessageFieldWidth));
    mMessageField->setVisible(!title.isEmpty());
    layout->addWidget(mMessageField);

    mInformation = new QLabel(subTitle, this);
    mInformation->setObjectName(QStringLiteral("InformationField"));
    mInformation->setWordWrap(true);
    mInformation->setVisible(!subTitle.isEmpty());
    layout->addWidget(mInformation);

    mCheckBox = new QCheckBox(Localization::string(QStringLiteral("ApplyToAllRestricted")), this);
    mCheckBox->setObjectName(QStringLiteral("ApplyToAllCheckBox"));
    mCheckBox->setVisible(showApplyToAll);
    layout->addWidget(mCheckBox);

    auto* buttons = new QDialogButtonBox(this);
    mOKButton = buttons->addButton(okString, QDialogButtonBox::AcceptRole);
    mOKButton->setObjectName(QStringLiteral("TransferButton"));
    mOKButton->setVisible(!okString.isEmpty());
    mOKButton->setDefault(true);
    mCancelButton = buttons->addButton(cancelString, QDialogButtonBox::RejectRole);
    mCancelButton->setObjectName(QStringLiteral("CancelButton"));
    mCancelButton->setVisible(!cancelString.isEmpty());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool QVRestrictedQuestionPanel::applyToAll() const
{
    // isHidden() tells whether the box itself was hidden. isVisible() would be false for every box
    // once the dialog has closed, which is when the answer is read.
    return !mCheckBox->isHidden() && mCheckBox->isChecked();
}

QString QVRestrictedQuestionPanel::messageText() const
{
    return mMessageField->text();
}

QString QVRestrictedQuestionPanel::fitTitle(const QString& title, const QFontMetrics& metrics, int fieldWidth)
{
    QString fitted = title;
    // Each pass makes the text one character shorter. With a field of 320 the limit is 1280: 130
    // characters of 10 pixels each shrink to 129, 128 and then 127 (1270 pixels), which is 124 of
    // the title and the dots. The size test ends the loop at four characters, however wide they
    // are.
    while (fitted.size() > 4 && metrics.horizontalAdvance(fitted) >= 4 * fieldWidth)
        fitted = fitted.left(fitted.size() - 4) + QStringLiteral("...");
    return fitted;
}
