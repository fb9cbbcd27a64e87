#pragma once

// A stand-in for the desktop's screen saver on the test's session bus, on a connection of its own as another
// program would be: it answers Inhibit with a new cookie and records what it is asked.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

namespace qvtest {

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    FakeScreenSaver();
    ~FakeScreenSaver() override;
    bool isServing() const { return mServing; }

    // The cookies handed out and not yet given back.
    QList<uint> held() const { return mHeld; }
    int inhibitCount() const { return mInhibits; }
    int uninhibitCount() const { return mUninhibits; }
    QString lastApplication() const { return mLastApplication; }

public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason);
    void UnInhibit(uint cookie);

private:
    QDBusConnection mBus;
    bool mServing = false;
    uint mNextCookie = 41;
    QList<uint> mHeld;
    int mInhibits = 0;
    int mUninhibits = 0;
    QString mLastApplication;
};

} // namespace qvtest
