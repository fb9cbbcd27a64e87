#include "app/SysctlTask.h"

#include "platform/BusCall.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QMap>

#include <unistd.h>

namespace {

using StringMap = QMap<QString, QString>;

inline const QString kPolkitService = QStringLiteral("org.freedesktop.PolicyKit1");
inline const QString kPolkitPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");

// polkit's subject: (sa{sv}).
struct PolkitSubject {
    QString kind;
    QVariantMap details;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PolkitSubject& subject)
{
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PolkitSubject& subject)
{
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

// The process's start time in clock ticks since boot (field 22 of /proc/self/stat), which polkit checks so
// that a reused process id cannot borrow the answer.
quint64 processStartTime()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces and parentheses: count fields after its last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    constexpr int kStartTimeAfterName = 19; // field 22, counted from field 3
    return fields.size() > kStartTimeAfterName ? fields.at(kStartTimeAfterName).toULongLong() : 0;
}

QString unavailable(const QString& detail)
{
    return Localization::string(QStringLiteral("Parental_Lock_Unavailable")).arg(detail);
}

} // namespace

Q_DECLARE_METATYPE(PolkitSubject)

AdminAuthority::Answer PolkitAuthority::checkAdministrator(bool interactive, QString* message)
{
    static const bool registered = [] {
        qDBusRegisterMetaType<PolkitSubject>();
        qDBusRegisterMetaType<StringMap>();
        return true;
    }();
    Q_UNUSED(registered);

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        *message = unavailable(QStringLiteral("no system bus"));
        return Answer::Unavailable;
    }
    PolkitSubject subject { QStringLiteral("unix-process"),
        { { QStringLiteral("pid"), QVariant::fromValue(quint32(::getpid())) },
            { QStringLiteral("start-time"), QVariant::fromValue(processStartTime()) },
            { QStringLiteral("uid"), QVariant::fromValue(qint32(::getuid())) } } };
    QDBusMessage call = QDBusMessage::createMethodCall(kPolkitService, kPolkitPath,
        QStringLiteral("org.freedesktop.PolicyKit1.Authority"), QStringLiteral("CheckAuthorization"));
    constexpr quint32 kAllowUserInteraction = 1;
    call << QVariant::fromValue(subject) << kActionId << QVariant::fromValue(StringMap {})
         << quint32(interactive ? kAllowUserInteraction : 0) << QString();
    // A person may take a while over the password dialog; a plain check answers at once.
    constexpr int kInteractiveTimeoutMs = 5 * 60 * 1000;
    constexpr int kCheckTimeoutMs = 10 * 1000;
    // The password dialog is polkit's agent's own window: ours keeps painting while the person answers it.
    const QDBusMessage reply = BusCall::waitForReply(bus, call, interactive ? kInteractiveTimeoutMs : kCheckTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        const QString error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        // polkit knows only the actions in its own folder; a person's own installation cannot put ours there.
        if (error.contains(QStringLiteral("is not registered")))
            *message = Localization::string(QStringLiteral("Parental_Lock_Action_Missing")).arg(kActionId);
        else
            *message = unavailable(error);
        return Answer::Unavailable;
    }
    const auto result = reply.arguments().constFirst().value<QDBusArgument>();
    bool authorized = false;
    bool challenge = false;
    StringMap details;
    result.beginStructure();
    result >> authorized >> challenge >> details;
    result.endStructure();
    // Asked to let the person answer, polkit still says "challenge" only when no agent could put the question:
    // nobody refused, there was just no password prompt to answer.
    if (!authorized && challenge && interactive) {
        *message = Localization::string(QStringLiteral("Parental_Lock_No_Agent"));
        return Answer::Unavailable;
    }
    return authorized ? Answer::Granted : Answer::Refused;
}

SysctlTask::SysctlTask(std::shared_ptr<AdminAuthority> authority, std::function<bool()> isRoot)
    : mAuthority(std::move(authority))
{
    setRootCheck(std::move(isRoot));
}

void SysctlTask::setRootCheck(std::function<bool()> isRoot)
{
    mIsRoot = isRoot ? std::move(isRoot) : [] { return ::getuid() == 0; };
}

SysctlTask::~SysctlTask()
{
    mAuthorized = false; // nothing to free: no notification while the program ends
}

SysctlTask& SysctlTask::sharedInstance()
{
    // Never destroyed: it holds no resource, and no static destructor may meet it half gone.
    static SysctlTask* const task = new SysctlTask(std::make_shared<PolkitAuthority>());
    return *task;
}

bool SysctlTask::isRootUser() const
{
    return mIsRoot();
}

bool SysctlTask::fetchPassword()
{
    mUnavailableMessage.clear();
    QString message;
    const AdminAuthority::Answer answer = mAuthority->checkAdministrator(true, &message);
    if (answer == AdminAuthority::Answer::Unavailable)
        mUnavailableMessage = message;
    mAuthorized = answer == AdminAuthority::Answer::Granted;
    return mAuthorized;
}

bool SysctlTask::authenticate()
{
    if (!isAuthenticated())
        fetchPassword();
    return isAuthenticated();
}

void SysctlTask::deauthenticate()
{
    if (!mAuthorized)
        return;
    mAuthorized = false;
    NotificationCenter::defaultCenter().post(kDeauthenticatedNotification);
}
