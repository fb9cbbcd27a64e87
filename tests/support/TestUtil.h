#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace qvtest {

// Spins the calling thread's event loop until pred() is true or the time runs out; answers pred()'s last value.
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Folder of the test fixtures in the source tree.
QString fixturesDir();

// The hidden temporary file a download to `finalPath` writes while it runs; empty when there is none (or more than
// one).
QString partialDownloadOf(const QString& finalPath);

} // namespace qvtest
