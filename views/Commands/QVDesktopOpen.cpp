#include "views/Commands/QVDesktopOpen.h"

#include "platform/AlertPresenter.h"
#include "platform/DesktopServices.h"

#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcDesktopOpen, "quorvel.desktop")

bool QVDesktopOpen::openOrTell(const QUrl& address, QWidget* alertParent)
{
    if (DesktopServices::openUrl(address))
        return true;
    qCWarning(lcDesktopOpen).noquote() << "no program opened" << address.toString(QUrl::PrettyDecoded);
    const Alert alert = Alert::fromKeys(
        QStringLiteral("Item_Command_Failed_Title"), QStringLiteral("Open_Failed_Msg"), { QStringLiteral("OK") });
    AlertPresenter::shared().showAlert(alert, alertParent && alertParent->isVisible() ? alertParent : nullptr, {});
    return false;
}
