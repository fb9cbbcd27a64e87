#pragma once

#include <QUrl>

class QWidget;

// Opening a page, the help or a file with the desktop's program for it, as the menus and buttons do. A desktop with
// no program for the address (no browser, no help viewer, no player for the file) does not leave the command doing
// nothing: the user is told so. Main thread.
namespace QVDesktopOpen {

// Whether a program took the address; when none did, an alert on alertParent (the whole program without one) says
// so.
bool openOrTell(const QUrl& address, QWidget* alertParent);

// What the user is told when no program took the address: which page or file, and what opening it needs.
QString failureText(const QUrl& address);

} // namespace QVDesktopOpen
