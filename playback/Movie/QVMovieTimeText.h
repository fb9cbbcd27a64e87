#pragma once

#include <QString>

// The movie bar's time texts. A time is split as days, hours, minutes and seconds; days and fractions of a second
// are dropped, and the label reads minutes:seconds, with hours: in front when there are hours, every field in two
// digits ("03:07", "01:03:07").
class QVMovieTimeText {
public:
    struct Parts {
        int days = 0;
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
    };
    static Parts split(qint64 ms);
    static QString labelText(qint64 ms);
    // The remaining label: "-" and the text of what is left.
    static QString remainingText(qint64 durationMs, qint64 currentMs);
    // Hours, minutes and seconds in whole seconds (days dropped, as the label drops them).
    static int wholeSeconds(qint64 ms);
};
