#pragma once

#include "export/QVScriptArguments.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

// Calls one named handler of a script among the program's own scripts and answers its result. The script is
// an executable file, started anew on every call (so an edited script takes effect at once) with the handler
// name in lower case as its first argument and the arguments after it, never through a shell. Its standard
// output, trimmed, is the result. A runner without a path or a handler, a script outside the program's scripts
// folder, one that is missing or cannot be started, a non-zero exit, a crash and a call that outlasts the time
// limit all answer nothing: callers treat that as a call that had no effect.
//
// Calls block the calling thread until the script ends or its time runs out; the program calls from the main
// thread.
class QVScriptCommunicator {
public:
    static constexpr int kDefaultTimeoutMs = 120000;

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

    // Extra environment for the script (e.g. where to copy files), added to the program's own.
    void setEnvironment(const QProcessEnvironment& environment) { mEnvironment = environment; }
    void setTimeoutMs(int timeoutMs) { mTimeoutMs = timeoutMs; }

    // The program's scripts folder (the resources' "scripts"), and the path of a shipped script by name.
    static QString scriptsFolder();
    static QString scriptPathForName(const QString& name);
    // Tests run their own scripts from a folder of their own; an empty path goes back to the program's.
    static void setScriptsFolderForTesting(const QString& folder);

private:
    // The script's canonical path when it lies inside the scripts folder; empty otherwise.
    QString trustedScriptPath() const;

    QString m_scriptPath;
    QString m_messageName;
    QProcessEnvironment mEnvironment;
    int mTimeoutMs = kDefaultTimeoutMs;
};
