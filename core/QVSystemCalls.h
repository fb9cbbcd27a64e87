#pragma once

#include "core/QVExternalTool.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>

// What the item commands ask of the desktop around the program: running a desktop tool, calling a desktop
// service on the session bus, opening an address. system() does it for real; tests record the calls instead.
// Main thread.
struct QVSystemCalls {
    // The absolute path of a program in the system's program folders; empty when it is not installed.
    std::function<QString(const QString& name)> findProgram;
    using RunDone = std::function<void(const QVExternalTool::RunResult& result)>;
    // Runs the program with these arguments (never through a shell), under a watchdog, without waiting for it:
    // done gets how it went once it ended.
    std::function<void(const QString& program, const QStringList& arguments, RunDone done)> run;
    // A method call on the session bus; the error text, empty when the call succeeded.
    std::function<QString(const QString& service, const QString& path, const QString& interface, const QString& method,
        const QVariantList& arguments)>
        callDBus;
    std::function<bool(const QUrl& address)> openUrl;

    static QVSystemCalls system();
};
