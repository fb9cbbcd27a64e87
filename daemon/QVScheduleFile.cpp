/*
 * Turns the list of scheduled downloads into an XML document and back, with an adapter doing the
 * XML work. Writing builds the document in the adapter first and names the target file only in the
 * closing call. Reading opens the file, renames it aside and opens it again if it is damaged, then
 * walks the elements below the root. Once a reader or writer has been opened, every way out ends
 * it, so the adapter is not left with an open document.
 */
#include "daemon/QVScheduleFile.h"

#include "core/QVSaveDataConversion.h"
#include "core/QVScheduleDaemonProtocol.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kQuorvelNode = QStringLiteral("Quorvel");
const QString kXmlVersionNode = QStringLiteral("XML_Version_Number");
const QString kScheduledDownloadNode = QStringLiteral("Scheduled_Download_Node");
const QString QVApplicationVersionNumber = QStringLiteral("Application_Version_Number");
const QString QVScheduledDownloadOption = QStringLiteral("ScheduledDownload_Option");
const QString QVScheduledDownloadAggregateKey = QStringLiteral("ScheduledDownload_Aggregate_Key");
const QString QVScheduledDownloadDatesCount = QStringLiteral("ScheduledDownload_Dates_Count");
// Serves twice: as the name of the date element and as the name of the attribute inside it that
// holds the text.
const QString QVScheduledDownloadDate = QStringLiteral("ScheduledDownload_Date");

// Reads as absent when missing or empty, as every saved attribute does.
QString attributeText(const XmlNode& node, const QString& name)
{
    const std::optional<QString> value = node.attribute(name);
    return value && !value->isEmpty() ? *value : QString();
}

} // namespace

QString QVScheduleFile::fileName()
{
    return QStringLiteral("ScheduledDownload.xml");
}

QString QVScheduleFile::kXMLVersion()
{
    return QStringLiteral("1.0");
}

QString QVScheduleFile::defaultPath()
{
    // Without the test for empty, a missing folder would give "/ScheduledDownload.xml", a file in
    // the root directory.
    const QString folder = AppPaths::userDataDir();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + fileName();
}

bool QVScheduleFile::serializeWithObject(
    QVSaveDataConversion& adapter, const QList<QVScheduleDownload>& entries, const QString& path)
{
    // Tested before the writer is opened, so there is nothing to end on this way out.
    if (path.isEmpty())
        return false;
    adapter.initializeXmlWriter();
    // The write calls name no element; their attributes land on the element created last. Each
    // create call must therefore come directly before the writes that belong to it.
    adapter.createElementNodeForKey(kXmlVersionNode);
    adapter.writeStringToFile(kXMLVersion(), QVApplicationVersionNumber, QVScheduleNodeType);
    for (const QVScheduleDownload& entry : entries) {
        adapter.createElementNodeForKey(kScheduledDownloadNode);
        adapter.writeIntToFile(entry.downloadOption(), QVScheduledDownloadOption, QVScheduleNodeType);
        adapter.writeStringToFile(entry.keyOfAggregateScheduled(), QVScheduledDownloadAggregateKey, QVScheduleNodeType);
        const QList<QDateTime>& dates = entry.scheduledDates();
        // An entry without dates gets a count of 0 and no date elements, and reads back as an
        // entry with an empty date list.
        adapter.writeIntToFile(int(dates.size()), QVScheduledDownloadDatesCount, QVScheduleNodeType);
        for (const QDateTime& date : dates) {
            adapter.createChildNodeForKey(QVScheduledDownloadDate);
            adapter.writeDateToFile(date, QVScheduledDownloadDate, QVScheduleNodeType);
        }
    }
    // All intermediate folders: a missing documents folder must not cost the user the schedule.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        // The writer is already open here and has to be ended; the empty path gives it no file to
        // write to.
        adapter.terminateXmlWriter(QString());
        return false;
    }
    // The writer reports success as 0, which becomes true here.
    return adapter.terminateXmlWriter(path) == 0;
}

QList<QVScheduleDownload> QVScheduleFile::deserializeWithObject(QVSaveDataConversion& adapter, const QString& path)
{
    QList<QVScheduleDownload> entries;
    // No file yet, as on a first start, is an ordinary empty schedule and brings no warning.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return entries;
    QString readPath = path;
    // True from the reader means trouble with the document. A file of zero bytes holds nothing
    // worth keeping, so it is not renamed and goes straight on to the error check below.
    if (adapter.initializeXmlReader(path, false) && QFileInfo(path).size() > 0) {
        // Damaged: the file goes aside before any save can replace it, and what can still be read is taken.
        const QString aside = QVSaveDataConversion::moveFileAside(path);
        if (aside.isEmpty()) {
            qWarning("The schedule file %s is damaged and could not be kept aside", qUtf8Printable(path));
        } else {
            qWarning("The schedule file %s is damaged; it is kept as %s", qUtf8Printable(path), qUtf8Printable(aside));
            // After the rename nothing is left at the old path, so the second opening has to use
            // the new name. If the rename failed, readPath still names the original and that is
            // read instead.
            readPath = aside;
        }
        adapter.initializeXmlReader(readPath);
    }
    // Judges whichever opening came last, so a damaged file that gave a usable document on the
    // second try goes on.
    if (adapter.xmlReader() == nullptr || adapter.xmlReader()->errorsOccured()) {
        adapter.terminateXmlReader();
        return entries;
    }
    // The version is not examined. Each entry is read from its own element and its own date children: a date
    // count that disagrees with the elements must not shift dates into the neighbouring entries.
    // Held to the limits of a call, so that a file no daemon would have written cannot block it.
    const XmlNode root = adapter.xmlReader()->getNode();
    for (XmlNode node = root.firstChildElement(); !node.isNull(); node = node.nextSiblingElement()) {
        if (node.name() != kScheduledDownloadNode)
            continue;
        // Tested when a further entry turns up, so a file with exactly the permitted number is
        // read whole and without a warning.
        if (entries.size() >= QVScheduleDaemonProtocol::kMaxEntries) {
            qWarning("The schedule file %s holds more entries than a schedule may; the rest are left out",
                qUtf8Printable(path));
            break;
        }
        QVScheduleDownload entry;
        entry.setDownloadOption(QVSaveDataConversion::intFromString(attributeText(node, QVScheduledDownloadOption)));
        entry.setString(attributeText(node, QVScheduledDownloadAggregateKey));
        QList<QDateTime> dates;
        for (XmlNode child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (child.name() != QVScheduledDownloadDate)
                continue;
            // Only dates that could be read count towards the limit, since the others are never
            // appended.
            if (dates.size() >= QVScheduleDaemonProtocol::kMaxDatesPerEntry)
                break;
            const QDateTime date = QVSaveDataConversion::dateFromString(attributeText(child, QVScheduledDownloadDate));
            if (date.isValid())
                dates.append(date);
        }
        entry.setDates(dates);
        // An entry is kept even when none of its dates could be read. With a stored count of 3 and
        // one unreadable date it has two dates; with none left it is an entry without a date,
        // which the controller treats as due when it comes first.
        entries.append(entry);
    }
    // Only after the walk, because the nodes belong to the reader's document.
    adapter.terminateXmlReader();
    return entries;
}

bool QVScheduleFile::write(const QList<QVScheduleDownload>& entries, const QString& path)
{
    // A fresh adapter for each call, so no state carries over from an earlier read or write.
    QVSaveDataConversion adapter;
    return serializeWithObject(adapter, entries, path);
}

QList<QVScheduleDownload> QVScheduleFile::read(const QString& path)
{
    QVSaveDataConversion adapter;
    return deserializeWithObject(adapter, path);
}
