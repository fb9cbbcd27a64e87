#pragma once

#include "mainwindow/SmartFolders/QVEditorAlertPresenter.h"

// Shows the alert as a window-modal message box on the sheet, opened without blocking.
class QVMessageBoxAlertPresenter : public QVEditorAlertPresenter {
public:
    void showAlert(QWidget* parent, const QString& titleKey, const QString& messageKey) override;
};
