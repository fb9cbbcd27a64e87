#pragma once

#include <QObject>

#include <functional>

class QVMainWindow;

// Joins the main window's burn strip, item commands and source-list commands to the disc burner and the
// library transfer of the export library. Made once with the main window, whose child it is. Main thread only.
class QVExportServices : public QObject {
    Q_OBJECT

public:
    // leaveFullScreen ends full-screen playback, channel mode or a running slideshow before a burn's end shows.
    QVExportServices(QVMainWindow& window, std::function<void()> leaveFullScreen);
    ~QVExportServices() override;

private:
    class BurnService;
    class TransferService;
    BurnService* mBurnService = nullptr;
    TransferService* mTransferService = nullptr;
};
