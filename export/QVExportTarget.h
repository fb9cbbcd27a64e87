#pragma once

#include <QString>

// Where an export is written. The name the user chose keeps its folder; its extension is replaced by the
// format's; while a file of that name exists, a number goes between name and extension, taken from a counter
// that starts at 1, moves on with every candidate it gave and is never reset (clip.m4v, clip1.m4v, clip2.m4v
// ...). The shared instance holds the program's counter. Main thread only.
class QVExportTarget {
public:
    static QVExportTarget& shared();

    // The path to write for the chosen path and extension (with its dot): never an existing file.
    QString targetPath(const QString& chosenPath, const QString& extension);
    int counter() const { return mCounter; }

    // A name that can only name a file inside its folder: "/" and control characters (new lines among them)
    // become "-", surrounding spaces go, a name of dots only or of nothing becomes "Untitled", and a very long
    // name is cut so that a number and an extension still fit the file system's limit. Quotes and the like
    // stay: they are legal in file names and never pass through a shell.
    static QString safeFileName(const QString& name);
    // The name the panel proposes for a source: its file name without the extension, made safe.
    static QString defaultName(const QString& sourcePath);

private:
    int mCounter = 1;
};
