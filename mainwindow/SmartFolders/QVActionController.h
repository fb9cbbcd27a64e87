#pragma once

#include "mainwindow/SmartFolders/QVRuleControllerBase.h"

class QDateTimeEdit;

// An action row: "Download Now" (0), "Download Later" (1, with how often and when) or "Create Slideshow" (2).
// Its date starts at the moment the row is made.
class QVActionController : public QVRuleControllerBase {
public:
    QVActionController();

    // {"ACTION_KEY"}, plus "DOWNLOAD_OPTION_KEY" and "DOWNLOAD_TIME" for "Download Later".
    QVariantMap info() const override;
    void setInfo(const QVariantMap& info) override;

    QComboBox* downloadLaterOptionPopup() const { return mDownloadLaterOptionPopup; }
    QDateTimeEdit* downloadTimeField() const { return mDownloadTimeFiled; }

private:
    QComboBox* mDownloadLaterOptionPopup;
    QDateTimeEdit* mDownloadTimeFiled;
};
