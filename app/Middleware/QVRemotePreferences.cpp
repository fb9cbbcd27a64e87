#include "app/Middleware/QVRemotePreferences.h"

#include "core/QVAppStatus.h"
#include "platform/EvdevRemoteListener.h"
#include "platform/LircRemoteListener.h"
#include "platform/QtKeyRemoteListener.h"
#include "platform/RemoteListenerGroup.h"
#include "platform/UserDefaults.h"

RemoteListener* QVRemotePreferences::makeListener()
{
    auto* group = new RemoteListenerGroup;
    auto* keys = new QtKeyRemoteListener;
    // Elsewhere the keyboard's Menu key opens context menus and must not move the source list's selection.
    keys->setMenuKeyTaken([] { return (QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying) != 0; });
    group->addListener(keys);
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString device = defaults.stringValue(kRemoteEvdevDevice).trimmed();
    if (!device.isEmpty())
        group->addListener(new EvdevRemoteListener(device));
    const QString socket = defaults.stringValue(kRemoteLircSocket).trimmed();
    if (!socket.isEmpty())
        group->addListener(new LircRemoteListener(socket));
    return group;
}
