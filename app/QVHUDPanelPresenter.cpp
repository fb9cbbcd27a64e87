/*
 * Passes error-panel calls on to the panel through a guarded pointer; once the panel is deleted
 * they do nothing and the shown state reads false.
 */
#include "app/QVHUDPanelPresenter.h"

#include "app/QVHUDPanel.h"

QVHUDPanelPresenter::QVHUDPanelPresenter(QVHUDPanel* panel)
    : mPanel(panel)
{
}

void QVHUDPanelPresenter::showErrorText(const QString& text)
{
    if (mPanel)
        mPanel->displayText(text);
}

void QVHUDPanelPresenter::hideErrorPanel()
{
    if (mPanel)
        mPanel->hide();
}

bool QVHUDPanelPresenter::isErrorPanelShown() const
{
    return mPanel && mPanel->isVisible();
}
