/*
 * Keeps one opener for the whole process in a function-local static, which setOpener overwrites
 * and openUrl tests on each call.
 */
#include "platform/DesktopServices.h"

#include <QDesktopServices>

namespace {

DesktopServices::Opener& installedOpener()
{
    static DesktopServices::Opener opener;
    return opener;
}

} // namespace

bool DesktopServices::openUrl(const QUrl& address)
{
    const Opener& opener = installedOpener();
    return opener ? opener(address) : QDesktopServices::openUrl(address);
}

void DesktopServices::setOpener(Opener opener)
{
    installedOpener() = std::move(opener);
}
