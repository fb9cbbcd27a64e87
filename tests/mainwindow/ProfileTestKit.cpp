/*
 * Builds a site description for the profile tests and turns what the widgets show into values a
 * test can compare. The pop-up reader works from the action and tag roles that the profile handler
 * stores on each entry, so its result doesn't depend on the wording of the special entries. The
 * picture helper renders a widget and writes a file only when a folder is set in the environment.
 */
#include "ProfileTestKit.h"

#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVUserProfileHandler.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QStandardItemModel>
#include <QWidget>

namespace profiletest {

namespace C = QVContract;

QVariantMap albumoraSite(const QString& siteId)
{
    return { { C::kSiteCapability,
                 QVariantMap {
                     { C::kSiteId, siteId }, { C::kSiteName, QStringLiteral("Albumora") }, { C::kSiteType, 1 } } },
        { C::kSearchCapability, QVariantMap { { C::kTitleFilter, true } } }, { C::kUserInputRequired, true } };
}

QStringList popUpEntries(const QComboBox* popUp)
{
    QStringList entries;
    const auto* model = qobject_cast<const QStandardItemModel*>(popUp->model());
    for (int index = 0; index < popUp->count(); ++index) {
        switch (popUp->itemData(index, QVUserProfileHandler::kActionRole).toInt()) {
        case QVUserProfileHandler::kDisplay:
            entries.append(popUp->itemText(index) + QLatin1Char('#')
                + QString::number(popUp->itemData(index, QVUserProfileHandler::kTagRole).toInt()));
            break;
        case QVUserProfileHandler::kNoUser:
            // Only an entry whose model item is disabled reads "-none-". An enabled one, or a
            // model that isn't a QStandardItemModel, gives "-none-enabled-", so a comparison with
            // the expected list shows the difference.
            entries.append(model != nullptr && !model->item(index)->isEnabled() ? QStringLiteral("-none-")
                                                                                : QStringLiteral("-none-enabled-"));
            break;
        case QVUserProfileHandler::kManage:
            entries.append(QStringLiteral("manage"));
            break;
        default:
            entries.append(QStringLiteral("---"));
            break;
        }
    }
    return entries;
}

// The answer depends on the grab alone, not on the save. The folder must already exist, since
// QImage::save doesn't create it.
bool grabPicture(QWidget* widget, const QString& name)
{
    const QImage image = widget->grab().toImage();
    if (image.isNull())
        return false;
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return true;
}

} // namespace profiletest
