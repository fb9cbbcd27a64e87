/*
 * Takes one video from the export command to the closing alert. exportVideo checks the source and
 * opens the panel, an accepted panel leads to startExport, and the exporter's finished signal
 * brings the run back to exportFinished. mIsExportVideo marks a run from startExport on, not from
 * the opening of the panel, so it is tested again when the panel closes. Spinner and status bit go
 * on together in startExport and must go off together, in exportFinished or the destructor.
 */
#include "export/QVVideoExport.h"

#include "core/QVAppStatus.h"
#include "core/QVMediaItem.h"
#include "export/QVExportTarget.h"
#include "export/QVVideoExportPanel.h"
#include "export/QVVideoExporter.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "views/Controls/QVProgressIndicatorController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QVProgressIndicatorController* spinner()
{
    return QVProgressIndicatorController::sharedProgressIndicatorController();
}

void showFailure(const QString& fileName, const QString& reason, QWidget* parent)
{
    Alert alert = Alert::fromKeys(
        QStringLiteral("Export_error_title"), QStringLiteral("Export_error_message"), { QStringLiteral("OK") });
    alert.message = alert.message.arg(fileName);
    // The reason is appended after arg has filled in the file name, so a "%1" inside the reason
    // stays plain text.
    if (!reason.isEmpty())
        alert.message += QStringLiteral("\n\n") + reason;
    AlertPresenter::shared().showAlert(alert, parent, [](int) {});
}

// Told as news, not as a warning: the copy is written and here is where it went.
void showSuccess(const QString& path, QWidget* parent)
{
    Alert alert = Alert::fromKeys(
        QStringLiteral("Export_done_title"), QStringLiteral("Export_done_message"), { QStringLiteral("OK") });
    alert.message = alert.message.arg(QDir::toNativeSeparators(path));
    alert.tone = Alert::Tone::Information;
    AlertPresenter::shared().showAlert(alert, parent, [](int) {});
}

} // namespace

QVVideoExport* QVVideoExport::sharedVideoExport()
{
    // The application object owns the instance and deletes it with its other children, so the
    // pointer must not be used after that.
    static auto* shared = new QVVideoExport(QCoreApplication::instance());
    return shared;
}

void QVVideoExport::exportItems(const QList<std::shared_ptr<QVMediaItem>>& items, QWidget* parentWidget)
{
    if (items.isEmpty() || !items.constFirst())
        return;
    sharedVideoExport()->exportVideo(items.constFirst()->filePath(), parentWidget);
}

QVVideoExport::QVVideoExport(QObject* parent)
    : QObject(parent)
    , mExporter(new QVVideoExporter(this))
{
    // The exporter sends finished from a later turn of the event loop, so startExport has returned
    // before exportFinished runs.
    connect(mExporter, &QVVideoExporter::finished, this, &QVVideoExport::exportFinished);
    connect(mExporter, &QVVideoExporter::progressChanged, this,
        [](double fraction) { spinner()->setExportProgress(fraction); });
    // Quitting during an export (after the quit check asked) leaves no half-written file.
    if (QCoreApplication::instance() != nullptr) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, mExporter,
            [exporter = mExporter] { exporter->abandon(); });
    }
}

QVVideoExport::~QVVideoExport()
{
    // abandon sends no finished signal, so exportFinished will not run and the spinner and status
    // bit are cleared here.
    if (mIsExportVideo) {
        mExporter->abandon();
        spinner()->animationStop(QVProgressIndicatorController::kExportEnded);
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kVideoExporting);
    }
}

void QVVideoExport::exportVideo(const QString& sourcePath, QWidget* parentWidget)
{
    if (mIsExportVideo)
        return;
    if (sourcePath.isEmpty() || !QFileInfo(sourcePath).isFile()) {
        showFailure(QFileInfo(sourcePath).fileName(),
            Localization::string(QStringLiteral("Export_Source_Missing")).arg(sourcePath), parentWidget);
        return;
    }
    auto* panel = new QVVideoExportPanel(sourcePath, parentWidget);
    // The window may be gone when the answer comes; the QPointer is then null and the alerts get
    // no parent. startExport is public, so another export may have begun while the panel was open.
    AlertPresenter::shared().openDialog(
        panel, [this, panel, sourcePath, parent = QPointer<QWidget>(parentWidget)](int result) {
            const QString chosen = panel->chosenPath();
            if (result == QDialog::Accepted && !chosen.isEmpty() && !mIsExportVideo)
                startExport(sourcePath, chosen, panel->chosenFormat(), parent);
            panel->deleteLater();
        });
}

void QVVideoExport::startExport(
    const QString& sourcePath, const QString& chosenPath, const QVVideoExportFormat& format, QWidget* parentWidget)
{
    if (mIsExportVideo)
        return;
    mIsExportVideo = true;
    mAlertParent = parentWidget;
    // Without a slash lastIndexOf gives -1, and -1 + 1 = 0 keeps the whole text; "/films/Clip.mov"
    // gives "Clip.mov".
    mFileName = chosenPath.mid(chosenPath.lastIndexOf(QLatin1Char('/')) + 1);
    spinner()->animationStart(QVProgressIndicatorController::kExportStarted);
    spinner()->setExportStopper([this] { cancelExport(); });
    QVAppStatus::appStatus().setAppStatus(QVAppStatus::kVideoExporting);
    // The folder is stored before the writing starts, so a failed or cancelled export also sets
    // where the next panel opens.
    const QString target = QVExportTarget::shared().targetPath(chosenPath, format.extension);
    UserDefaults::standardUserDefaults().setValue(
        QVVideoExportPanel::kExportLocationKey, QFileInfo(target).absolutePath());
    // Last, because even a missing ffmpeg is answered through finished, which needs the state set
    // above.
    mExporter->start(sourcePath, target, format);
}

void QVVideoExport::cancelExport()
{
    if (mIsExportVideo)
        mExporter->cancel();
}

void QVVideoExport::exportFinished(int outcome, const QString& path, const QString& reason)
{
    spinner()->animationStop(QVProgressIndicatorController::kExportEnded);
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kVideoExporting);
    // A cancelled export matches neither branch and so ends without an alert.
    if (outcome == QVVideoExporter::kFailed)
        showFailure(mFileName, reason, mAlertParent);
    else if (outcome == QVVideoExporter::kExported)
        showSuccess(path, mAlertParent);
    // Cleared before the signal, so that a receiver of exportCompleted can start the next export
    // at once.
    mIsExportVideo = false;
    Q_EMIT exportCompleted(outcome, path);
}
