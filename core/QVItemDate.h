#pragma once

#include <QByteArrayView>
#include <QDateTime>

#include <optional>

// A date as a media item keeps it. A date read from the saved file is kept as its second and its offset from UTC
// and becomes a QDateTime only when asked for, so loading a large library makes no date objects; a date set at
// run time is kept as given. Either way the QDateTime handed back equals the one the saved text stands for.
class QVItemDate {
public:
    QVItemDate() = default;
    QVItemDate(const QDateTime& value) // NOLINT(google-explicit-constructor): a date field takes a QDateTime
        : mDateTime(value)
    {
    }

    // The saved form "2008-05-21 14:03:00 +0530" of a year from 1 to 9999, read without making a QDateTime.
    // Nothing for any other text (the caller reads that one the general way).
    static std::optional<QVItemDate> fromSavedText(QByteArrayView text);

    QDateTime toDateTime() const;

private:
    qint64 mSeconds = 0; // since the epoch, when mCompact
    int mOffset = 0; // seconds east of UTC, when mCompact
    bool mCompact = false;
    QDateTime mDateTime; // when not mCompact
};
