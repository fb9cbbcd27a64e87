#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBurnService;
class QVContentPaneController;
class QVMediaItem;
struct QVNotification;

// The strip shown over the burn collection: Burn starts a burn of the shown items, the cancel button asks
// whether to stop, and the end of a burn is reported in a sheet. The burning itself is the disc burner's
// (QVBurnService); without one the burn commands stay disabled and nothing pretends to burn. Main thread only.
class QVBurnStrip : public QObject {
    Q_OBJECT

public:
    explicit QVBurnStrip(QVContentPaneController& pane);
    ~QVBurnStrip() override;

    void setBurnService(QVBurnService* service) { mBurnService = service; }
    QVBurnService* burnService() const { return mBurnService; }
    QPushButton* burnButton() const { return mBurnButton; }
    QPushButton* cancelButton() const { return mBurnCancelButton; }
    QProgressBar* burnIndicator() const { return mBurnIndicatorView; }

    // Makes the burn collection of the selected downloaded items (menu).
    void burnCD();
    // Sets the strip up for the shown burn collection.
    void changeUIForBurn();
    void burnDisc();
    void ejectDisc();
    void removeBurnUI();
    void burningStarted(const QVNotification& notification);
    void burningFinish(const QVNotification& notification);
    // The disc burner reports a burn.
    bool isBurning() const;
    bool isBurnInProgress() const;
    // Shows or hides the strip's own controls for the pane's redraw.
    void showControls(bool shown);

    bool validateBurnCD() const;
    bool validateEjectDisc() const;

private:
    void sheetDidEndForBurn(int button);

    QVContentPaneController& mPane;
    QVBurnService* mBurnService = nullptr;
    QPushButton* mBurnButton = nullptr;
    QPushButton* mBurnCancelButton = nullptr;
    QProgressBar* mBurnIndicatorView = nullptr;
    std::vector<std::uint64_t> mObservers;
};
