#include "views/Controls/QVSlideshowPopUpButtonCell.h"

QVThreeSliceImages QVSlideshowPopUpButtonCell::imagesForDrawing()
{
    if (mButtonState == 0) {
        // The left disabled picture's name has a capital D; the others do not.
        return { QStringLiteral("popup_left_Disable"), QStringLiteral("popup_middle_disable"),
            QStringLiteral("popup_right_disable") };
    }
    if (mButtonState == 2) {
        mButtonState = 1;
        return { QStringLiteral("popup_left_click"), QStringLiteral("popup_middle_click"),
            QStringLiteral("popup_right_click") };
    }
    return { QStringLiteral("popup_left_normal"), QStringLiteral("popup_middle_normal"),
        QStringLiteral("popup_right_normal") };
}
