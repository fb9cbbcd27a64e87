#pragma once

#include <QString>

// A line per start-up step, appended to the file named by QUORVEL_SPY_LOG when it is set (the process tests
// read it); nothing otherwise.
namespace QVSpyLog {

inline constexpr const char* kEnvironment = "QUORVEL_SPY_LOG";

void note(const QString& step);

} // namespace QVSpyLog
