/*
 * Turns libudev's view of block devices into Qt signals about optical drives. Data comes in two
 * ways: a single scan of the drives already present, and a netlink socket whose events are read
 * whenever the event loop finds it readable. Both copy a device's properties into a hash and build
 * a QVBurnDevice from it, and the static tests look only at that hash. The udev context has to
 * exist before the scan or the monitor can work.
 */
#include "export/QVDriveMonitor.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <libudev.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// What udev knows of a device, with its node as DEVNAME (udev's database may be missing: then only what the
// kernel says).
QHash<QString, QString> propertiesOf(udev_device* device)
{
    QHash<QString, QString> properties;
    for (udev_list_entry* entry = udev_device_get_properties_list_entry(device); entry != nullptr;
         entry = udev_list_entry_get_next(entry)) {
        const char* value = udev_list_entry_get_value(entry);
        properties.insert(QString::fromUtf8(udev_list_entry_get_name(entry)),
            value != nullptr ? QString::fromUtf8(value) : QString());
    }
    // Asked of the device itself and inserted after the list, so these values replace equal keys
    // and are there even when the list is short.
    if (const char* node = udev_device_get_devnode(device))
        properties.insert(QStringLiteral("DEVNAME"), QString::fromUtf8(node));
    if (const char* subsystem = udev_device_get_subsystem(device))
        properties.insert(QStringLiteral("SUBSYSTEM"), QString::fromUtf8(subsystem));
    return properties;
}

} // namespace

QVDriveMonitor::QVDriveMonitor(QObject* parent)
    : QObject(parent)
{
}

QVDriveMonitor::~QVDriveMonitor()
{
    // The notifier watches the monitor's descriptor, so it goes first; the monitor then goes
    // before the context it was made from.
    delete mNotifier;
    if (mMonitor != nullptr)
        udev_monitor_unref(mMonitor);
    if (mUdev != nullptr)
        udev_unref(mUdev);
}

void QVDriveMonitor::start()
{
    // The scan runs after this method has returned, when the context and the listening socket are
    // set up. A drive plugged in between can be announced by both the scan and an event, so
    // receivers must bear a repeat.
    QTimer::singleShot(0, this, [this] { announcePresentDrives(); });
    if (mUdev == nullptr)
        mUdev = udev_new();
    // A second call repeats the announcement but keeps the monitor it has.
    if (mUdev == nullptr || mMonitor != nullptr)
        return;
    // udev's own events, sent once it has looked at the device (the kernel's come before it has).
    mMonitor = udev_monitor_new_from_netlink(mUdev, "udev");
    if (mMonitor == nullptr)
        return;
    // The filter is set before receiving starts, so that no other subsystem's events get queued.
    if (udev_monitor_filter_add_match_subsystem_devtype(mMonitor, "block", nullptr) < 0
        || udev_monitor_enable_receiving(mMonitor) < 0) {
        udev_monitor_unref(mMonitor);
        // Back to null, so that a later start() can try again.
        mMonitor = nullptr;
        return;
    }
    mNotifier = new QSocketNotifier(udev_monitor_get_fd(mMonitor), QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

void QVDriveMonitor::announcePresentDrives()
{
    if (mUdev == nullptr)
        return;
    udev_enumerate* enumerate = udev_enumerate_new(mUdev);
    if (enumerate == nullptr)
        return;
    // Every SCSI CD-ROM device, whether or not udev's database has marked it yet.
    udev_enumerate_add_match_subsystem(enumerate, "block");
    // Both matches must hold: sr0 is found, sda is not.
    udev_enumerate_add_match_sysname(enumerate, "sr*");
    udev_enumerate_scan_devices(enumerate);
    QList<QVBurnDevice> drives;
    for (udev_list_entry* entry = udev_enumerate_get_list_entry(enumerate); entry != nullptr;
         entry = udev_list_entry_get_next(entry)) {
        udev_device* device = udev_device_new_from_syspath(mUdev, udev_list_entry_get_name(entry));
        if (device == nullptr)
            continue;
        const QHash<QString, QString> properties = propertiesOf(device);
        udev_device_unref(device);
        const QString name = properties.value(QStringLiteral("DEVNAME"));
        if (name.startsWith(QStringLiteral("/dev/")))
            drives.append({ name, isExternal(properties) });
    }
    udev_enumerate_unref(enumerate);
    for (const QVBurnDevice& drive : drives)
        Q_EMIT driveAppeared(drive);
}

void QVDriveMonitor::readEvents()
{
    // The socket is non-blocking: each call takes one event, none once they are all read.
    while (udev_device* device = udev_monitor_receive_device(mMonitor)) {
        const char* action = udev_device_get_action(device);
        // Copied before the unref, since the strings belong to the device.
        const QHash<QString, QString> properties = propertiesOf(device);
        udev_device_unref(device);
        takeEvent(action != nullptr ? QString::fromUtf8(action) : QString(), properties);
    }
}

void QVDriveMonitor::takeEvent(const QString& action, const QHash<QString, QString>& properties)
{
    if (!isOpticalDrive(properties))
        return;
    const QVBurnDevice device { properties.value(QStringLiteral("DEVNAME")), isExternal(properties) };
    // Other actions, "bind" for one, emit nothing.
    if (action == QStringLiteral("add"))
        Q_EMIT driveAppeared(device);
    else if (action == QStringLiteral("change"))
        Q_EMIT mediaChanged(device);
    else if (action == QStringLiteral("remove"))
        Q_EMIT driveRemoved(device);
}

bool QVDriveMonitor::isTrayOpen(const QVBurnDevice& device) const
{
    // O_NONBLOCK lets the open succeed with no disc in the drive or with its tray out. A drive
    // that can't be opened, or whose status call fails with -1, counts as not open.
    const int fd = ::open(QFile::encodeName(device.name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    ::close(fd);
    return status == CDS_TRAY_OPEN;
}

bool QVDriveMonitor::isOpticalDrive(const QHash<QString, QString>& properties)
{
    return properties.value(QStringLiteral("SUBSYSTEM")) == QStringLiteral("block")
        && properties.value(QStringLiteral("ID_CDROM")) == QStringLiteral("1")
        && properties.value(QStringLiteral("DEVNAME")).startsWith(QStringLiteral("/dev/"));
}

bool QVDriveMonitor::isExternal(const QHash<QString, QString>& properties)
{
    // A missing ID_BUS reads as an empty string, so a drive udev has no bus for counts as
    // internal.
    const QString bus = properties.value(QStringLiteral("ID_BUS"));
    return bus == QStringLiteral("usb") || bus == QStringLiteral("ieee1394");
}
