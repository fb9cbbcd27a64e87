/*
 * Gathers the remote's sources into one RemoteListenerGroup, which goes back to the caller as a
 * bare pointer and is not deleted here.
 */
#include "app/Middleware/QVRemotePreferences.h"

#include "app/Middleware/QVLauncherEntry.h"
#include "core/QVAppStatus.h"
#include "platform/EvdevRemoteListener.h"
#include "platform/LircRemoteListener.h"
#include "platform/MprisRemoteListener.h"
#include "platform/QtKeyRemoteListener.h"
#include "platform/RemoteListenerGroup.h"
#include "platform/UserDefaults.h"

RemoteListener* QVRemotePreferences::makeListener(const QDBusConnection& bus)
{
    auto* group = new RemoteListenerGroup;
    auto* keys = new QtKeyRemoteListener;
    // Elsewhere the keyboard's Menu key opens context menus and must not move the source list's selection.
    keys->setMenuKeyTaken([] { return (QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying) != 0; });
    group->addListener(keys);
    group->addListener(new MprisRemoteListener(bus, QStringLiteral("Quorvel"), QVLauncherEntry::kDesktopEntryId));
    // The preferences are read once, during this call, so a changed device or socket counts only
    // for a listener made afterwards.
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Trimming makes a preference of blanks count as unset: "  " becomes empty and adds no
    // listener, here and for the socket below.
    const QString device = defaults.stringValue(kRemoteEvdevDevice).trimmed();
    if (!device.isEmpty())
        group->addListener(new EvdevRemoteListener(device));
    const QString socket = defaults.stringValue(kRemoteLircSocket).trimmed();
    if (!socket.isEmpty())
        group->addListener(new LircRemoteListener(socket));
    return group;
}
