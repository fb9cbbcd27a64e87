#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The short page the simulator program answers at "/": what it is, the settings that point the program's site
// plug-ins at it, and where the test accounts and fault words are described.
namespace qvsim::indexpage {

QByteArray html(const QString& baseUrl, const QStringList& settings);

} // namespace qvsim::indexpage
