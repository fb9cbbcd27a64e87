#pragma once

#include "platform/EvdevEventReader.h"
#include "platform/RemoteListener.h"

#include <QString>

#include <optional>

class QSocketNotifier;

// The remote as an input device of the kernel (for example the infrared receiver's event device), named by the
// person in the preferences. Opened only while listening and grabbed then, so the desktop does not act on the
// same buttons; reading it needs access to the device (the "input" group or a uaccess rule). Only a character
// device is taken (a named pipe too, which is how the records are fed in tests).
class EvdevRemoteListener : public RemoteListener {
    Q_OBJECT

public:
    explicit EvdevRemoteListener(const QString& devicePath, QObject* parent = nullptr);
    ~EvdevRemoteListener() override;

    QString devicePath() const { return mDevicePath; }
    // The remote button an evdev key code stands for, if any.
    static std::optional<RemoteButton> buttonForKeyCode(int code);

protected:
    bool openSource() override;
    void closeSource() override;

private:
    void readRecords();

    QString mDevicePath;
    int mFd = -1;
    QSocketNotifier* mNotifier = nullptr;
    EvdevEventReader mReader;
};
