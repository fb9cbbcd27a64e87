/*
 * Runs an executable from the scripts folder as a child process and turns its standard output into
 * an optional string. A call checks the path and handler name, resolves the script to its
 * canonical path, starts it in its own process group and waits. An empty optional means failure,
 * while a script that succeeds without printing gives an empty string. The folder override is
 * shared by all instances and guarded by a mutex.
 */
#include "export/QVScriptCommunicator.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A script says little: anything longer than this is not a result we want to keep.
constexpr qsizetype kMaxResultBytes = 1024 * 1024;

QMutex gFolderLock;
QString gTestScriptsFolder; // guarded by gFolderLock

// Ends the script and whatever it started: it runs in a process group of its own.
void killScriptGroup(QProcess& process)
{
    // The id is 0 when no process runs, and kill() with 0 would signal this program's own group. A
    // negative id addresses the whole group.
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    // Waits up to five seconds for the killed script to be reaped.
    process.waitForFinished(5000);
}

} // namespace

QVScriptCommunicator::QVScriptCommunicator(const QString& scriptPath, const QString& messageName)
    : m_scriptPath(scriptPath)
    , m_messageName(messageName)
{
}

void QVScriptCommunicator::setScriptPathAndMessageName(const QString& path, const QString& name)
{
    setscriptPath(path);
    setMessageName(name);
}

bool QVScriptCommunicator::isInValidState() const
{
    return !m_scriptPath.isEmpty() && !m_messageName.isEmpty();
}

QString QVScriptCommunicator::scriptsFolder()
{
    {
        QMutexLocker locker(&gFolderLock);
        if (!gTestScriptsFolder.isEmpty())
            return gTestScriptsFolder;
    }
    return AppPaths::resourcesDir() + QStringLiteral("/scripts");
}

QString QVScriptCommunicator::scriptPathForName(const QString& name)
{
    return scriptsFolder() + u'/' + name;
}

void QVScriptCommunicator::setScriptsFolderForTesting(const QString& folder)
{
    QMutexLocker locker(&gFolderLock);
    gTestScriptsFolder = folder;
}

QString QVScriptCommunicator::trustedScriptPath() const
{
    // Canonical paths on both sides, so that neither ".." nor a symbolic link leads out of the folder.
    const QString folder = QFileInfo(scriptsFolder()).canonicalFilePath();
    const QFileInfo script(m_scriptPath);
    const QString path = script.canonicalFilePath();
    // The added slash keeps out a sibling folder: "/app/scripts2/x" does not start with
    // "/app/scripts/". A path that doesn't exist has an empty canonical path and stops here too.
    if (folder.isEmpty() || path.isEmpty() || !path.startsWith(folder + u'/'))
        return {};
    if (!script.isFile() || !script.isExecutable())
        return {};
    return path;
}

std::optional<QString> QVScriptCommunicator::callScriptwithArguments(const std::optional<QVScriptArguments>& arguments)
{
    if (!isInValidState())
        return std::nullopt;
    const QString program = trustedScriptPath();
    if (program.isEmpty())
        return std::nullopt;

    // The handler "doCopy" reaches the script as "docopy".
    QStringList argv { m_messageName.toLower() };
    if (arguments)
        argv += arguments->words();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Variables set here win over the program's own of the same name.
    environment.insert(mEnvironment);
    process.setProcessEnvironment(environment);
    // A script that reads its input gets the end of file at once instead of waiting until the time
    // limit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before the script does and makes its process id the group id, which
    // killScriptGroup relies on.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, argv);
    if (!process.waitForStarted(mTimeoutMs))
        return std::nullopt;
    if (!process.waitForFinished(mTimeoutMs)) {
        killScriptGroup(process);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    const QByteArray output = process.readAllStandardOutput();
    // Output over the limit is dropped whole, not cut.
    if (output.size() > kMaxResultBytes)
        return std::nullopt;
    return QString::fromUtf8(output).trimmed();
}
