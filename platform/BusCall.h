#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

// A D-Bus call whose caller needs the answer before it goes on. On the main thread the call does not block it:
// the window keeps painting and its timers keep firing until the answer (or the time-out) comes, while the
// person's input waits in the queue, so no command starts in the middle of this one. Elsewhere it blocks as a
// plain call does.
namespace BusCall {

QDBusMessage waitForReply(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs);

} // namespace BusCall
