#pragma once

#include "mainwindow/SmartFolders/QVRuleControllerBase.h"

class QLineEdit;
class QVLevelIndicator;

// A criterion row: the item's title contains a text (0), its author does (1), or its rating compares with a
// number of stars (2).
class QVCriterionController : public QVRuleControllerBase {
public:
    QVCriterionController();

    // {"FILTER_KEY", "OPTION_KEY", "VALUE_KEY"}: the text for title and author (option always 2), the stars as a
    // floating-point number with the comparison's index for the rating.
    QVariantMap info() const override;
    void setInfo(const QVariantMap& info) override;

    QLineEdit* nameField() const { return mNameField; }
    QLineEdit* authorField() const { return mAuthorField; }
    QComboBox* ratingOptionPopup() const { return mRatingOptionPopup; }
    QVLevelIndicator* ratingIndicator() const { return mRatingIndicator; }

private:
    QComboBox* mNameOptionPopup;
    QComboBox* mAuthorOptionPopup;
    QComboBox* mRatingOptionPopup;
    QLineEdit* mNameField;
    QLineEdit* mAuthorField;
    QVLevelIndicator* mRatingIndicator;
};
