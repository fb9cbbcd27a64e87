#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

// A disc drive as the burner sees it: the name the burning program writes to ("/dev/sr0", or "stdio:<file>"
// for an image file standing in for a drive) and whether it is attached from outside the machine.
struct QVBurnDevice {
    QString name;
    bool external = false;

    bool isValid() const { return !name.isEmpty(); }
    bool operator==(const QVBurnDevice&) const = default;
};

// What is in a drive.
struct QVBurnMediaStatus {
    enum State { kNoMedia, kMediaPresent, kInTransition };
    State state = kNoMedia;
    bool rewritable = false; // a CD-RW or a DVD-RW
    bool blank = false;
    std::uint64_t freeBlocks = 0; // 2048-byte blocks
    QString problem; // why the drive cannot be used at all (the burner's own words); empty when it can
};

// How a burn is going.
struct QVBurnProgress {
    enum State { kPreparing, kSessionOpen, kWriting, kVerifying, kDone, kFailed };
    State state = kPreparing;
    double percent = -1.0; // 0.0 to 1.0; negative while it cannot be told
    QString errorText; // kFailed only
};

// One file to write: where it is and where it goes on the disc ("/<folder>/<name>").
struct QVBurnFile {
    QString sourcePath;
    QString discPath;
};

// Drives, media and the writing itself, behind one seam: the program uses the burning program on the real
// drives, tests use a scripted fake or an image file. Every signal arrives on the main thread.
class QVBurnBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts looking for drives: each one found now or later is announced by deviceAppeared.
    virtual void startWatchingDevices() = 0;
    // Asks what is in the drive; the answer comes through deviceStatusChanged (also sent on every change the
    // backend notices by itself).
    virtual void probeDevice(const QVBurnDevice& device) = 0;
    // Writes the files as one data disc named volumeLabel; progress through burnProgress, which ends with
    // kDone or kFailed. Answers false when the burn could not be started (nothing is sent then).
    virtual bool burn(const QVBurnDevice& device, const QString& volumeLabel, const QList<QVBurnFile>& files) = 0;
    // Stops a running burn; it ends with kFailed.
    virtual void cancelBurn() = 0;
    // Closes the drive's tray when it is open, otherwise ejects the disc.
    virtual void ejectOrCloseTray(const QVBurnDevice& device) = 0;

Q_SIGNALS:
    void deviceAppeared(const QVBurnDevice& device);
    void deviceStatusChanged(const QVBurnDevice& device, const QVBurnMediaStatus& status);
    void burnProgress(const QVBurnProgress& progress);
};
