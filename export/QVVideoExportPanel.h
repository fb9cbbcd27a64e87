#pragma once

#include "export/QVVideoExportFormat.h"

#include <QFileDialog>
#include <QList>

// The "Save As" panel of a video export: the folder and name to write, and the format, chosen from the
// formats offered for the source (the panel's file-type list). It starts in the folder of the last export
// ("Export Location") while that still exists, else in the user's videos folder when there is one, else in the
// home folder, with the source's name proposed. Main thread only.
class QVVideoExportPanel : public QFileDialog {
    Q_OBJECT

public:
    inline static const QString kExportLocationKey = QStringLiteral("Export Location");

    QVVideoExportPanel(const QString& sourcePath, QWidget* parent = nullptr);

    static QString startFolder();
    QList<QVVideoExportFormat> offeredFormats() const { return mFormats; }
    // What the user chose; valid once the panel was accepted.
    QString chosenPath() const;
    QVVideoExportFormat chosenFormat() const;
    // Chooses the format by its title ("M4V"); false when it is not offered.
    bool selectFormat(const QString& title);

private:
    static QString nameFilter(const QVVideoExportFormat& format);

    QList<QVVideoExportFormat> mFormats;
};
