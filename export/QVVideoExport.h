#pragma once

#include "export/QVVideoExportFormat.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QVMediaItem;
class QVVideoExporter;
class QWidget;

// The Export command: writes a copy of one downloaded video in another movie format. The user picks folder,
// name and format in the "Save As" panel; while the copy is written the main window's spinner says
// "Exporting", the application status carries the export bit and the spinner's stop button ends the export;
// the end is told in an alert: where the copy went, or the file and the cause of a failure, which leaves no
// file behind. One export at a time.
// The shared instance lives as long as the program. Main thread only.
class QVVideoExport : public QObject {
    Q_OBJECT

public:
    static QVVideoExport* sharedVideoExport();

    // The entry the item commands call: exports the first item's file, the panel opening on parentWidget.
    // Does nothing while an export runs or without items.
    static void exportItems(const QList<std::shared_ptr<QVMediaItem>>& items, QWidget* parentWidget);

    explicit QVVideoExport(QObject* parent = nullptr);
    ~QVVideoExport() override;

    // The command for one file: refuses a missing file with an alert, else opens the panel.
    void exportVideo(const QString& sourcePath, QWidget* parentWidget);
    // What OK in the panel does: remembers the folder, marks the export running and starts writing.
    void startExport(const QString& sourcePath, const QString& chosenPath, const QVVideoExportFormat& format,
        QWidget* parentWidget = nullptr);
    // Ends the running export; nothing is left behind and no alert shows.
    void cancelExport();

    bool isExportVideo() const { return mIsExportVideo; }
    QVVideoExporter& exporter() const { return *mExporter; }

Q_SIGNALS:
    // After the end of an export has been shown (outcome: QVVideoExporter::Outcome).
    void exportCompleted(int outcome, const QString& path);

private:
    void exportFinished(int outcome, const QString& path, const QString& reason);

    QVVideoExporter* mExporter = nullptr;
    bool mIsExportVideo = false;
    QString mFileName; // the name as the user chose it, for the failure alert
    QPointer<QWidget> mAlertParent;
};
