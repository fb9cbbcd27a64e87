#include "platform/ScreenSaver.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

// Shared with the answers still on their way, which may come after the holds have ended.
struct ScreenSaver::State {
    int holds = 0;
    quint64 generation = 0; // of the latest Inhibit: an answer to an earlier one is let go of at once
    bool asked = false; // an Inhibit went out and no UnInhibit after it
    bool answered = false; // its cookie came
    uint cookie = 0;
};

ScreenSaver::Hold::Hold(Hold&& other) noexcept
    : mHeld(std::exchange(other.mHeld, false))
{
}

ScreenSaver::Hold& ScreenSaver::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        if (mHeld)
            ScreenSaver::shared().release();
        mHeld = std::exchange(other.mHeld, false);
    }
    return *this;
}

ScreenSaver::Hold::~Hold()
{
    if (mHeld)
        ScreenSaver::shared().release();
}

ScreenSaver::ScreenSaver()
    : mState(std::make_shared<State>())
{
}

ScreenSaver& ScreenSaver::shared()
{
    static ScreenSaver instance;
    return instance;
}

ScreenSaver::Hold ScreenSaver::hold(const QString& reason)
{
    if (mState->holds++ == 0)
        inhibit(reason);
    return Hold(true);
}

bool ScreenSaver::isInhibited() const
{
    return mState->asked && mState->answered;
}

void ScreenSaver::release()
{
    if (mState->holds > 0 && --mState->holds == 0)
        uninhibit();
}

void ScreenSaver::inhibit(const QString& reason)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << reason;
    mState->asked = true;
    mState->answered = false;
    const quint64 generation = ++mState->generation;
    // Not waited for: the picture goes full screen at once, and the answer finds its way here.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [state = mState, bus, generation](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<uint> reply = *finished;
            const bool current = state->asked && state->generation == generation;
            if (reply.isError()) {
                if (current)
                    state->asked = false; // no screen saver to ask
                return;
            }
            if (!current) {
                // Every hold ended before the answer came: the screen may sleep again at once.
                bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"))
                    << reply.value());
                return;
            }
            state->cookie = reply.value();
            state->answered = true;
        });
}

void ScreenSaver::uninhibit()
{
    if (!mState->asked)
        return;
    mState->asked = false;
    if (!mState->answered)
        return; // told when the answer comes
    mState->answered = false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << mState->cookie;
    QDBusConnection::sessionBus().asyncCall(call);
}
