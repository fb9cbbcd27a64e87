#pragma once

#include <QString>
#include <QTemporaryDir>

// A private scripts folder for one test: the runner trusts it instead of the program's own, until the kit goes.
class ScriptFolder {
public:
    ScriptFolder();
    ~ScriptFolder();

    QString path() const { return mDir.path(); }
    // Writes an executable shell script named name with the body after its "#!/bin/sh" line.
    QString writeScript(const QString& name, const QString& body) const;
    // Copies a shipped script from the source tree into the folder.
    QString copyShippedScript(const QString& name) const;

private:
    QTemporaryDir mDir;
};

// The whole text of a file; empty when it cannot be read.
QString readTextFile(const QString& path);
