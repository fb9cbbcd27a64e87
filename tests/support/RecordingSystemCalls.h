#pragma once

#include "core/QVSystemCalls.h"

#include <QStringList>

namespace qvtest {

// A stand-in for the desktop around the program: every program run, bus call and opened address is recorded as
// one line ("<program> <arguments>", "dbus <service> <path> <interface> <method> <arguments>", "open <address>"),
// and answered as the test says, at once.
struct RecordingSystemCalls {
    QStringList calls;
    QByteArray toolOutput; // what every program run writes
    QString dbusError; // empty: bus calls succeed
    bool openAnswer = true;
    QStringList missingPrograms;

    QVSystemCalls seam()
    {
        QVSystemCalls seam;
        seam.findProgram = [this](const QString& name) {
            return missingPrograms.contains(name) ? QString() : QStringLiteral("/usr/bin/") + name;
        };
        seam.run = [this](const QString& program, const QStringList& arguments, const QVSystemCalls::RunDone& done) {
            calls << (QStringList { program } + arguments).join(QLatin1Char(' '));
            QVExternalTool::RunResult result;
            result.started = true;
            result.exitStatus = QProcess::NormalExit;
            result.exitCode = 0;
            result.standardOutput = toolOutput;
            done(result);
        };
        seam.callDBus = [this](const QString& service, const QString& path, const QString& interface,
                            const QString& method, const QVariantList& arguments) {
            QStringList parts { QStringLiteral("dbus"), service, path, interface, method };
            for (const QVariant& argument : arguments)
                parts << (argument.typeId() == QMetaType::QStringList ? argument.toStringList().join(QLatin1Char(','))
                                                                      : argument.toString());
            calls << parts.join(QLatin1Char(' '));
            return dbusError;
        };
        seam.openUrl = [this](const QUrl& address) {
            calls << QStringLiteral("open ") + address.toString(QUrl::FullyEncoded);
            return openAnswer;
        };
        return seam;
    }
};

} // namespace qvtest
