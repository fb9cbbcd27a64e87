/*
 * Looks up both texts and opens a warning box; open returns at once, so WA_DeleteOnClose is what
 * frees the box when the user closes it.
 */
#include "mainwindow/SmartFolders/QVMessageBoxAlertPresenter.h"

#include "platform/Localization.h"

#include <QMessageBox>

void QVMessageBoxAlertPresenter::showAlert(QWidget* parent, const QString& titleKey, const QString& messageKey)
{
    auto* box = new QMessageBox(QMessageBox::Warning, Localization::string(titleKey), Localization::string(messageKey),
        QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}
