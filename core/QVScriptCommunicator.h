#pragma once

#include "core/QVExternalTool.h"
#include "core/QVScriptArguments.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Calls one named handler of a script among the program's own scripts and answers its result. The script is
// an executable file, started anew on every call (so an edited script takes effect at once) with the handler
// name in lower case as its first argument and the arguments after it, never through a shell. Its standard
// output, trimmed, is the result. A runner without a path or a handler, a script outside the program's scripts
// folder, one that is missing or cannot be started, a non-zero exit, a crash and a call that outlasts the time
// limit all answer nothing: callers treat that as a call that had no effect.
//
// Scripts run through the program's one runner (QVExternalTool): callScriptLater never waits and is what the
// windows use; callScriptwithArguments waits until the script ends or its time runs out, for a worker thread
// that owns the wait.
class QVScriptCommunicator {
public:
    static constexpr int kDefaultTimeoutMs = 120000;

    // How a call ended: the result (nothing on failure) and, on failure, why, readable.
    struct Outcome {
        std::optional<QString> result;
        QString reason;
        bool stopped = false; // the time-out, the stall watchdog or a cancel ended it
    };

    QVScriptCommunicator() = default;
    QVScriptCommunicator(const QString& scriptPath, const QString& messageName);

    void setscriptPath(const QString& path) { m_scriptPath = path; }
    void setMessageName(const QString& name) { m_messageName = name; }
    void setScriptPathAndMessageName(const QString& path, const QString& name);
    QString getscriptPath() const { return m_scriptPath; }
    QString getMessageName() const { return m_messageName; }

    // Both the path and the handler name are set.
    bool isInValidState() const;

    // Runs the handler with the arguments (none: an empty list). Nothing on any failure.
    std::optional<QString> callScriptwithArguments(const std::optional<QVScriptArguments>& arguments = std::nullopt);
    // The same without waiting: done gets the outcome later, on context's thread (not when context is gone).
    // The answered job (owned by context) may be cancelled; it is null when nothing could start (done follows
    // all the same). extra is added to the runner's environment for this call.
    QVExternalTool::Job* callScriptLater(const std::optional<QVScriptArguments>& arguments,
        const QHash<QString, QString>& extra, QObject* context, std::function<void(const Outcome&)> done);

    // Extra environment for the script (e.g. where to copy files), added to the program's own.
    void setEnvironment(const QHash<QString, QString>& environment) { mEnvironment = environment; }
    void setTimeoutMs(int timeoutMs) { mTimeoutMs = timeoutMs; }
    // A call that shows no sign of progress (output, growth of the watched file) for this long is stopped; 0: never.
    void setStallMs(int stallMs) { mStallMs = stallMs; }
    void setWatchedFile(const QString& path) { mWatchedFile = path; }

    // The program's scripts folder (the resources' "scripts"), and the path of a shipped script by name.
    static QString scriptsFolder();
    static QString scriptPathForName(const QString& name);
    // Tests run their own scripts from a folder of their own; an empty path goes back to the program's.
    static void setScriptsFolderForTesting(const QString& folder);

private:
    // The script's canonical path when it lies inside the scripts folder; empty otherwise.
    QString trustedScriptPath() const;
    QVExternalTool::Options options(const QHash<QString, QString>& extra) const;
    static Outcome outcomeOf(const QVExternalTool::RunResult& result);

    QString m_scriptPath;
    QString m_messageName;
    QHash<QString, QString> mEnvironment;
    int mTimeoutMs = kDefaultTimeoutMs;
    int mStallMs = 0;
    QString mWatchedFile;
};
