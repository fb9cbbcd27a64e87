#pragma once

// What the sheet tests share: an alert presenter that records, the site-information dictionaries the editors are
// offered, a shown main window to put sheets on, and small look-ups into an open sheet.

#include "mainwindow/SmartFolders/QVRuleEditor.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "support/TestUtil.h"

#include "director/DirectorTestKit.h" // the recording daemon, and readable Qt values in failures

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <utility>

namespace smarttest {

// Records each alert as its title text and message key, and answers nothing: the sheets ask for no answer.
class RecordingAlertPresenter : public AlertPresenter {
public:
    void showAlert(const Alert& alert, QWidget*, Answer) override { alerts.append({ alert.title, alert.key }); }
    void openDialog(QDialog*, Answer) override { }
    QList<std::pair<QString, QString>> alerts;
};

// An alert as RecordingAlertPresenter records it.
inline std::pair<QString, QString> alertOf(const QString& titleKey, const QString& messageKey)
{
    return { Localization::string(titleKey), messageKey };
}

// {"SiteName", "SiteId", "SiteType", "SearchCapability"} as the registry gives them.
QVariantMap site(const QString& name, int type, bool title, bool author, bool rating);
QVariantMap photoSite(); // "Imbrook": photos, every criterion
QVariantMap videoSite(); // "Clipwell": videos, title and author
QVariantMap ratingOnlySite(); // "Starlit": photos, rating only

// A fixed moment for the "Download Later" checks.
QDateTime fixedNow();

// The pop-up's entry titles and IDs.
QStringList popupTitles(const RuleControllerInterface* row);
QList<int> popupIDs(const RuleControllerInterface* row);

// A main window, shown and active, for sheets to open on.
std::unique_ptr<QWidget> makeMainWindow();

// Saves the widget's picture under $QUORVEL_SCREENSHOT_DIR when that is set; answers whether the grab worked.
bool grabPicture(QWidget* widget, const QString& name);

// The open sheet of that kind on the window (an ended one may wait for its deletion).
template <class Sheet> Sheet* openSheet(QWidget* window)
{
    for (Sheet* sheet : window->findChildren<Sheet*>()) {
        if (sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

// Waits until a sheet that ended has deleted itself.
template <class T> bool waitGone(const QPointer<T>& object)
{
    // Deferred deletions wait for an event loop level of their own; deliver them here.
    return qvtest::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

} // namespace smarttest
