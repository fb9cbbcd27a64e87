#pragma once

#include <QStringList>

// The one place that decides how the web engine's Chromium runs here. Chromium refuses to start as root with its
// sandbox on (tests and CI run as root), and without a display (the offscreen platform) it has no GPU to use.
// apply() adds what is needed to QTWEBENGINE_CHROMIUM_FLAGS, keeping flags the user set; it must run before the
// first web view is made, and running it again changes nothing.
namespace QVWebEngineFlags {

// The flags for this process: "--no-sandbox" when running as root, "--disable-gpu" on the offscreen platform.
QStringList requiredFlags(bool runningAsRoot, bool offscreen);
// Adds requiredFlags() for this process to the environment, each once.
void apply();

} // namespace QVWebEngineFlags
