#pragma once

#include "support/TestUtil.h"

#include <QString>

#include <ostream>

// Readable QString values in failure messages (found by argument-dependent lookup).
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace xmltest {

inline QString fixture(const QString& name)
{
    return qvtest::fixturesDir() + QStringLiteral("/xml/") + name;
}

} // namespace xmltest
