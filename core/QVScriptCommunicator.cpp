/*
 * Resolves a script and a handler name to an executable inside the scripts folder and runs it
 * through QVExternalTool, either waiting for the end or reporting it later. Both ways of calling
 * check the names first, then the path, and build the same argument list and options. Every run
 * result passes through outcomeOf, so success and failure mean the same in both. The folder
 * override is the one state shared between instances and has its own lock.
 */
#include "core/QVScriptCommunicator.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTimer>

namespace {

// A script says little: anything longer than this is not a result we want to keep.
constexpr qsizetype kMaxResultBytes = qsizetype { 1024 } * 1024;
// A stopped script may tidy up (remove what it half wrote) before it is killed.
constexpr int kStopGraceMs = 2000;

QMutex gFolderLock;
QString gTestScriptsFolder; // guarded by gFolderLock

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
        // The string is copied out while the lock is held, since scripts are also called from
        // worker threads; the inner scope releases it before the default folder is worked out.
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

// Answers the resolved path, not the one given, so that the file started is the file that was
// checked. A missing file or folder has an empty canonical path and ends here too. The slash added
// to the folder matters: without it "/a/scripts-old/x" would pass as lying inside "/a/scripts".
QString QVScriptCommunicator::trustedScriptPath() const
{
    // Canonical paths on both sides, so that neither ".." nor a symbolic link leads out of the folder.
    const QString folder = QFileInfo(scriptsFolder()).canonicalFilePath();
    const QFileInfo script(m_scriptPath);
    QString path = script.canonicalFilePath();
    if (folder.isEmpty() || path.isEmpty() || !path.startsWith(folder + u'/'))
        return {};
    // Directories usually carry the executable bit as well, hence the separate test for a file.
    if (!script.isFile() || !script.isExecutable())
        return {};
    return path;
}

QVExternalTool::Options QVScriptCommunicator::options(const QHash<QString, QString>& extra) const
{
    QVExternalTool::Options options;
    options.timeoutMs = mTimeoutMs;
    options.stallMs = mStallMs;
    options.watchedFile = mWatchedFile;
    options.environment = mEnvironment;
    // Inserted after the runner's own environment, so for a name in both the value given for this
    // call wins.
    options.environment.insert(extra);
    options.outputCap = kMaxResultBytes;
    options.stopGraceMs = kStopGraceMs;
    return options;
}

// A script that succeeds without printing gives an empty string, which differs from the missing
// result of a failure. A plain non-zero exit leaves stopped false and only fills the reason.
QVScriptCommunicator::Outcome QVScriptCommunicator::outcomeOf(const QVExternalTool::RunResult& result)
{
    Outcome outcome;
    if (result.ok()) {
        outcome.result = QString::fromUtf8(result.standardOutput).trimmed();
        return outcome;
    }
    outcome.stopped = result.timedOut || result.stalled || result.cancelled;
    outcome.reason = result.errorText;
    return outcome;
}

std::optional<QString> QVScriptCommunicator::callScriptwithArguments(const std::optional<QVScriptArguments>& arguments)
{
    if (!isInValidState())
        return std::nullopt;
    const QString program = trustedScriptPath();
    if (program.isEmpty())
        return std::nullopt;
    // For the handler "Import" with the arguments true and 5 the script receives the words
    // "import", "true", "5".
    QStringList argv { m_messageName.toLower() };
    if (arguments)
        argv += arguments->words();
    return outcomeOf(QVExternalTool::run(program, argv, options({}))).result;
}

QVExternalTool::Job* QVScriptCommunicator::callScriptLater(const std::optional<QVScriptArguments>& arguments,
    const QHash<QString, QString>& extra, QObject* context, std::function<void(const Outcome&)> done)
{
    const QString program = isInValidState() ? trustedScriptPath() : QString();
    if (program.isEmpty()) {
        // Told later all the same, so that the caller sees every end the same way.
        const QString why = isInValidState() ? QStringLiteral("the script %1 is not one of the program's scripts")
                                                   .arg(QFileInfo(m_scriptPath).fileName())
                                             : QStringLiteral("no script was named");
        QTimer::singleShot(0, context, [done = std::move(done), why] { done({ std::nullopt, why, false }); });
        return nullptr;
    }
    QStringList argv { m_messageName.toLower() };
    if (arguments)
        argv += arguments->words();
    auto* job = new QVExternalTool::Job(context);
    // Connected before start, so that an end reported during start is not missed.
    QObject::connect(job, &QVExternalTool::Job::finished, context,
        [job, done = std::move(done)](const QVExternalTool::RunResult& result) {
            // The job is still emitting its signal here, so it may only be deleted once control is
            // back in the event loop.
            job->deleteLater();
            done(outcomeOf(result));
        });
    job->start(program, argv, options(extra));
    return job;
}
