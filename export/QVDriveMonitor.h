#pragma once

#include "export/QVBurnBackend.h"

#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Finds the machine's optical drives and follows them through libudev: the drives present at start, drives
// plugged in or removed later, and every media change. A drive on USB or FireWire counts as external. Without
// udev's daemon (a container) only the drives present at start are found. Main thread.
class QVDriveMonitor : public QObject {
    Q_OBJECT

public:
    explicit QVDriveMonitor(QObject* parent = nullptr);
    ~QVDriveMonitor() override;

    // Announces the drives present now (on the next turn of the event loop) and starts listening for changes.
    void start();
    // The drive's tray is open (asked of the drive itself).
    bool isTrayOpen(const QVBurnDevice& device) const;

    // One device event as udev tells it: its action ("add", "change", "remove") and its properties. Every event
    // the udev monitor receives comes through here; tests hand it made-up ones (a real udev event needs root,
    // udev's daemon and a drive).
    void takeEvent(const QString& action, const QHash<QString, QString>& properties);

    // A block device that is an optical drive (udev marks it ID_CDROM=1).
    static bool isOpticalDrive(const QHash<QString, QString>& properties);
    static bool isExternal(const QHash<QString, QString>& properties);

Q_SIGNALS:
    void driveAppeared(const QVBurnDevice& device);
    void driveRemoved(const QVBurnDevice& device);
    void mediaChanged(const QVBurnDevice& device);

private:
    void announcePresentDrives();
    void readEvents();

    udev* mUdev = nullptr;
    udev_monitor* mMonitor = nullptr;
    QSocketNotifier* mNotifier = nullptr;
};
