/*
 * Serves org.freedesktop.ScreenSaver on the session bus by a named connection, claiming the name
 * only once the object is registered. Inhibit and UnInhibit just update counters and the list of
 * held cookies, which tests read back.
 */
#include "support/FakeScreenSaver.h"

namespace qvtest {

namespace {
const QString kConnectionName = QStringLiteral("fake-screen-saver");
}

FakeScreenSaver::FakeScreenSaver()
    : mBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName))
{
    mServing = mBus.isConnected()
        && mBus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this, QDBusConnection::ExportAllSlots)
        && mBus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

FakeScreenSaver::~FakeScreenSaver()
{
    mBus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    mBus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    QDBusConnection::disconnectFromBus(kConnectionName);
}

uint FakeScreenSaver::Inhibit(const QString& application, const QString&)
{
    ++mInhibits;
    mLastApplication = application;
    // Counting starts from 41, so the first cookie is 42.
    mHeld.append(++mNextCookie);
    return mNextCookie;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    // Counts every call, even one whose cookie isn't held.
    ++mUninhibits;
    mHeld.removeAll(cookie);
}

} // namespace qvtest
