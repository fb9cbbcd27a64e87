/*
 * Opens the file anew for each note and closes it again, and silently drops the line when opening
 * fails.
 */
#include "app/Middleware/QVSpyLog.h"

#include <QFile>

namespace QVSpyLog {

void note(const QString& step)
{
    const QString path = qEnvironmentVariable(kEnvironment);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file.write(step.toUtf8() + '\n');
}

} // namespace QVSpyLog
