/*
 * Sets up Qt's save dialog so that its file-type list serves as the choice of format. The text
 * made by nameFilter is the link between a format and its list entry: the constructor fills the
 * list with it, selectFormat selects by it and chosenFormat compares against it, so all three must
 * use the same text.
 */
#include "export/QVVideoExportPanel.h"

#include "export/QVExportTarget.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

QVVideoExportPanel::QVVideoExportPanel(const QString& sourcePath, QWidget* parent)
    : QFileDialog(parent, QStringLiteral("Save As"))
    , mFormats(QVVideoExportFormat::offeredFor(sourcePath))
{
    setObjectName(QStringLiteral("VideoExportPanel"));
    // Qt's own panel, so that it looks and behaves the same on every desktop and opens as a sheet.
    setOption(QFileDialog::DontUseNativeDialog);
    // An existing name is never replaced (the export numbers its file instead), so there is nothing to confirm.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowModality(Qt::WindowModal);
    QStringList filters;
    for (const QVVideoExportFormat& format : mFormats)
        filters.append(nameFilter(format));
    setNameFilters(filters);
    // The folder comes first, so that the proposed name is selected within it.
    setDirectory(startFolder());
    selectFile(QVExportTarget::defaultName(sourcePath));
}

QString QVVideoExportPanel::startFolder()
{
    QString stored = UserDefaults::standardUserDefaults().stringValue(kExportLocationKey);
    // Tested at each opening, since the folder may have been deleted or its drive removed.
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    return AppPaths::userFolder(QStandardPaths::MoviesLocation);
}

QString QVVideoExportPanel::nameFilter(const QVVideoExportFormat& format)
{
    // The extension brings its own dot: "MOV" and ".mov" give "MOV (*.mov)".
    return format.title + QStringLiteral(" (*") + format.extension + QLatin1Char(')');
}

QString QVVideoExportPanel::chosenPath() const
{
    const QStringList files = selectedFiles();
    // An empty answer makes exportVideo start nothing, even after OK.
    return files.isEmpty() ? QString() : files.constFirst();
}

QVVideoExportFormat QVVideoExportPanel::chosenFormat() const
{
    const QString filter = selectedNameFilter();
    for (const QVVideoExportFormat& format : mFormats) {
        if (nameFilter(format) == filter)
            return format;
    }
    // Needs a non-empty list, which offeredFor ensures by dropping at most one format.
    return mFormats.constFirst();
}

bool QVVideoExportPanel::selectFormat(const QString& title)
{
    for (const QVVideoExportFormat& format : mFormats) {
        if (format.title == title) {
            selectNameFilter(nameFilter(format));
            return true;
        }
    }
    return false;
}
