#pragma once

#include "export/QVBurnBackend.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Finds the machine's optical drives and follows them through udev: the drives present at start (from sysfs
// and udev's database), drives plugged in later and every media change (from udev's event broadcast). A drive
// on USB or FireWire counts as external. Without udev (a container) only the drives present at start are
// found. Main thread.
class QVDriveMonitor : public QObject {
    Q_OBJECT

public:
    explicit QVDriveMonitor(QObject* parent = nullptr);
    ~QVDriveMonitor() override;

    // Announces the drives present now (on the next turn of the event loop) and starts listening for changes.
    void start();
    // The drive's tray is open (asked of the drive itself).
    bool isTrayOpen(const QVBurnDevice& device) const;

    // The properties of one udev broadcast ("libudev" header) or kernel event message; empty when malformed.
    static QHash<QString, QString> parseEventMessage(const QByteArray& message);
    // A block device that is an optical drive (udev marks it ID_CDROM=1).
    static bool isOpticalDrive(const QHash<QString, QString>& properties);
    static bool isExternal(const QHash<QString, QString>& properties);

Q_SIGNALS:
    void driveAppeared(const QVBurnDevice& device);
    void mediaChanged(const QVBurnDevice& device);

private:
    void announcePresentDrives();
    void readEvents();

    int mSocket = -1;
    QSocketNotifier* mNotifier = nullptr;
};
