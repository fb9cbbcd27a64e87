/*
 * Gathers bytes in mPending, cuts whole records off its front and passes on those of type EV_KEY.
 */
#include "platform/EvdevEventReader.h"

#include <linux/input.h>

#include <cstring>

int EvdevEventReader::recordSize()
{
    return int(sizeof(input_event));
}

QList<EvdevEventReader::KeyEvent> EvdevEventReader::feed(const QByteArray& bytes)
{
    mPending.append(bytes);
    QList<KeyEvent> keys;
    const qsizetype size = recordSize();
    qsizetype at = 0;
    for (; at + size <= mPending.size(); at += size) {
        input_event record {};
        // Copied out because the byte buffer need not be aligned for input_event.
        std::memcpy(&record, mPending.constData() + at, sizeof record);
        if (record.type == EV_KEY)
            keys.append({ int(record.code), int(record.value) });
    }
    // If a record takes 24 bytes, 60 pending bytes give two records and leave 12.
    mPending.remove(0, at);
    return keys;
}
