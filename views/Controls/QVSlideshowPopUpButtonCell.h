#pragma once

#include "views/Controls/QVThreeSliceImages.h"

// The state of the slideshow editor's pop-up (0 disabled, 1 normal, 2 clicked) and the pictures it draws.
// The clicked look lasts one drawing: choosing the pictures for state 2 sets the state back to 1.
class QVSlideshowPopUpButtonCell {
public:
    void setButtonState(int state) { mButtonState = state; }
    int buttonState() const { return mButtonState; }

    QVThreeSliceImages imagesForDrawing();

private:
    int mButtonState = 1;
};
