/*
 * Edits one criterion as a row with three pages, added in the order of the filter IDs so that the
 * base class can show a page by its ID. info writes the selected filter with the value from that
 * filter's controls alone, so text left on another page is not stored. setInfo fills the controls
 * of one page and then selects it.
 */
#include "mainwindow/SmartFolders/QVCriterionController.h"

#include "platform/Localization.h"

#include "core/contract/QVSmartFolderRules.h"
#include "mainwindow/SmartFolders/QVLevelIndicator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

namespace R = QVSmartFolderRules;

namespace {

constexpr int kOptionPopupWidth = 120;

// Has one entry, so it offers no choice, and info does not read its index.
QComboBox* textOptionPopup()
{
    auto* popup = new QComboBox;
    popup->addItem(Localization::string(QStringLiteral("Rule_Contains")));
    popup->setFixedWidth(kOptionPopupWidth);
    return popup;
}

QLineEdit* textField(const QString& name)
{
    auto* field = new QLineEdit;
    field->setAccessibleName(name);
    field->setClearButtonEnabled(true);
    return field;
}

} // namespace

QVCriterionController::QVCriterionController()
    : mNameOptionPopup(textOptionPopup())
    , mAuthorOptionPopup(textOptionPopup())
    , mRatingOptionPopup(new QComboBox)
    , mNameField(textField(Localization::string(QStringLiteral("Rule_Name_Field"))))
    , mAuthorField(textField(Localization::string(QStringLiteral("Rule_Author_Field"))))
    , mRatingIndicator(new QVLevelIndicator)
{
    QHBoxLayout* title = addOptionsPage();
    title->addWidget(mNameOptionPopup);
    title->addWidget(mNameField, 1);

    QHBoxLayout* author = addOptionsPage();
    author->addWidget(mAuthorOptionPopup);
    author->addWidget(mAuthorField, 1);

    QHBoxLayout* rating = addOptionsPage();
    // In the order of the rating comparisons of the rules.
    mRatingOptionPopup->addItems(
        { Localization::string(QStringLiteral("Rule_Is")), Localization::string(QStringLiteral("Rule_Is_Less_Than")),
            Localization::string(QStringLiteral("Rule_Is_Greater_Than")) });
    mRatingOptionPopup->setFixedWidth(kOptionPopupWidth);
    rating->addWidget(mRatingOptionPopup);
    rating->addWidget(mRatingIndicator);
    rating->addStretch(1);
}

QVariantMap QVCriterionController::info() const
{
    const int filter = selectedRuleID();
    switch (filter) {
    // The option written is the constant and not the pop-up's index, which is 0 for its single
    // entry.
    case R::kFilterTitle:
        return { { R::kFilterKey, filter }, { R::kOptionKey, R::kTextOption }, { R::kValueKey, mNameField->text() } };
    case R::kFilterAuthor:
        return { { R::kFilterKey, filter }, { R::kOptionKey, R::kTextOption }, { R::kValueKey, mAuthorField->text() } };
    // The index is the comparison, so "less than four stars" gives option 1 and value 4.0.
    case R::kFilterRating:
        return { { R::kFilterKey, filter }, { R::kOptionKey, mRatingOptionPopup->currentIndex() },
            { R::kValueKey, mRatingIndicator->value() } };
    // A row without a known filter, for instance -1, gives its ID alone, with no option or value.
    default:
        return { { R::kFilterKey, filter } };
    }
}

void QVCriterionController::setInfo(const QVariantMap& info)
{
    const int filter = info.value(R::kFilterKey, -1).toInt();
    if (filter == R::kFilterTitle) {
        mNameField->setText(info.value(R::kValueKey).toString());
    } else if (filter == R::kFilterAuthor) {
        mAuthorField->setText(info.value(R::kValueKey).toString());
    } else if (filter == R::kFilterRating) {
        const int option = info.value(R::kOptionKey).toInt();
        // An index outside the three comparisons leaves the pop-up unchanged; a missing one reads
        // as 0, the first.
        if (option >= 0 && option < mRatingOptionPopup->count())
            mRatingOptionPopup->setCurrentIndex(option);
        // setValue rounds and clamps what was stored: 3.6 shows four stars, 7 shows five.
        mRatingIndicator->setValue(info.value(R::kValueKey).toDouble());
    }
    showRule(filter);
}
