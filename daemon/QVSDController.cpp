#include "daemon/QVSDController.h"

#include "core/QVExternalTool.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVScheduleDaemonProtocol.h"
#include "core/QVTimerChangeNotif.h"
#include "core/QVWallClockTimer.h"
#include "core/SleepNotificationHandler.h"
#include "daemon/QVFileWatcher.h"
#include "daemon/QVPathAlias.h"
#include "daemon/QVScheduleDaemonService.h"
#include "daemon/QVScheduleFile.h"

#include <QDBusConnectionInterface>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QVSDController::QVSDController(Settings settings, QObject* parent)
    : QObject(parent)
    , m_Settings(std::move(settings))
    , m_ScheduleTimer(new QVWallClockTimer(this))
    , m_AppCheckTimer(new QTimer(this))
    , m_RelaunchTimer(new QTimer(this))
    , m_LaunchGraceTimer(new QTimer(this))
    , m_BusCheckTimer(new QTimer(this))
    , m_Bus(QStringLiteral("quorvel-no-bus"))
{
    connect(m_ScheduleTimer, &QVWallClockTimer::timeout, this, [this] {
        if (!m_ControlWithApp)
            checkStatusAndSchedule();
    });
    m_AppCheckTimer->setSingleShot(true);
    connect(m_AppCheckTimer, &QTimer::timeout, this, &QVSDController::checkAppPlaying);
    m_RelaunchTimer->setSingleShot(true);
    connect(m_RelaunchTimer, &QTimer::timeout, this, &QVSDController::launchMainApp);
    m_LaunchGraceTimer->setSingleShot(true);
    connect(m_LaunchGraceTimer, &QTimer::timeout, this, [this] {
        // The application never came: a marker left now would hide the user's own next start.
        qWarning("The application did not connect after being started");
        if (m_LaunchLeftMarker)
            removeMarker();
        stopAwaitingApp();
    });

    // The daemon belongs to one session: once its bus is gone no application can reach it, and a daemon left
    // behind could start the program at a scheduled time outside any session. It quits as a signal would make
    // it, writing the schedule file, so the next session's daemon finds the list.
    connect(m_BusCheckTimer, &QTimer::timeout, this, [this] {
        if (m_Bus.isConnected())
            return;
        qInfo("The session bus is gone; quitting");
        m_BusCheckTimer->stop();
        Q_EMIT quitRequested();
    });

    if (!m_Settings.watchPath.isEmpty()) {
        m_fileWatcher = new QVFileWatcher(this);
        if (!m_fileWatcher->watchPath(m_Settings.watchPath))
            qWarning("Cannot watch the installation at %s", qUtf8Printable(m_Settings.watchPath));
        connect(m_fileWatcher, &QVFileWatcher::receivedNotification, this,
            &QVSDController::watcherReceivedNotificationForPath);
        mAliasHandle = std::make_unique<QVPathAlias>(m_Settings.watchPath);
    }
}

QVSDController::~QVSDController() = default;

// ---- start and end ----

bool QVSDController::vendObject(const QDBusConnection& bus, const QString& busName)
{
    if (!bus.isConnected()) {
        qWarning("No session bus: %s", qUtf8Printable(bus.lastError().message()));
        return false;
    }
    m_Bus = bus;
    QVScheduleDaemonProtocol::registerTypes();
    auto* service = new QVScheduleDaemonService(this);
    if (!m_Bus.registerObject(QVScheduleDaemonProtocol::kObjectPath, service, QDBusConnection::ExportAllSlots)) {
        qWarning("Cannot serve %s on the bus", qUtf8Printable(QVScheduleDaemonProtocol::kObjectPath));
        return false;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_Bus.interface()->registerService(
        busName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        qWarning("The bus name %s is taken or refused: %s", qUtf8Printable(busName),
            qUtf8Printable(reply.error().message()));
        m_Bus.unregisterObject(QVScheduleDaemonProtocol::kObjectPath);
        return false;
    }
    m_BusCheckTimer->start(m_Settings.busCheckInterval);
    return true;
}

void QVSDController::applicationDidFinishLaunching()
{
    QVSaveDataConversion adapter;
    deserializeWithObject(adapter);
    m_SavedDownloads = m_ScheduleDownloads;
    m_Saved = QFileInfo::exists(m_Settings.scheduleFilePath);

    m_TimerChangeNotif = new QVTimerChangeNotif(this);
    connect(m_TimerChangeNotif, &QVTimerChangeNotif::timerViolated, this, &QVSDController::timerViolated);
    // A clock step seen by the schedule timer itself leads to the same check.
    connect(m_ScheduleTimer, &QVWallClockTimer::clockChanged, this, &QVSDController::timerViolated);
    m_SleepChangeNotif = SleepNotificationHandler::notification();
    connect(m_SleepChangeNotif.get(), &SleepNotificationHandler::timerViolated, this, &QVSDController::timerViolated);
    m_SleepChangeNotif->installSleepNotification();

    if (!m_ScheduleDownloads.isEmpty())
        checkStatusAndSchedule();
}

void QVSDController::applicationShouldTerminate()
{
    QVSaveDataConversion adapter;
    if (!serializeWithObject(adapter))
        qWarning("Cannot write the schedule file %s", qUtf8Printable(m_Settings.scheduleFilePath));
}

// ---- the protocol ----

QList<QVScheduleDownload> QVSDController::getScheduleDownloadArray(const QString& caller)
{
    removeMarker();
    stopAwaitingApp();
    m_ControlWithApp = true;
    m_AppConnection = caller;
    m_ScheduleTimer->stop();
    // The application is back already; a relaunch still pending would start a second copy.
    m_RelaunchTimer->stop();
    checkApp();
    return m_ScheduleDownloads;
}

void QVSDController::setScheduleDownLoadArrayAndLaunch(const QList<QVScheduleDownload>& entries, bool launch)
{
    replaceList(entries);
    stopAppCheck();
    m_ControlWithApp = false;
    m_AppConnection.clear();
    saveIfChanged();
    if (launch) {
        m_RelaunchTimer->start(m_Settings.relaunchDelay);
        return;
    }
    checkStatusAndSchedule();
}

bool QVSDController::updateSDArray(const QList<QVScheduleDownload>& entries, const QString& caller)
{
    if (!m_ControlWithApp || caller != m_AppConnection)
        return false;
    replaceList(entries);
    saveIfChanged();
    return true;
}

void QVSDController::replaceList(const QList<QVScheduleDownload>& entries)
{
    // Copies field by field, so the list holds only entries of the daemon's own making.
    m_ScheduleDownloads.clear();
    for (const QVScheduleDownload& given : entries) {
        QVScheduleDownload entry;
        entry.setDownloadOption(given.downloadOption());
        entry.setString(given.keyOfAggregateScheduled());
        for (const QDateTime& date : given.scheduledDates())
            entry.setDate(date);
        m_ScheduleDownloads.append(entry);
    }
}

void QVSDController::saveIfChanged()
{
    // Written on every change, not only at the end: a daemon killed at logout or by a crash keeps its list.
    if (m_Saved && m_SavedDownloads == m_ScheduleDownloads)
        return;
    QVSaveDataConversion adapter;
    if (serializeWithObject(adapter)) {
        m_SavedDownloads = m_ScheduleDownloads;
        m_Saved = true;
    } else {
        qWarning("Cannot write the schedule file %s", qUtf8Printable(m_Settings.scheduleFilePath));
    }
}

// ---- the schedule ----

void QVSDController::timerViolated()
{
    if (!m_ControlWithApp)
        checkStatusAndSchedule();
}

void QVSDController::checkStatusAndSchedule()
{
    if (m_ScheduleDownloads.isEmpty()) {
        m_ScheduleTimer->stop();
        return;
    }
    // Only the first entry: the application keeps the list in order of the next date.
    const QDateTime date = m_ScheduleDownloads.constFirst().dateofDownload();
    if (date.isValid() && date > QDateTime::currentDateTimeUtc()) {
        scheduleTimer(date);
        return;
    }
    m_ScheduleTimer->stop();
    launchOnce(true);
}

void QVSDController::launchOnce(bool withMarker)
{
    // Every call, clock step and wake with a due entry would otherwise start another copy while the first is still
    // on its way; it takes the list when it connects, and that is what the daemon waits for.
    if (awaitingApp())
        return;
    const bool markerMade = withMarker && createMarker();
    if (!launchQuorvel()) {
        // Nothing will come to take it; left, it would hide the user's own next start.
        if (markerMade)
            removeMarker();
        return;
    }
    m_LaunchLeftMarker = markerMade;
    m_LaunchGraceTimer->start(m_Settings.launchGrace);
}

bool QVSDController::awaitingApp() const
{
    return m_LaunchGraceTimer->isActive();
}

void QVSDController::stopAwaitingApp()
{
    m_LaunchGraceTimer->stop();
    m_LaunchLeftMarker = false;
}

void QVSDController::scheduleTimer(const QDateTime& date)
{
    if (date.isValid())
        m_ScheduleTimer->start(date);
}

void QVSDController::checkApp()
{
    m_AppCheckTimer->start(m_Settings.aliveFirst);
}

void QVSDController::stopAppCheck()
{
    m_AppCheckTimer->stop();
}

void QVSDController::checkAppPlaying()
{
    // The application is alive while the connection that took the schedule is on the bus: exact, and no
    // other process can pass for it by taking its name.
    bool alive = false;
    if (m_Bus.isConnected() && !m_AppConnection.isEmpty()) {
        const QDBusReply<bool> registered = m_Bus.interface()->isServiceRegistered(m_AppConnection);
        alive = !registered.isValid() || registered.value(); // a bus that does not answer proves nothing
    }
    if (alive) {
        m_AppCheckTimer->start(m_Settings.aliveInterval);
        return;
    }
    stopAppCheck();
    qWarning("The app has crashed");
    m_ControlWithApp = false;
    m_AppConnection.clear();
    checkStatusAndSchedule();
}

void QVSDController::launchMainApp()
{
    m_RelaunchTimer->stop();
    launchOnce(false);
}

bool QVSDController::launchQuorvel()
{
    if (m_Settings.appPath.isEmpty()) {
        qWarning("No application to start");
        return false;
    }
    const bool started
        = QVExternalTool::startDetached(m_Settings.appPath, { QVScheduleDaemonProtocol::kHiddenArgument });
    if (!started)
        qWarning("Cannot start %s", qUtf8Printable(m_Settings.appPath));
    return started;
}

QString QVSDController::markerPath() const
{
    if (m_Settings.markerFolder.isEmpty())
        return {};
    return m_Settings.markerFolder + QLatin1Char('/') + QVScheduleDaemonProtocol::kMarkerFileName;
}

bool QVSDController::createMarker()
{
    const QString path = markerPath();
    if (path.isEmpty()) {
        qWarning("No private temporary folder for the launch marker");
        return false;
    }
    // Never through a link, never truncating: only an empty file of our own counts.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning("Cannot create the launch marker %s (errno %d)", qUtf8Printable(path), errno);
        return false;
    }
    ::close(fd);
    return true;
}

void QVSDController::removeMarker()
{
    const QString path = markerPath();
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

// ---- the schedule file ----

QString QVSDController::fileNameForReading() const
{
    const QString& path = m_Settings.scheduleFilePath;
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

bool QVSDController::serializeWithObject(QVSaveDataConversion& adapter)
{
    return QVScheduleFile::serializeWithObject(adapter, m_ScheduleDownloads, m_Settings.scheduleFilePath);
}

void QVSDController::deserializeWithObject(QVSaveDataConversion& adapter)
{
    const QString path = fileNameForReading();
    if (path.isEmpty())
        return;
    replaceList(QVScheduleFile::deserializeWithObject(adapter, path));
}

// ---- the installation watch ----

QString QVSDController::updateProjectFileLocation()
{
    return mAliasHandle ? mAliasHandle->resolve() : QString();
}

void QVSDController::watcherReceivedNotificationForPath(const QString& path)
{
    Q_UNUSED(path);
    const QString current = updateProjectFileLocation();
    if (current.isEmpty())
        return;
    if (isInTrash(current)) {
        qInfo("The application was moved to the Trash; quitting");
        Q_EMIT quitRequested();
    }
}

bool QVSDController::isInTrash(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String(".Trash") || part == QLatin1String(".Trashes")
            || part.startsWith(QLatin1String(".Trash-")))
            return true;
    }
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    const QString trash = QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
    return clean == trash || clean.startsWith(trash + QLatin1Char('/'));
}
