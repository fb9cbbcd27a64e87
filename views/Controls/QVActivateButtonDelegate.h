#pragma once

// Asked by the slideshow editor's image-drawn controls whether a press should show the pressed look.
class QVActivateButtonDelegate {
public:
    virtual ~QVActivateButtonDelegate() = default;
    virtual bool isActivateButtonNeeded() const = 0;
};
