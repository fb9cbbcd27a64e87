/*
 * Merges the Chromium switches this process needs into an environment variable, working from the
 * effective user id and the Qt platform.
 */
#include "views/WebPreview/QVWebEngineFlags.h"

#include <QGuiApplication>

#include <unistd.h>

namespace {

const QByteArray kFlagsVariable = QByteArrayLiteral("QTWEBENGINE_CHROMIUM_FLAGS");

bool isOffscreen()
{
    // The platform name is empty until the application object exists; the environment variable
    // then decides.
    const QString platform = QGuiApplication::platformName();
    if (!platform.isEmpty())
        return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    return qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen");
}

} // namespace

QStringList QVWebEngineFlags::requiredFlags(bool runningAsRoot, bool offscreen)
{
    QStringList flags;
    if (runningAsRoot)
        flags << QStringLiteral("--no-sandbox");
    if (offscreen)
        flags << QStringLiteral("--disable-gpu");
    return flags;
}

void QVWebEngineFlags::apply()
{
    // As root and offscreen, "--foo --no-sandbox" becomes "--foo --no-sandbox --disable-gpu":
    // existing flags keep their order and none is added twice.
    QStringList flags = qEnvironmentVariable(kFlagsVariable.constData()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& flag : requiredFlags(::geteuid() == 0, isOffscreen())) {
        if (!flags.contains(flag))
            flags << flag;
    }
    qputenv(kFlagsVariable.constData(), flags.join(QLatin1Char(' ')).toUtf8());
}
