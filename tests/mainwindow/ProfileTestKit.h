#pragma once

#include "platform/AlertPresenter.h"

#include <QDialog>
#include <QStringList>
#include <QVariantMap>

class QComboBox;
class QWidget;

namespace profiletest {

// Opens sheets as the program does (window-modal, not waiting) and records each alert's message key.
class SheetPresenter : public AlertPresenter {
public:
    void showAlert(const Alert& alert, QWidget*, Answer) override { alerts.append(alert.key); }
    void openDialog(QDialog* dialog, Answer) override { dialog->open(); }
    QStringList alerts;
};

// The photo-album site as the registry describes a loaded site: {"SiteCapability", "SearchCapability", ...}.
QVariantMap albumoraSite(const QString& siteId);

// The pop-up's entries as text: a profile's name with its tag ("Ann#0"), the disabled "no user account" entry
// as "-none-", the separator as "---" and the entry that opens the sheet as "manage".
QStringList popUpEntries(const QComboBox* popUp);

// Saves the widget's picture under $QUORVEL_SCREENSHOT_DIR when that is set; answers whether the grab worked.
bool grabPicture(QWidget* widget, const QString& name);

} // namespace profiletest
