#include "core/QVScheduleDownloadDirector.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVScheduleDaemonClient.h"
#include "core/QVScheduleHelper.h"
#include "core/QVScheduledAggregateInterface.h"
#include "core/QVSmartAggregate.h"
#include "core/QVTimerChangeNotif.h"
#include "core/QVWallClockTimer.h"
#include "core/SleepNotificationHandler.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/NotificationCenter.h"

#include <QThread>

#include <algorithm>

namespace R = QVSmartFolderRules;

namespace {

constexpr int kKnownOptionBits
    = R::kScheduleNow | R::kScheduleOnce | R::kScheduleDaily | R::kScheduleWeekly | R::kScheduleMonthly;

// The collection a schedule notification names, however the poster typed its pointer.
std::shared_ptr<QVAggregate> aggregateIn(const QVariant& value)
{
    if (auto aggregate = value.value<std::shared_ptr<QVAggregate>>())
        return aggregate;
    if (auto smart = value.value<std::shared_ptr<QVSmartAggregate>>())
        return smart;
    if (auto favorites = value.value<std::shared_ptr<QVFavoriteAggregate>>())
        return favorites;
    return nullptr;
}

void startRegisteredCollection(const QString& key)
{
    const std::shared_ptr<QVAggregateRegistryInterface> registry = QVAggregateRegistryInterface::aggregateRegistry();
    const std::shared_ptr<QVAggregate> aggregate = registry ? registry->aggregateForKey(key) : nullptr;
    if (auto* smart = dynamic_cast<QVSmartAggregate*>(aggregate.get()))
        smart->startDownload();
    else if (auto* favorites = dynamic_cast<QVFavoriteAggregate*>(aggregate.get()))
        favorites->startDownload();
}

} // namespace

QVScheduleDownloadDirector::QVScheduleDownloadDirector(QObject* source, QObject* parent)
    : QVScheduleDownloadDirector(source, Options {}, parent)
{
}

QVScheduleDownloadDirector::QVScheduleDownloadDirector(QObject* source, Options options, QObject* parent)
    : QObject(parent)
    , m_Proxy(std::move(options.daemon))
    , m_Source(source)
    , m_Clock(std::move(options.clock))
    , m_Zone(options.zone.value_or(QTimeZone::systemTimeZone()))
    , m_Starter(std::move(options.startDownload))
{
    if (!m_Clock)
        m_Clock = [] { return QDateTime::currentDateTime(); };
    if (!m_Starter)
        m_Starter = startRegisteredCollection;
    if (!m_Proxy)
        m_Proxy = std::make_shared<QVScheduleDaemonClient>();

    observe(kQVScheduleDidCreateNotification, &QVScheduleDownloadDirector::createScheduleDownload);
    observe(kQVScheduleDidEditNotification, &QVScheduleDownloadDirector::createScheduleDownload);
    observe(kQVScheduleDidRemoveNotification, &QVScheduleDownloadDirector::removeScheduleDownload);

    const QPointer<QVScheduleDownloadDirector> self(this);
    m_Proxy->setControlLostHandler([self] {
        if (self)
            QMetaObject::invokeMethod(self.data(), &QVScheduleDownloadDirector::takeControlBack, Qt::QueuedConnection);
    });
    connectToDaemon();

    // The handlers watch the clock whether or not the daemon answered: the schedule is kept here either way.
    m_TimerChangeNotif = new QVTimerChangeNotif(this);
    connect(m_TimerChangeNotif, &QVTimerChangeNotif::timerViolated, this, &QVScheduleDownloadDirector::timerViolated);
    m_SleepChangeNotif = SleepNotificationHandler::notification();
    connect(m_SleepChangeNotif.get(), &SleepNotificationHandler::timerViolated, this,
        &QVScheduleDownloadDirector::timerViolated);
    m_SleepChangeNotif->installSleepNotification(options.wakeBus.value_or(QDBusConnection::systemBus()));

    checkStatusAndSchedule();
}

QVScheduleDownloadDirector::~QVScheduleDownloadDirector()
{
    if (m_Proxy)
        m_Proxy->setControlLostHandler({});
    for (const std::uint64_t token : std::as_const(m_ObserverTokens))
        NotificationCenter::defaultCenter().removeObserver(token);
    invalidateScheduleTimer();
    if (isDaemonConnected() || connectToDaemon())
        m_Proxy->setScheduleDownLoadArrayAndLaunch(m_ScheduleDownloads, m_Applaunch);
    m_SleepChangeNotif.reset();
}

void QVScheduleDownloadDirector::observe(
    const QString& name, void (QVScheduleDownloadDirector::*handler)(const QVNotification&))
{
    const QPointer<QVScheduleDownloadDirector> self(this);
    m_ObserverTokens.append(NotificationCenter::defaultCenter().addObserver(
        name, QVariant(),
        [self, handler](const QVNotification& notification) {
            if (!self)
                return;
            if (QThread::currentThread() == self->thread()) {
                (self.data()->*handler)(notification);
                return;
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self, handler, notification] {
                    if (self)
                        (self.data()->*handler)(notification);
                },
                Qt::QueuedConnection);
        },
        this));
}

QDateTime QVScheduleDownloadDirector::now() const
{
    return m_Clock();
}

bool QVScheduleDownloadDirector::isDaemonConnected() const
{
    return m_Proxy && m_Proxy->isConnected();
}

bool QVScheduleDownloadDirector::connectToDaemon()
{
    if (!m_Proxy)
        return false;
    const std::optional<QList<QVScheduleDownload>> theirs = m_Proxy->getScheduleDownloadArray();
    if (!theirs)
        return false;
    for (const QVScheduleDownload& entry : *theirs) {
        const QString& key = entry.keyOfAggregateScheduled();
        if (!m_KeysDecidedHere.contains(key) && checkIfKeyExists(key) < 0)
            m_ScheduleDownloads.append(entry);
    }
    dropUnusable();
    sortEntries();
    return true;
}

bool QVScheduleDownloadDirector::updateDaemon()
{
    if (!m_Proxy)
        return false;
    if (m_Proxy->isConnected())
        return m_Proxy->updateSDArray(m_ScheduleDownloads);
    const QList<QVScheduleDownload> before = m_ScheduleDownloads;
    if (!connectToDaemon())
        return false;
    const bool sent = m_Proxy->updateSDArray(m_ScheduleDownloads);
    // The daemon brought entries of its own: one may be due, or come before the date the timer waits for. A check
    // under way looks at the list again by itself.
    if (m_ScheduleDownloads != before && !m_Checking)
        checkStatusAndSchedule();
    return sent;
}

void QVScheduleDownloadDirector::dropUnusable()
{
    m_ScheduleDownloads.removeIf([this](const QVScheduleDownload& entry) {
        const bool unusable = !entry.anyPending() || (entry.downloadOption() & kKnownOptionBits) == 0;
        if (unusable)
            m_KeysDecidedHere.insert(entry.keyOfAggregateScheduled());
        return unusable;
    });
}

void QVScheduleDownloadDirector::sortEntries()
{
    std::stable_sort(m_ScheduleDownloads.begin(), m_ScheduleDownloads.end(),
        [](const QVScheduleDownload& a, const QVScheduleDownload& b) {
            return a.dateofDownload() < b.dateofDownload();
        });
}

void QVScheduleDownloadDirector::invalidateScheduleTimer()
{
    if (m_ScheduleTimer)
        m_ScheduleTimer->stop();
}

void QVScheduleDownloadDirector::scheduleTimer(const QDateTime& date)
{
    if (!m_ScheduleTimer) {
        m_ScheduleTimer = new QVWallClockTimer(this);
        connect(m_ScheduleTimer, &QVWallClockTimer::timeout, this, &QVScheduleDownloadDirector::checkStatusAndSchedule);
    }
    m_ScheduleTimer->start(date);
}

bool QVScheduleDownloadDirector::reUseDate(QVScheduleDownload& entry) const
{
    return entry.reUseDate(now(), m_Zone);
}

void QVScheduleDownloadDirector::checkStatusAndSchedule()
{
    // Starting a download may post notifications that change the list and ask for a check: the loop below looks
    // at the list afresh each round, so a nested check has nothing to add.
    if (m_Checking)
        return;
    m_Checking = true;
    QSet<QString> startedNow;
    for (;;) {
        dropUnusable();
        if (m_ScheduleDownloads.isEmpty()) {
            invalidateScheduleTimer();
            break;
        }
        const QDateTime due = m_ScheduleDownloads.constFirst().dateofDownload();
        if (due > now()) {
            scheduleTimer(due);
            break;
        }
        // Moved on (or its date used up) before the download starts, so that whatever the start does sees the
        // list as it will be, and the daemon no longer holds a date that has been served.
        QVScheduleDownload entry = m_ScheduleDownloads.takeFirst();
        const QString key = entry.keyOfAggregateScheduled();
        if (!reUseDate(entry))
            entry.removeDate();
        if (entry.anyPending()) {
            m_ScheduleDownloads.append(entry);
            sortEntries();
        } else {
            m_KeysDecidedHere.insert(key);
        }
        updateDaemon();
        // Several dates of one collection that passed while the program was closed start it once.
        if (!startedNow.contains(key)) {
            startedNow.insert(key);
            m_Starter(key);
        }
    }
    m_Checking = false;
}

void QVScheduleDownloadDirector::onIdleTask()
{
    if (++m_IdleCount < kIdleCallsPerUpdate)
        return;
    m_IdleCount = 0;
    m_TookControlBack = false;
    updateDaemon();
}

void QVScheduleDownloadDirector::takeControlBack()
{
    // Another program took the schedule from the daemon (or had it handed back), and our changes went nowhere: take
    // the list again and send ours. Once between two idle mirrorings, so that two takers cannot keep each other busy.
    if (m_TookControlBack || isDaemonConnected())
        return;
    m_TookControlBack = true;
    qWarning("Another program took the schedule from us; taking it back");
    updateDaemon();
}

void QVScheduleDownloadDirector::createScheduleDownload(const QVNotification& notification)
{
    const std::shared_ptr<QVAggregate> aggregate = aggregateIn(notification.userInfo.value(kScheduleAggregate));
    if (!aggregate || !dynamic_cast<QVScheduledAggregateInterface*>(aggregate.get()))
        return;
    QVScheduleDownload entry;
    QVScheduleHelper::scheduledDownloadInfoFromArray(
        entry, aggregate->aggregateAttributeForKey(R::kActions).toList(), now());
    entry.setString(aggregate->aggregateKey());
    addScheduleDownload(entry);
}

void QVScheduleDownloadDirector::removeScheduleDownload(const QVNotification& notification)
{
    const QString key = notification.userInfo.value(kAggrKey).toString();
    // Remembered even when not listed here: a daemon out of reach may still hold the schedule.
    m_KeysDecidedHere.insert(key);
    const int index = checkIfKeyExists(key);
    if (index < 0)
        return;
    m_ScheduleDownloads.removeAt(index);
    // Mirrored at once: a daemon left with the entry would start the application for a schedule that is gone.
    updateDaemon();
    checkStatusAndSchedule();
}

void QVScheduleDownloadDirector::addScheduleDownload(const QVScheduleDownload& entry)
{
    const QString& key = entry.keyOfAggregateScheduled();
    m_KeysDecidedHere.insert(key);
    const int index = checkIfKeyExists(key);
    if (index >= 0)
        m_ScheduleDownloads[index] = entry;
    else
        m_ScheduleDownloads.append(entry);
    dropUnusable();
    sortEntries();
    updateDaemon();
    checkStatusAndSchedule();
}

int QVScheduleDownloadDirector::checkIfKeyExists(const QString& key) const
{
    for (qsizetype i = 0; i < m_ScheduleDownloads.size(); ++i) {
        if (m_ScheduleDownloads.at(i).keyOfAggregateScheduled() == key)
            return int(i);
    }
    return -1;
}
