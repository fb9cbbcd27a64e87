#pragma once

#include "core/QVScheduleDownload.h"

#include <QList>
#include <QString>

class QVSaveDataConversion;

// The daemon's schedule file "ScheduledDownload.xml" in the user-data folder:
//   <Quorvel><XML_Version_Number Application_Version_Number="1.0"/>
//     <Scheduled_Download_Node ScheduledDownload_Option="8" ScheduledDownload_Aggregate_Key="key"
//                              ScheduledDownload_Dates_Count="1">
//       <ScheduledDownload_Date ScheduledDownload_Date="2008-06-01 21:30:00 +0200"/>
//     </Scheduled_Download_Node>...</Quorvel>
// Written whole and atomically (a symbolic link at its place is replaced, never written through); read
// leniently.
class QVScheduleFile {
public:
    static QString fileName(); // "ScheduledDownload.xml"
    static QString kXMLVersion(); // "1.0"
    // The file in the user-data folder; empty when that folder cannot be had.
    static QString defaultPath();

    // Builds the document in the adapter and writes it to the path atomically (the folder is made when
    // missing); false when nothing could be written, in which case an earlier file stays whole.
    static bool serializeWithObject(
        QVSaveDataConversion& adapter, const QList<QVScheduleDownload>& entries, const QString& path);
    // The entries of the document the adapter opened: each entry takes the date elements inside its own
    // element, whatever its date count says, and dates that cannot be read are left out. A file that is
    // missing, empty or not XML gives no entries; a damaged one gives the entries that could be read, and is
    // renamed aside ("ScheduledDownload.xml.unreadable-<date>") so that the next save does not destroy it.
    static QList<QVScheduleDownload> deserializeWithObject(QVSaveDataConversion& adapter, const QString& path);

    // Convenience forms with an adapter of their own.
    static bool write(const QList<QVScheduleDownload>& entries, const QString& path);
    static QList<QVScheduleDownload> read(const QString& path);
};
