/*
 * Words the connection error: one translation takes the site name as its argument, the other has
 * it appended.
 */
#include "views/QVContentPane.h"

#include "platform/Localization.h"

QString QVContentPane::connectionErrorMessage(const QString& siteName, bool siteSentWebPage)
{
    if (siteSentWebPage)
        return Localization::string(QStringLiteral("Site Sent Web Page")).arg(siteName);
    return Localization::string(QStringLiteral("Connection Error")) + siteName + QStringLiteral(".");
}
