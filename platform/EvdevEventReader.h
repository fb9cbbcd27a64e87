#pragma once

#include <QByteArray>
#include <QList>

// Splits the bytes read from an evdev device into its `struct input_event` records and keeps the key events.
// A read may end inside a record: the rest waits for the next read. Pure; no device needed.
class EvdevEventReader {
public:
    struct KeyEvent {
        int code = 0; // KEY_... of <linux/input-event-codes.h>
        int value = 0; // 1 press, 2 auto-repeat, 0 release
        bool operator==(const KeyEvent&) const = default;
    };

    // The size of one record on this machine.
    static int recordSize();

    // Appends the bytes and answers the key events of the records now complete, in order.
    QList<KeyEvent> feed(const QByteArray& bytes);
    // Bytes of a record not yet complete.
    int pendingBytes() const { return int(mPending.size()); }

private:
    QByteArray mPending;
};
