#pragma once

#include "core/QVErrorPanelPresenter.h"

#include <QPointer>

class QVHUDPanel;

// Puts a QVHUDPanel behind the engine's error-panel interface. The panel belongs to whoever made it (it must
// go before the application object); once it is gone the presenter shows nothing. Main thread only.
class QVHUDPanelPresenter : public QVErrorPanelPresenter {
public:
    explicit QVHUDPanelPresenter(QVHUDPanel* panel);

    void showErrorText(const QString& text) override;
    void hideErrorPanel() override;
    bool isErrorPanelShown() const override;

private:
    QPointer<QVHUDPanel> mPanel;
};
