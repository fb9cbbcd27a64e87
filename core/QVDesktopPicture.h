#pragma once

#include <QString>

#include <functional>

struct QVSystemCalls;

// Sets a picture file as the desktop picture, the way the running desktop keeps it: GNOME's gsettings keys, KDE
// Plasma's shell script over the session bus, Xfce's xfconf properties. Any other desktop gets a clear error.
// Main thread; the desktop tools run without holding it, each under a watchdog.
namespace QVDesktopPicture {

enum class Desktop { Gnome, Kde, Xfce, Other };

// The desktop named by XDG_CURRENT_DESKTOP (a colon-separated list, any case).
Desktop desktopFor(const QString& xdgCurrentDesktop);

struct Result {
    int code = 0; // 0 on success
    QString errorText; // readable, when code != 0
};

enum ErrorCode : int { kNoError = 0, kParameterError = -50, kUnsupportedDesktop = -1, kToolFailed = -2 };

// The Plasma script that sets the picture on every desktop; the address is written as a JSON string.
QString plasmaScript(const QString& fileUrl);

using Done = std::function<void(const Result& result)>;

// flags: kept for callers that pass one; not used. done gets the result once the desktop's tools ended (at once
// when none has to run).
void SetDesktopPicture(
    const QString& path, int flags, const QVSystemCalls& calls, const QString& xdgCurrentDesktop, const Done& done);

} // namespace QVDesktopPicture
