/*
 * Builds an action row and turns it into a stored map and back. The constructor adds one options
 * page per action in the order of the action IDs, because the base class shows the page whose
 * index equals the ID. info reads the choice through selectedRuleID; setInfo fills the controls
 * first and then lets showRule pick the page.
 */
#include "mainwindow/SmartFolders/QVActionController.h"

#include "platform/Localization.h"

#include "core/contract/QVSmartFolderRules.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>

namespace R = QVSmartFolderRules;

QVActionController::QVActionController()
    : mDownloadLaterOptionPopup(new QComboBox)
    , mDownloadTimeFiled(new QDateTimeEdit(QDateTime::currentDateTime()))
{
    // Empty, but it holds index 0: without it the download-later controls would take that index
    // and show for the wrong action.
    addOptionsPage(); // "Download Now" has no options

    QHBoxLayout* later = addOptionsPage();
    // In the order of the repeat options of the rules.
    mDownloadLaterOptionPopup->addItems(
        { Localization::string(QStringLiteral("Repeat_Once")), Localization::string(QStringLiteral("Repeat_Every_Day")),
            Localization::string(QStringLiteral("Repeat_Every_Week")),
            Localization::string(QStringLiteral("Repeat_Every_Month")) });
    mDownloadLaterOptionPopup->setAccessibleName(Localization::string(QStringLiteral("Repeat_Title")));
    mDownloadTimeFiled->setDisplayFormat(QStringLiteral("yyyy-MM-dd  HH:mm"));
    mDownloadTimeFiled->setCalendarPopup(true);
    mDownloadTimeFiled->setAccessibleName(Localization::string(QStringLiteral("Download_Time_Title")));
    later->addWidget(mDownloadLaterOptionPopup);
    later->addWidget(mDownloadTimeFiled);
    later->addStretch(1);

    addOptionsPage(); // "Create Slideshow" has none either
}

QVariantMap QVActionController::info() const
{
    const int action = selectedRuleID();
    QVariantMap info { { R::kActionKey, action } };
    if (action == R::kActionDownloadLater) {
        info.insert(R::kDownloadOptionKey, mDownloadLaterOptionPopup->currentIndex());
        info.insert(R::kDownloadTime, mDownloadTimeFiled->dateTime());
    }
    return info;
}

void QVActionController::setInfo(const QVariantMap& info)
{
    // A map without the key gives -1, which matches no page and leaves the row without an ID.
    const int action = info.value(R::kActionKey, -1).toInt();
    if (action == R::kActionDownloadLater) {
        // A missing option reads as 0, the first entry; one outside the list, such as 4 with four
        // entries, leaves the pop-up as it was.
        const int option = info.value(R::kDownloadOptionKey).toInt();
        if (option >= 0 && option < mDownloadLaterOptionPopup->count())
            mDownloadLaterOptionPopup->setCurrentIndex(option);
        const QDateTime time = info.value(R::kDownloadTime).toDateTime();
        if (time.isValid())
            mDownloadTimeFiled->setDateTime(time);
    }
    showRule(action);
}
