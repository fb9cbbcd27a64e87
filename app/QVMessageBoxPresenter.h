#pragma once

#include "platform/AlertPresenter.h"

// Alerts as message boxes and dialogs opened with open(): window-modal on their parent, never a nested event
// loop. Main thread only.
class QVMessageBoxPresenter : public AlertPresenter {
public:
    void showAlert(const Alert& alert, QWidget* parent, Answer answer) override;
    void openDialog(QDialog* dialog, Answer answer) override;
};
