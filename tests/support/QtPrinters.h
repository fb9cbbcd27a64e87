#pragma once

// Readable Qt texts in GoogleTest's failure messages.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
