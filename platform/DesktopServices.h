#pragma once

#include <QUrl>

#include <functional>

// Opening an address or a file with the desktop's own program for it (browser, help viewer, mail program, player),
// through one seam: QDesktopServices unless an opener is installed, which tests do to play a desktop that has no
// program for an address. Main thread.
namespace DesktopServices {

using Opener = std::function<bool(const QUrl& address)>;

// Whether a program took the address.
bool openUrl(const QUrl& address);

// Replaces how addresses are opened until it is called again; an empty opener gives QDesktopServices back.
void setOpener(Opener opener);

} // namespace DesktopServices
