/*
 * Fits the item-command handler with adapters for the administrator task and the movie-clip
 * editor, and with hooks that lead to the content pane, the video export and the info window. The
 * constructor does all the wiring; later calls come from the handler, and the adapters turn the
 * results into the handler's own types.
 */
#include "app/Middleware/QVItemCommandServices.h"

#include "app/SysctlTask.h"
#include "core/QVMediaItem.h"
#include "export/QVVideoExport.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVMainWindow.h"
#include "platform/Localization.h"
#include "playback/Services/QVMovieClip.h"
#include "views/Commands/QVContextMenuHandler.h"
#include "views/Info/QVItemInfoController.h"

#include <QMenu>
#include <QMenuBar>

namespace {

QVRestrictionClip::Result fromMovieClip(const QVMovieClip::Result& result)
{
    return { result.ok, result.errorText, result.duration };
}

} // namespace

QVParentalLock::Answer QVSysctlParentalLock::authenticate(QString* message)
{
    if (mTask.authenticate())
        return Answer::Granted;
    // The task's message tells the two failures apart: empty means a plain refusal, and a filled
    // one is copied out if the caller gave a place for it.
    if (mTask.unavailableMessage().isEmpty())
        return Answer::Refused;
    if (message)
        *message = mTask.unavailableMessage();
    return Answer::Unavailable;
}

void QVSysctlParentalLock::deauthenticate()
{
    mTask.deauthenticate();
}

void QVMovieClipRestriction::addClipToMovie(const QString& moviePath, const QString& clipName, Done done)
{
    // The caller's done moves into the callback, which runs it with the converted result.
    QVMovieClip::addClipToMovie(moviePath, clipName, &mEdits,
        [done = std::move(done)](const QVMovieClip::Result& result) { done(fromMovieClip(result)); });
}

void QVMovieClipRestriction::deleteClipFromMovie(const QString& moviePath, const QString& clipName, Done done)
{
    QVMovieClip::deleteClipFromMovie(moviePath, clipName, &mEdits,
        [done = std::move(done)](const QVMovieClip::Result& result) { done(fromMovieClip(result)); });
}

QVItemCommandServices::QVItemCommandServices(QVMainWindow& window, std::function<bool()> mainWindowHasSheet)
    : QObject(&window)
    , mLock(SysctlTask::sharedInstance())
{
    QVContentPaneController* pane = window.contentPaneController();
    QVContextMenuHandler& handler = pane->contextMenuHandler();
    handler.setParentalLock(&mLock);
    handler.setRestrictionClip(&mClip);
    handler.setMainWindowHasSheet(std::move(mainWindowHasSheet));
    handler.setTransferHook([pane] { pane->placeMediasInITunes(); });
    QWidget* const parent = &window;
    handler.setExportHook(
        [parent](const std::shared_ptr<QVMediaItem>& item) { QVVideoExport::exportItems({ item }, parent); });
    handler.setInfoHook([parent](const QList<std::shared_ptr<QVMediaItem>>& items, int current) {
        // For a current outside the list, value() gives a null item instead of reading out of
        // bounds.
        QVItemInfoController::showForItems(items, parent, items.value(current));
    });
    // The File menu is found by its title, as the menu bar shows it.
    const QString file = Localization::string(QStringLiteral("File_Menu_Title"));
    // The menu bar must be filled before this runs: without a matching title nothing is installed.
    // The search stops at the first match.
    for (QAction* entry : window.menuBar()->actions()) {
        if (entry->menu() && entry->text() == file) {
            handler.installInFileMenu(entry->menu());
            break;
        }
    }
}
