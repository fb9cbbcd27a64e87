/*
 * Tries to open an address through the desktop and, on refusal, logs a warning and requests an
 * alert worded by failureText before returning false.
 */
#include "views/Commands/QVDesktopOpen.h"

#include "platform/AlertPresenter.h"
#include "platform/DesktopServices.h"
#include "platform/Localization.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcDesktopOpen, "quorvel.desktop")

QString QVDesktopOpen::failureText(const QUrl& address)
{
    // A local file shows only its last part, so /videos/a.mp4 reads a.mp4; other addresses stay
    // whole minus user name and password.
    const QString name = address.isLocalFile() ? QFileInfo(address.toLocalFile()).fileName()
                                               : address.toString(QUrl::RemoveUserInfo | QUrl::PrettyDecoded);
    return Localization::string(QStringLiteral("Open_Failed_Msg")).arg(name);
}

bool QVDesktopOpen::openOrTell(const QUrl& address, QWidget* alertParent)
{
    if (DesktopServices::openUrl(address))
        return true;
    qCWarning(lcDesktopOpen).noquote() << "no program opened" << address.toString(QUrl::PrettyDecoded);
    Alert alert = Alert::fromKeys(
        QStringLiteral("Item_Command_Failed_Title"), QStringLiteral("Open_Failed_Msg"), { QStringLiteral("OK") });
    // Replaces the message made from the key alone, which cannot include the name.
    alert.message = failureText(address);
    // A hidden parent counts as none.
    AlertPresenter::shared().showAlert(alert, alertParent && alertParent->isVisible() ? alertParent : nullptr, {});
    return false;
}
