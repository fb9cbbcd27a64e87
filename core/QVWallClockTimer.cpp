/*
 * Waits on a kernel timer set to an absolute wall-clock date and reports its expiry as a Qt
 * signal. A socket notifier watches the descriptor, and the handler tells an expiry from a
 * cancelled wait, which means the clock was set. A cancelled wait is armed again for the kept date
 * before anyone hears of it.
 */
#include "core/QVWallClockTimer.h"

#include <QDebug>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

QVWallClockTimer::QVWallClockTimer(QObject* parent)
    : QObject(parent)
    , m_ClockOffset(&QVWallClockTimer::systemClockOffset)
    , m_LastOffset(systemClockOffset())
{
    // Non-blocking, so a wake-up with nothing to read returns from onReadable instead of stalling
    // the event loop.
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0) {
        qWarning("QVWallClockTimer: no timerfd (errno %d); wall-clock timers will not fire", errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QVWallClockTimer::onReadable);
}

QVWallClockTimer::~QVWallClockTimer()
{
    // The notifier goes first: it must not watch a descriptor that is closed, whose number may be
    // reused.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void QVWallClockTimer::start(const QDateTime& when)
{
    if (!when.isValid()) {
        stop();
        return;
    }
    m_fireDate = when;
    m_active = m_fd >= 0; // without a kernel timer it would never fire: do not claim to be armed
    arm();
}

void QVWallClockTimer::stop()
{
    m_active = false;
    m_fireDate = QDateTime();
    if (m_fd < 0)
        return;
    const itimerspec off {};
    ::timerfd_settime(m_fd, 0, &off, nullptr);
}

void QVWallClockTimer::arm()
{
    if (m_fd < 0)
        return;
    // Dates before 1970 are past: the earliest time the kernel takes (all zeros would disarm the timer instead).
    // Far dates are capped well inside the kernel's range; the cap is centuries away.
    constexpr qint64 kLatestSeconds = qint64(1) << 33;
    const qint64 ms = m_fireDate.toMSecsSinceEpoch();
    itimerspec spec {};
    if (ms <= 0) {
        spec.it_value.tv_nsec = 1;
    } else {
        // 1500 ms becomes 1 s and 500000000 ns, which keeps tv_nsec below one second.
        spec.it_value.tv_sec = time_t(std::min(ms / 1000, kLatestSeconds));
        spec.it_value.tv_nsec = long((ms % 1000) * 1000000);
    }
    // If the kernel refuses the cancel flag, the date is armed without it: the timer still runs
    // but clock steps go unheard.
    m_cancelOnSet = ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
    if (!m_cancelOnSet && ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr) != 0)
        qWarning("QVWallClockTimer: the kernel refused the date (errno %d)", errno);
}

qint64 QVWallClockTimer::systemClockOffset()
{
    timespec wall {};
    timespec monotonic {};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
    // The nanosecond part may be negative: 10.2 s against 4.7 s gives 6000 - 500 = 5500 ms.
    return (qint64(wall.tv_sec) - qint64(monotonic.tv_sec)) * 1000 + (wall.tv_nsec - monotonic.tv_nsec) / 1000000;
}

void QVWallClockTimer::setClockOffset(ClockOffset offset)
{
    m_ClockOffset = offset ? std::move(offset) : ClockOffset(&QVWallClockTimer::systemClockOffset);
    m_LastOffset = m_ClockOffset();
}

void QVWallClockTimer::clockWasSet()
{
    if (m_active)
        arm();
    else
        stop(); // clears the kernel's cancelled state
    const qint64 offset = m_ClockOffset();
    const qint64 moved = offset - m_LastOffset;
    // Stored even for a silent step, so small steps do not add up: two of 600 ms each stay silent.
    m_LastOffset = offset;
    if (std::abs(moved) > kClockStepTolerance.count())
        Q_EMIT clockChanged();
}

void QVWallClockTimer::onReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    if (got < 0 && errno == ECANCELED) {
        clockWasSet();
        return;
    }
    if (got != ssize_t(sizeof expirations) || !m_active)
        return;
    // Cleared before the signal, so a slot may call start() for the next date without having it
    // wiped afterwards.
    m_active = false;
    m_fireDate = QDateTime();
    Q_EMIT timeout();
}
