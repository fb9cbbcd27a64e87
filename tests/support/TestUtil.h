#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <string>

namespace qvtest {

// Spins the calling thread's event loop until pred() is true or the time runs out; answers pred()'s last value.
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Points the home, configuration, data, cache, documents and runtime folders of this process (and of the programs it
// starts) into `home`, an empty private folder, so that nothing written reaches the person's own. Call before
// anything reads them (before the application object).
void pointUserFoldersAt(const std::string& home);

// Folder of the test fixtures in the source tree.
QString fixturesDir();

// The hidden temporary file a download to `finalPath` writes while it runs; empty when there is none (or more than
// one).
QString partialDownloadOf(const QString& finalPath);

} // namespace qvtest
