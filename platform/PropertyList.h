#pragma once

#include <QString>
#include <QVariant>

// XML property lists ("<plist version="1.0">"), the format of the strategy files, site information,
// site order and update lists. Values map to QVariant as:
//   dict -> QVariantMap, array -> QVariantList, string -> QString, integer -> qlonglong, real -> double,
//   true/false -> bool, date -> QDateTime (UTC), data -> QByteArray.
// (An integer above qlonglong's range that fits 64 unsigned bits reads as qulonglong.)
// Writing also takes QVariantHash, QStringList, the other integer types, float and QDate. Dates are
// written to the second ("2026-01-02T03:04:05Z"); a date outside the years 1 to 9999 cannot be written and is
// refused. Reading never trusts its input: missing, malformed or hostile files (over 64 MiB, nested over 256
// levels), bad base64 and integers with stray characters give an error, never a crash; a real too small to
// represent reads as 0.
namespace PropertyList {

struct ReadResult {
    QVariant value; // invalid when reading failed
    QString error; // empty on success; a readable reason otherwise (file name, line, what was wrong)
    bool ok() const { return error.isEmpty(); }
};

ReadResult readFile(const QString& path);
ReadResult readData(const QByteArray& xml);

// Writes atomically: a failed or interrupted write leaves an existing file as it was.
// Answers an empty string on success, else a readable reason.
QString writeFile(const QString& path, const QVariant& value);
QByteArray toXml(const QVariant& value);

// As toXml, and says why when the value cannot be written (an unsupported type, a text XML cannot carry).
// Answers an empty array then.
QByteArray toXml(const QVariant& value, QString* error);

// One value alone, unindented, without declaration, DOCTYPE or <plist> element, for embedding elsewhere
// (the preferences store its typed values this way); readFragment reads it back.
QByteArray toXmlFragment(const QVariant& value, QString* error = nullptr);
ReadResult readFragment(const QByteArray& fragment);

} // namespace PropertyList
