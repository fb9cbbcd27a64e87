/*
 * Listens for clock steps through a timer armed for a date far ahead, and passes them on as a
 * signal while registered. The constructor connects first and registers last, so both handlers are
 * in place when the timer is armed.
 */
#include "core/QVTimerChangeNotif.h"

#include "core/QVWallClockTimer.h"

#include <QDateTime>

QVTimerChangeNotif::QVTimerChangeNotif(QObject* parent)
    : QObject(parent)
    , m_TimeDateChangeEHRef(new QVWallClockTimer(this))
{
    connect(m_TimeDateChangeEHRef, &QVWallClockTimer::clockChanged, this, [this] {
        if (m_Registered)
            Q_EMIT timerViolated();
    });
    // The date is decades off; should it ever come, keep listening.
    connect(m_TimeDateChangeEHRef, &QVWallClockTimer::timeout, this, [this] {
        if (m_Registered)
            armFarAhead();
    });
    registerDateChangeEvent();
}

QVTimerChangeNotif::~QVTimerChangeNotif()
{
    unRegisterDateChangeEvent();
}

bool QVTimerChangeNotif::registerDateChangeEvent()
{
    m_Registered = true;
    armFarAhead();
    // A false answer still leaves the object registered, with the timer already asked to start.
    return m_TimeDateChangeEHRef->isUsable() && m_TimeDateChangeEHRef->hearsClockChanges();
}

void QVTimerChangeNotif::unRegisterDateChangeEvent()
{
    m_Registered = false;
    m_TimeDateChangeEHRef->stop();
}

void QVTimerChangeNotif::armFarAhead()
{
    m_TimeDateChangeEHRef->start(QDateTime::currentDateTimeUtc().addYears(50));
}
