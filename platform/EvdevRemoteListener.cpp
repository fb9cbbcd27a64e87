/*
 * Reads key records from an input device and reports them to the base class as buttons going down
 * or up. openSource opens, checks and grabs the device; a socket notifier then calls readRecords
 * when bytes arrive, and these pass through mReader and buttonForKeyCode to buttonDown or
 * buttonUp. Those calls may end the listening, so the read loop checks for that after each one.
 * closeSource undoes openSource and may run more than once.
 */
#include "platform/EvdevRemoteListener.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

EvdevRemoteListener::EvdevRemoteListener(const QString& devicePath, QObject* parent)
    : RemoteListener(parent)
    , mDevicePath(devicePath)
{
}

EvdevRemoteListener::~EvdevRemoteListener()
{
    // Stopped here because, once the base destructor runs, a virtual call no longer reaches this
    // class's closeSource.
    stopListening();
}

std::optional<RemoteButton> EvdevRemoteListener::buttonForKeyCode(int code)
{
    switch (code) {
    case KEY_VOLUMEUP:
        return RemoteButton::Plus;
    case KEY_VOLUMEDOWN:
        return RemoteButton::Minus;
    case KEY_MENU:
        return RemoteButton::Menu;
    case KEY_PLAYPAUSE:
    case KEY_PLAY:
    case KEY_ENTER:
        return RemoteButton::Play;
    case KEY_FORWARD:
    case KEY_NEXTSONG:
        return RemoteButton::Right;
    case KEY_BACK:
    case KEY_PREVIOUSSONG:
        return RemoteButton::Left;
    default:
        return std::nullopt;
    }
}

bool EvdevRemoteListener::openSource()
{
    const QByteArray path = QFile::encodeName(mDevicePath);
    // O_NONBLOCK lets readRecords drain the device until EAGAIN without blocking the thread, and
    // keeps the open of a pipe from waiting for a writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        Q_EMIT listenerError(tr("The remote device %1 cannot be opened: %2.")
                                 .arg(mDevicePath, QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    struct stat info { };
    // Tested on the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(fd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
        ::close(fd);
        Q_EMIT listenerError(tr("%1 is not an input device; the remote is not read from it.").arg(mDevicePath));
        return false;
    }
    // Grabbed, the buttons reach only us: the desktop does not change the volume or skip a track as well.
    if (S_ISCHR(info.st_mode) && ::ioctl(fd, EVIOCGRAB, 1) != 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        Q_EMIT listenerError(tr("The remote device %1 cannot be taken for this program: %2.")
                                 .arg(mDevicePath, QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    mFd = fd;
    // A fresh reader drops any half record of an earlier session, which would shift the records
    // that follow.
    mReader = EvdevEventReader();
    mNotifier = new QSocketNotifier(mFd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, [this] { readRecords(); });
    return true;
}

void EvdevRemoteListener::closeSource()
{
    // Closing may come from inside the notifier's own signal (a receiver stopped us): let it finish first.
    if (mNotifier != nullptr) {
        // Disabled at once: deleteLater keeps the notifier alive until the event loop runs, when
        // its descriptor is already closed.
        mNotifier->setEnabled(false);
        mNotifier->deleteLater();
        mNotifier = nullptr;
    }
    if (mFd >= 0) {
        ::ioctl(mFd, EVIOCGRAB, 0); // fails harmlessly on a pipe
        ::close(mFd);
        mFd = -1;
    }
}

void EvdevRemoteListener::readRecords()
{
    char buffer[64 * sizeof(input_event)];
    for (;;) {
        // A read may end anywhere, since mReader keeps the partial record for the next round.
        const ssize_t got = ::read(mFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            // End of file or an error such as ENODEV: the device is gone.
            const QString reason = got == 0 ? tr("it was closed") : QString::fromLocal8Bit(std::strerror(errno));
            sourceLost(tr("The remote device %1 stopped answering: %2.").arg(mDevicePath, reason));
            return;
        }
        for (const EvdevEventReader::KeyEvent& key : mReader.feed(QByteArray(buffer, int(got)))) {
            const std::optional<RemoteButton> button = buttonForKeyCode(key.code);
            if (!button)
                continue;
            if (key.value == 0)
                buttonUp(*button);
            else
                buttonDown(*button); // 2, a repeat, counts as the button still down
            // A receiver may have stopped us, which closes mFd: the remaining keys are dropped and
            // nothing more is read.
            if (!isListening())
                return;
        }
    }
}
