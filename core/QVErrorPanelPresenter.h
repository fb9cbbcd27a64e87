#pragma once

#include <QString>

// The small heads-up error panel of the single-video lookup, as the engine sees it. The application installs a
// widget behind it (the engine links no widgets); without one, errors are only remembered by the lookup.
// Every call comes on the main thread.
class QVErrorPanelPresenter {
public:
    virtual ~QVErrorPanelPresenter() = default;

    // Shows the text and brings the panel to the front, at the bottom right of the main screen.
    virtual void showErrorText(const QString& text) = 0;
    // Hides the panel when it is shown.
    virtual void hideErrorPanel() = 0;
    virtual bool isErrorPanelShown() const = 0;
};
