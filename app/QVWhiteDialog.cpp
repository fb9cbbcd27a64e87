/*
 * Builds a parentless dialog with its window colour set to white; the caller must delete it and
 * adds the contents.
 */
#include "app/QVWhiteDialog.h"

#include <QPalette>

QDialog* makeWhiteDialog(const QString& objectName, const QString& title)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setAutoFillBackground(true);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, Qt::white);
    dialog->setPalette(palette);
    return dialog;
}
