/*
 * Gives a script test its own folder of executable scripts, and makes the communicator accept that
 * folder for as long as the object lives.
 */
#include "export/ScriptTestKit.h"

#include "core/QVScriptCommunicator.h"

#include <QFile>

ScriptFolder::ScriptFolder()
{
    QVScriptCommunicator::setScriptsFolderForTesting(mDir.path());
}

ScriptFolder::~ScriptFolder()
{
    // The setting is shared by all communicators, so it must not outlast the folder.
    QVScriptCommunicator::setScriptsFolderForTesting({});
}

QString ScriptFolder::writeScript(const QString& name, const QString& body) const
{
    QString path = mDir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    // Closing flushes the text and ends write access, without which the system may refuse to run
    // the script.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString ScriptFolder::copyShippedScript(const QString& name) const
{
    const QString source = qEnvironmentVariable("QUORVEL_SOURCE_DIR") + QStringLiteral("/resources/scripts/") + name;
    QString path = mDir.filePath(name);
    // QFile::copy never overwrites, so an earlier copy has to go first.
    QFile::remove(path);
    if (!QFile::copy(source, path))
        return {};
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
