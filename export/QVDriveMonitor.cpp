#include "export/QVDriveMonitor.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cstring>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/netlink.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// udev's own broadcast group (group 1 is the kernel's, sent before udev has looked at the device).
constexpr unsigned int kUdevGroup = 2;
constexpr std::uint32_t kUdevMagic = 0xfeedcafe;
constexpr qsizetype kUdevHeaderSize = 40;

std::uint32_t readBigEndian32(const char* data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | std::uint32_t(bytes[3]);
}

std::uint32_t readNative32(const char* data)
{
    std::uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

QHash<QString, QString> parseProperties(const QByteArray& block)
{
    QHash<QString, QString> properties;
    for (const QByteArray& entry : block.split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            properties.insert(QString::fromUtf8(entry.left(equals)), QString::fromUtf8(entry.mid(equals + 1)));
    }
    return properties;
}

// What udev's database says of a block device ("E:KEY=VALUE" lines), by its "major:minor".
QHash<QString, QString> databaseProperties(const QString& majorMinor)
{
    QHash<QString, QString> properties;
    QFile file(QStringLiteral("/run/udev/data/b") + majorMinor);
    if (!file.open(QIODevice::ReadOnly))
        return properties;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("E:"))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals > 2)
            properties.insert(QString::fromUtf8(line.mid(2, equals - 2)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return properties;
}

} // namespace

QVDriveMonitor::QVDriveMonitor(QObject* parent)
    : QObject(parent)
{
}

QVDriveMonitor::~QVDriveMonitor()
{
    if (mSocket >= 0)
        ::close(mSocket);
}

void QVDriveMonitor::start()
{
    QTimer::singleShot(0, this, [this] { announcePresentDrives(); });
    if (mSocket >= 0)
        return;
    mSocket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (mSocket < 0)
        return;
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kUdevGroup;
    if (::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(mSocket);
        mSocket = -1;
        return;
    }
    mNotifier = new QSocketNotifier(mSocket, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

void QVDriveMonitor::announcePresentDrives()
{
    const QDir blocks(QStringLiteral("/sys/class/block"));
    const QStringList names
        = blocks.entryList({ QStringLiteral("sr*") }, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        QFile dev(blocks.filePath(name) + QStringLiteral("/dev"));
        if (!dev.open(QIODevice::ReadOnly))
            continue;
        const QHash<QString, QString> properties = databaseProperties(QString::fromLatin1(dev.readAll().trimmed()));
        Q_EMIT driveAppeared({ QStringLiteral("/dev/") + name, isExternal(properties) });
    }
}

void QVDriveMonitor::readEvents()
{
    char buffer[8192];
    for (;;) {
        // Only privileged senders (udev, the kernel) may broadcast on this family.
        const ssize_t n = ::recv(mSocket, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        const QHash<QString, QString> properties = parseEventMessage(QByteArray(buffer, n));
        if (!isOpticalDrive(properties))
            continue;
        const QVBurnDevice device { properties.value(QStringLiteral("DEVNAME")), isExternal(properties) };
        const QString action = properties.value(QStringLiteral("ACTION"));
        if (action == QStringLiteral("add"))
            Q_EMIT driveAppeared(device);
        else if (action == QStringLiteral("change"))
            Q_EMIT mediaChanged(device);
    }
}

bool QVDriveMonitor::isTrayOpen(const QVBurnDevice& device) const
{
    const int fd = ::open(QFile::encodeName(device.name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    ::close(fd);
    return status == CDS_TRAY_OPEN;
}

QHash<QString, QString> QVDriveMonitor::parseEventMessage(const QByteArray& message)
{
    if (message.startsWith(QByteArrayLiteral("libudev")) && message.size() >= kUdevHeaderSize) {
        const char* data = message.constData();
        if (readBigEndian32(data + 8) != kUdevMagic)
            return {};
        const std::uint32_t offset = readNative32(data + 16);
        const std::uint32_t length = readNative32(data + 20);
        if (offset < kUdevHeaderSize || offset > std::uint32_t(message.size())
            || length > std::uint32_t(message.size()) - offset)
            return {};
        return parseProperties(message.mid(offset, length));
    }
    // A kernel message: "action@devpath" first, then the properties.
    const qsizetype first = message.indexOf('\0');
    if (first <= 0 || !message.left(first).contains('@'))
        return {};
    return parseProperties(message.mid(first + 1));
}

bool QVDriveMonitor::isOpticalDrive(const QHash<QString, QString>& properties)
{
    return properties.value(QStringLiteral("SUBSYSTEM")) == QStringLiteral("block")
        && properties.value(QStringLiteral("ID_CDROM")) == QStringLiteral("1")
        && properties.value(QStringLiteral("DEVNAME")).startsWith(QStringLiteral("/dev/"));
}

bool QVDriveMonitor::isExternal(const QHash<QString, QString>& properties)
{
    const QString bus = properties.value(QStringLiteral("ID_BUS"));
    return bus == QStringLiteral("usb") || bus == QStringLiteral("ieee1394");
}
